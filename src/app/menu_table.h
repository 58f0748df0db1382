// A window's menus as one table each: every row is an item at its index
// (separators counted), with its caption, shortcut, check mark, handler,
// the toolbar key that runs it and whether it acts with no image open. The
// menu is built from the table, its click and a toolbar button's click
// dispatch through the same table, so there is nothing else that must
// agree with it.
#pragma once
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QString>
#include <vector>

namespace vt {

template <class Window>
struct MenuRow {
  const char* caption;                // "-" for a separator
  const char* shortcut = nullptr;     // e.g. "Ctrl+O"
  bool checkable = false;
  void (*handler)(Window&) = nullptr;  // nullptr: the item has no action of its own
  const char* target = nullptr;        // the main window a switch item shows
  const char* key = nullptr;           // the toolbar button that runs the item
  bool withoutImages = false;          // the item also acts while no image is open
};

template <class Window>
using MenuTable = std::vector<MenuRow<Window>>;

// Adds the table's items to menu (object names "<menu>_<index>"), each
// click calling click(index). Returns the actions by index.
template <class Window, class Click>
std::vector<QAction*> BuildMenu(QMenu* menu, const MenuTable<Window>& table, QObject* context,
                                Click click) {
  std::vector<QAction*> actions;
  for (size_t i = 0; i < table.size(); ++i) {
    const MenuRow<Window>& row = table[i];
    QAction* a;
    if (QString(row.caption) == "-") {
      a = menu->addSeparator();
    } else {
      a = menu->addAction(row.caption);
      if (row.shortcut) a->setShortcut(QKeySequence(row.shortcut));
      a->setCheckable(row.checkable);
      const int index = static_cast<int>(i);
      QObject::connect(a, &QAction::triggered, context, [click, index] { click(index); });
    }
    a->setObjectName(QString("%1_%2").arg(menu->objectName()).arg(i));
    actions.push_back(a);
  }
  return actions;
}

// The main window item index switches to, or nullptr.
template <class Window>
const char* SwitchTargetOf(const MenuTable<Window>& table, int index) {
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
  return table[index].target;
}

// The index of the item a toolbar key runs, or -1.
template <class Window>
int IndexOfKey(const MenuTable<Window>& table, const QString& key) {
  if (key.isEmpty()) return -1;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].key && key == table[i].key) return static_cast<int>(i);
  return -1;
}

// Whether item index acts while no image is open (false for a separator or
// an index outside the table).
template <class Window>
bool ActsWithoutImages(const MenuTable<Window>& table, int index) {
  return index >= 0 && static_cast<size_t>(index) < table.size() && table[index].withoutImages;
}

// Runs the handler of item index; false when the item has none (a
// separator, an index outside the table).
template <class Window>
bool DispatchMenu(const MenuTable<Window>& table, Window& window, int index) {
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return false;
  if (!table[index].handler) return false;
  table[index].handler(window);
  return true;
}

}  // namespace vt
