// Keeping the user away from a window while long work runs inside one of
// its handlers and yields to the event loop: the input lock, and the busy
// scope that adds the pointer.
#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/platform.h"

namespace vt {

// While it lives, the window is disabled and every input event (keys,
// shortcuts, mouse, wheel, context menus) aimed at it, its menus or its
// toolbar is swallowed, and its close box is refused. Other windows (a
// progress window, a dialog's Cancel) stay live.
class WindowInputLock : public QObject {
  Q_OBJECT
 public:
  explicit WindowInputLock(QWidget* window);
  ~WindowInputLock() override;
  WindowInputLock(const WindowInputLock&) = delete;
  WindowInputLock& operator=(const WindowInputLock&) = delete;

  // Input events swallowed so far.
  int swallowed() const { return swallowed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Under(QObject* o) const;
  QPointer<QWidget> window_;
  bool wasEnabled_ = true;
  int swallowed_ = 0;
};

// The pointer of a long piece of work and, when a window is given, the lock
// on that window; both end together on every way out of the scope, the
// lock first, so the default pointer is what the unlocked window shows.
class BusyScope {
 public:
  BusyScope(QWidget* window, platform::Pointer pointer) : pointer_(pointer) {
    if (window) lock_.emplace(window);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  const WindowInputLock* lock() const { return lock_ ? &*lock_ : nullptr; }

 private:
  platform::PointerScope pointer_;
  std::optional<WindowInputLock> lock_;
};

}  // namespace vt
