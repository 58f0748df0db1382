// What the aligner, the combiner and the composite share: the toolbar built
// from a table, the key dispatch onto the menu tables, the Tools and Help
// items, the switch to another main window, Exit, the title-bar close, the
// unload clean-up and the lock of the items while a result is shown. Each
// window composes one frame and gives it its differences as data.
#pragma once
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/menu_table.h"
#include "core/ModVT.h"

class QAction;
class QCloseEvent;
class QMainWindow;
class QToolBar;
class QToolButton;
class QWidget;

namespace vt {

// One toolbar button: its 1-based number (separators counted), key, tool
// tip, style and whether it is down when the window is built.
struct ToolbarRow {
  int number;
  const char* key;  // empty for a separator
  const char* tooltip;
  enum Style { Separator, Plain, Check, Group } style;
  bool downAtStart = false;
};

// A window's differences in leaving it.
struct LeavingTexts {
  const char* exitText;     // the first sentence of Exit's question
  const char* exitCaption;  // "UNSAVED FILES" or "UNSAVED FILE"
  bool holdFiles = false;   // the unload also deletes the slots' "hold.bmp" files
};

// The question Exit asks while a result is shown: the window's sentence, a
// carriage return and "Do you still want to quit?".
std::string ExitQuestion(const LeavingTexts& texts);

class MultiFrame : public QObject {
  Q_OBJECT
 public:
  MultiFrame(QMainWindow* window, LeavingTexts texts);

  // The toolbar along the top of parent; a click on a keyed button calls
  // click(key).
  QToolBar* BuildToolbar(QWidget* parent, const std::vector<ToolbarRow>& rows,
                         std::function<void(const QString&)> click);
  QToolBar* Toolbar1() const { return toolbar_; }
  // Index = button number (0 unused); nullptr for separators.
  const std::vector<QToolButton*>& buttons() const { return buttons_; }
  QToolButton* Button(int number) const;
  void SetButtonDown(int number, bool down);

  // Tools: nothing without images (no position stored either); else the
  // position is stored and item 0 shows the image information, item 1 the
  // histogram, modal over the window.
  void ShowTool(int index);
  // Help: item 0 the help file, item 2 the About box; no position stored.
  void ShowHelp(int index);
  // Stores the position (unless storePosition is false: the target then
  // opens where the position was stored last), shows target and unloads
  // the window; nothing is committed (a shown result locks the switch
  // items).
  void SwitchTo(const char* target, bool storePosition = true);
  // The combining windows' answer to sources of different sizes: the
  // "SIZE ERROR" question; Yes shows the aligner at the position stored
  // last (none is stored here) and unloads the window. True when the
  // window is left; false for No, Cancel, or no aligner to show.
  bool OfferAligner();
  // File > Exit: asks first while a result is shown; No keeps everything.
  void Exit();
  // The window's closeEvent: a title-bar close while a result is shown asks
  // Exit's question first (a switch or Exit has asked already); No keeps
  // the window. Otherwise the unload runs.
  void HandleClose(QCloseEvent* e);
  // The unload: the folder settings, the slots' working bitmaps (and hold
  // files) unless KeepWorkFiles is set, "temp.bmp" always. Runs once.
  void Unload();

  // A computed result shown and neither saved nor undone.
  bool UnsavedResult() const { return unsaved_; }
  // Sets UnsavedResult and disables (or enables again) exactly the items a
  // shown result locks: File 0, 1, 3, 4, 5, Tools 0 and 1, the Mode items
  // given and the whole toolbar. Enabled again, "&Close File" follows
  // whether images are open.
  void SetUnsavedResult(bool on);
  void SetLockedItems(std::vector<QAction*> fileItems, std::vector<QAction*> toolItems,
                      std::vector<QAction*> modeItems);

 private:
  bool AskLeave() const;
  QMainWindow* window_;
  LeavingTexts texts_;
  QToolBar* toolbar_ = nullptr;
  std::vector<QToolButton*> buttons_;
  std::vector<QAction*> file_, tools_, mode_;
  bool unsaved_ = false;
  bool asked_ = false;     // a switch or Exit has decided to leave
  bool unloaded_ = false;
};

// Runs the menu item a toolbar key names, looking through the window's
// menus in turn. A row that does not act without images does nothing while
// no image is open. Returns false when no menu has the key.
template <class W>
struct MenuRoute {
  const MenuTable<W>* table;
  void (W::*click)(int);
};

template <class W>
bool RunToolbarKey(W& window, const QString& key, std::initializer_list<MenuRoute<W>> menus) {
  for (const MenuRoute<W>& m : menus) {
    const int item = IndexOfKey(*m.table, key);
    if (item < 0) continue;
    if (ModVT::OpenImageCount > 0 || ActsWithoutImages(*m.table, item)) (window.*m.click)(item);
    return true;
  }
  return false;
}

}  // namespace vt

// --- building the windows' controls ----------------------------------------

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMenu;
class QEvent;

namespace vt {

// The fixed single-border window of 9660 x 8565 twips at the stored position,
// with a central widget in the layout's 8-point font.
QWidget* SetUpMultiWindow(QMainWindow* window, const char* objectName, const char* caption);
// A frame with its caption (empty for none) at a place in twips.
QGroupBox* MakeFrame(QWidget* parent, const char* objectName, const char* caption, QRect place);
// A label that shows its text as plain text, never as markup.
QLabel* MakeLabel(QWidget* parent, const char* objectName, const QString& text, QRect place);
// A locked, centred read-out.
QLineEdit* MakeReadout(QWidget* parent, const char* objectName, QRect place);
QPushButton* MakeButton(QWidget* parent, const char* objectName, const char* caption, QRect place);
QComboBox* MakeImageList(QWidget* parent, const char* objectName, QRect place);

// For the event filter of a window's text box: true for a key that is the
// shortcut of one of the window's enabled menu items, which then runs the
// item instead of being the box's own edit key (Ctrl+A, Ctrl+C, Shift+Del).
bool MenuKeyOverTextBox(const QWidget* window, QEvent* event);

// A top-level menu built from its table; click(index) runs on a choice.
QMenu* AddTopMenu(QMainWindow* window, const char* caption, const char* itemsName);
template <class W, class Click>
std::vector<QAction*> AddMenu(QMainWindow* window, QMenu** menu, const char* caption,
                              const char* itemsName, const MenuTable<W>& table, Click click) {
  *menu = AddTopMenu(window, caption, itemsName);
  return BuildMenu(*menu, table, window, click);
}

}  // namespace vt

namespace vt {
// The pixel reader of the combiner and the composite: the pixel block of a
// working bitmap whose header ReadBitmapHeader has just read, into
// PixelBytes. False when the file is short or unreadable.
bool LumVect(const std::string& path);
}  // namespace vt
