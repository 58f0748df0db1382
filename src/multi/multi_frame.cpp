/*
 * Holds the behaviour that several main windows share: a MultiFrame attached to its window, and
 * free functions that build the fixed-size window and its controls. Three flags steer leaving:
 * unsaved_ marks a pending result, asked_ that leaving is decided, unloaded_ that the clean-up has
 * run. Exit and SwitchTo set asked_ before the window closes, so HandleClose does not ask a second
 * time before it calls Unload. SetLockedItems has to run before SetUnsavedResult, which reaches
 * the menu items only through the stored lists.
 */
#include "multi/multi_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

#include "app/settings_store.h"
#include "app/toolbar_icons.h"
#include "app/twips.h"
#include "app/window_registry.h"
#include "core/workfiles.h"
#include "dialogs/FTS_Hist.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmInfo.h"
#include "platform/platform.h"

namespace vt {

std::string ExitQuestion(const LeavingTexts& texts) {
  return std::string(texts.exitText) + "\r" + "Do you still want to quit?";
}

// The window is the QObject parent and so deletes the frame; window_ is a plain back pointer.
// LeavingTexts holds bare character pointers, so its strings must live as long as the frame, as
// literals do.
MultiFrame::MultiFrame(QMainWindow* window, LeavingTexts texts)
    : QObject(window), window_(window), texts_(texts) {}

QToolBar* MultiFrame::BuildToolbar(QWidget* parent, const std::vector<ToolbarRow>& rows,
                                   std::function<void(const QString&)> click) {
  toolbar_ = new QToolBar(parent);
  toolbar_->setObjectName("Toolbar1");
  toolbar_->setGeometry(Tw(0, 0, 9570, 420));
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->setMovable(false);
  toolbar_->setStyleSheet("QToolBar { spacing: 0px; padding: 0px; } "
                          "QToolButton { padding: 1px; margin: 0px; }");
  int last = 0;
  for (const ToolbarRow& r : rows) last = std::max(last, r.number);
  // Sized by the highest number rather than by the count of rows, with one more for the unused 0:
  // numbers up to 12 give 13 entries. Entries that no button fills stay null.
  buttons_.assign(static_cast<size_t>(last) + 1, nullptr);
  for (const ToolbarRow& r : rows) {
    if (r.style == ToolbarRow::Separator) {
      toolbar_->addSeparator();
      continue;
    }
    auto* b = new QToolButton(toolbar_);
    b->setAutoRaise(true);
    b->setObjectName(QString("tb_%1").arg(r.key));
    b->setProperty("key", QString(r.key));
    b->setToolTip(r.tooltip);
    b->setIcon(ToolbarIcon(r.key));
    b->setFixedSize(23, 23);
    // Tab moves through the window's own controls, not the toolbar.
    b->setFocusPolicy(Qt::NoFocus);
    // A check or group button shows its state; the window's mode handler
    // sets it from the mode after every click.
    b->setCheckable(r.style != ToolbarRow::Plain);
    // Must follow setCheckable, because Qt ignores setChecked on a button that is not checkable.
    b->setChecked(r.downAtStart);
    // The lambda keeps its own copies of the key and of click, so neither the row nor the caller's
    // function object has to outlive this call.
    const QString key = r.key;
    connect(b, &QToolButton::clicked, this, [click, key] { click(key); });
    toolbar_->addWidget(b);
    buttons_[static_cast<size_t>(r.number)] = b;
  }
  return toolbar_;
}

QToolButton* MultiFrame::Button(int number) const {
  if (number < 0 || static_cast<size_t>(number) >= buttons_.size()) return nullptr;
  return buttons_[static_cast<size_t>(number)];
}

void MultiFrame::SetButtonDown(int number, bool down) {
  // setChecked does not emit clicked, so a mode handler can set the buttons from here without
  // running itself again. A separator's number or one out of range does nothing.
  if (QToolButton* b = Button(number)) b->setChecked(down);
}

void MultiFrame::ShowTool(int index) {
  if (ModVT::OpenImageCount <= 0) return;
  if (index != 0 && index != 1) return;
  // Screen pixels become twips at 15 to the pixel: x = 200 is stored as 3000, which
  // SetUpMultiWindow divides back to 200.
  ModVT::WindowTop = static_cast<Single>(window_->y() * 15);
  ModVT::WindowLeft = static_cast<Single>(window_->x() * 15);
  if (index == 0) {
    frmInfo dialog(window_);
    platform::Current().RunModal(dialog);
  } else {
    FTS_Hist dialog(window_);
    platform::Current().RunModal(dialog);
  }
}

void MultiFrame::ShowHelp(int index) {
  if (index == 0) {
    platform::Current().ShowHelp(DataFilePath("TANDRYIII.HLP"), 11);
  } else if (index == 2) {
    // The box uses the position stored last.
    frmAbout about(window_);
    platform::Current().RunModal(about);
  }
}

void MultiFrame::SwitchTo(const char* target, bool storePosition) {
  if (!target) return;
  // Set before the switch, since closing the window during it leads to HandleClose, which would
  // otherwise ask about a pending result. A failed switch clears it, so that a later title-bar
  // close asks again.
  asked_ = true;
  // Nothing to commit: while a result is shown the switch items are locked.
  if (!SwitchMainWindow(*window_, target, storePosition, nullptr)) asked_ = false;
}

bool MultiFrame::OfferAligner() {
  const std::string question = std::string("The images can not be combined unless they are the same size!") +
                               "\r" + "Do you want to switch to the size and alignment program?";
  if (platform::Message(question, "SIZE ERROR", platform::Buttons::YesNoCancel) !=
      platform::Answer::Yes)
    return false;
  SwitchTo("frmAlign", false);
  // Still here when no aligner is registered: the switch then did nothing.
  return asked_;
}

bool MultiFrame::AskLeave() const {
  return platform::Message(ExitQuestion(texts_), texts_.exitCaption, platform::Buttons::YesNo) ==
         platform::Answer::Yes;
}

void MultiFrame::Exit() {
  if (unsaved_ && !AskLeave()) return;
  asked_ = true;
  // Has to be cleared before close(), because Unload reads it on the way to decide whether the
  // slot files are deleted.
  ModVT::KeepWorkFiles = false;
  window_->close();
  // The program ends even while a window of the platform (the help viewer)
  // is still open.
  QCoreApplication::quit();
}

void MultiFrame::HandleClose(QCloseEvent* e) {
  // The close box would otherwise drop a shown result without a word.
  if (!asked_ && !unloaded_ && unsaved_ && !AskLeave()) {
    e->ignore();
    return;
  }
  asked_ = true;
  Unload();
  e->accept();
}

void MultiFrame::Unload() {
  if (unloaded_) return;
  // Set before the work starts, so a further call returns at once and deletes nothing twice.
  unloaded_ = true;
  WriteFolderSettings();
  // With no work path set, only the folder settings are written and no file is deleted.
  if (!ModVT::WorkPath.empty()) {
    if (!ModVT::KeepWorkFiles) {
      // Bounded by the open images and by the number of slots: with three images open, the files
      // of slots 0 to 2 go.
      for (int n = 0; n < ModVT::OpenImageCount && n < kSlotCount; ++n) {
        DeleteFile(SlotFilePath(n));
        if (texts_.holdFiles) DeleteFile(HoldFilePath(n));
      }
    }
    DeleteFile(ResultFilePath());
  }
}

void MultiFrame::SetLockedItems(std::vector<QAction*> fileItems, std::vector<QAction*> toolItems,
                                std::vector<QAction*> modeItems) {
  file_ = std::move(fileItems);
  tools_ = std::move(toolItems);
  mode_ = std::move(modeItems);
}

// Works in two passes when unlocking: the loop enables the File items, then the last line corrects
// item 1. With no image open, item 1 is therefore enabled and at once disabled again.
void MultiFrame::SetUnsavedResult(bool on) {
  unsaved_ = on;
  // The numbers are positions in the list given to SetLockedItems, so reordering the File menu
  // changes what is locked. Item 2 keeps its state, and missing or null entries are skipped.
  for (int i : {0, 1, 3, 4, 5})
    if (static_cast<size_t>(i) < file_.size() && file_[i]) file_[i]->setEnabled(!on);
  for (int i : {0, 1})
    if (static_cast<size_t>(i) < tools_.size() && tools_[i]) tools_[i]->setEnabled(!on);
  for (QAction* a : mode_)
    if (a && !a->isSeparator()) a->setEnabled(!on);
  if (toolbar_) toolbar_->setEnabled(!on);
  // "&Close File" needs an image to close.
  if (!on && file_.size() > 1 && file_[1]) file_[1]->setEnabled(ModVT::OpenImageCount > 0);
}

}  // namespace vt

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace vt {

QWidget* SetUpMultiWindow(QMainWindow* window, const char* objectName, const char* caption) {
  window->setObjectName(objectName);
  // Closing the window also destroys it, and the frame with it, so the window must be created with
  // new and not used after it has closed.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(caption);
  // Fixed single border, no maximise button.
  window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint);
  window->move(static_cast<int>(ModVT::WindowLeft / 15), static_cast<int>(ModVT::WindowTop / 15));
  window->setFixedSize(Px(9660), Px(8565));
  auto* central = new QWidget(window);
  UseLayoutFont(central);
  // Reports mouse moves with no button held. Qt keeps this setting per widget, which is why
  // MakeFrame turns it on again for each frame.
  central->setMouseTracking(true);
  window->setCentralWidget(central);
  return central;
}

QGroupBox* MakeFrame(QWidget* parent, const char* objectName, const char* caption, QRect place) {
  auto* f = new QGroupBox(caption, parent);
  f->setObjectName(objectName);
  f->setGeometry(place);
  f->setMouseTracking(true);
  return f;
}

QLabel* MakeLabel(QWidget* parent, const char* objectName, const QString& text, QRect place) {
  auto* l = new QLabel(parent);
  l->setObjectName(objectName);
  // File names are shown as they are, never read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setGeometry(place);
  // Mouse events pass through the label to the widget beneath it, so moves over a caption still
  // reach the frame or central widget.
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

QLineEdit* MakeReadout(QWidget* parent, const char* objectName, QRect place) {
  auto* t = new QLineEdit(parent);
  t->setObjectName(objectName);
  t->setGeometry(place);
  // Blocks the user's typing only; setText from code still changes the read-out.
  t->setReadOnly(true);
  t->setAlignment(Qt::AlignCenter);
  t->setFocusPolicy(Qt::NoFocus);
  return t;
}

QPushButton* MakeButton(QWidget* parent, const char* objectName, const char* caption, QRect place) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(objectName);
  b->setGeometry(place);
  return b;
}

QComboBox* MakeImageList(QWidget* parent, const char* objectName, QRect place) {
  auto* c = new QComboBox(parent);
  c->setObjectName(objectName);
  c->setEditable(false);
  c->setGeometry(place);
  return c;
}

// Qt sends ShortcutOverride to the focused widget before it tries shortcuts, and a text box
// accepts it for its own edit keys. Returning true from the event filter keeps the event from the
// box, so it stays ignored and the shortcut runs.
bool MenuKeyOverTextBox(const QWidget* window, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // The keypad flag is dropped so that a key on the number pad matches a shortcut given for the
  // same key elsewhere.
  const QKeySequence pressed(
      QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key->key())));
  for (const QAction* a : window->findChildren<QAction*>()) {
    // A disabled item does not match, so its key stays with the text box as an edit key. Only an
    // item's primary shortcut is compared.
    if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) {
      // Left unaccepted, the key goes to the window's shortcut.
      key->ignore();
      return true;
    }
  }
  return false;
}

QMenu* AddTopMenu(QMainWindow* window, const char* caption, const char* itemsName) {
  QMenu* m = window->menuBar()->addMenu(caption);
  m->setObjectName(itemsName);
  return m;
}

}  // namespace vt

#include "core/image_files.h"

namespace vt {
// Takes no size: the read relies on the shared header values, so no other file's header may be
// read between ReadBitmapHeader and this call.
bool LumVect(const std::string& path) { return ReadWorkingPixels(path); }
}  // namespace vt
