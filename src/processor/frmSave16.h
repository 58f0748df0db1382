// The small modeless progress window of a 16-bit FITS save that deconvolves
// the full-depth data, and the lock that keeps user input away from the
// image processor while that save yields to the event loop.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace vt {

class frmSave16 : public QWidget {
  Q_OBJECT
 public:
  // Placed at (WindowLeft + 5070, WindowTop + 305) twips. A window of its
  // own, owned by nobody, so that locking the image processor leaves it
  // live; it deletes itself when closed.
  frmSave16();

  QProgressBar* ProgressBar1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;

 protected:
  void closeEvent(class QCloseEvent* e) override;
};

// While it lives, the window is disabled and every input event (keys,
// shortcuts, mouse, wheel, context menus) aimed at it, its menus or its
// toolbar is swallowed, and its close box is refused. Other windows (the
// progress window) stay live.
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

}  // namespace vt
