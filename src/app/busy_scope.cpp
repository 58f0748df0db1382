/*
 * Blocks one window by disabling it and by swallowing its input and close events. The filter sits
 * on the application, so it sees events for menus and actions as well as for the window's widgets.
 * Each input event is traced from its receiver up the parent chain and swallowed when the window
 * is found there. Destruction removes the filter and puts the earlier enabled state back.
 */
#include "app/busy_scope.h"

#include <QApplication>
#include <QEvent>

namespace vt {

WindowInputLock::WindowInputLock(QWidget* window) : window_(window) {
  if (window_) {
    // Read before disabling, so a lock made on an already disabled window leaves it disabled at
    // the end.
    wasEnabled_ = window_->isEnabled();
    window_->setEnabled(false);
  }
  qApp->installEventFilter(this);
}

WindowInputLock::~WindowInputLock() {
  qApp->removeEventFilter(this);
  if (window_) window_->setEnabled(wasEnabled_);
}

bool WindowInputLock::Under(QObject* o) const {
  // The QObject parent chain: it also leads from an action to its menu,
  // from a menu to the menu bar, and from there to the window.
  for (; o; o = o->parent())
    if (o == window_) return true;
  return false;
}

bool WindowInputLock::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
      if (window_ && Under(watched)) {
        ++swallowed_;
        event->accept();
        return true;
      }
      break;
    case QEvent::Close:
      if (window_ && watched == window_) {
        ++swallowed_;
        // An accepted close event lets the window close, so refusing it takes ignore().
        event->ignore();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vt
