/*
 * Builds the File, Options and Help menus and the toolbar of one enhancement window and carries
 * out what is chosen there. A menu item reaches its click handler by index, and a toolbar key is
 * looked up and turned into the same kind of index, so both pass the same guards before the
 * table's handler runs. leaving_ and blocked_ shut that path while the window is on its way out or
 * a filter runs; the pending result, the window position and the work-file flag are session state
 * in ModVT. Both ways out commit under an input lock, and the clean-up at unload works once.
 */
#include "enhance/enhance_ways.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/busy_scope.h"
#include "app/settings_store.h"
#include "app/toolbar_icons.h"
#include "app/twips.h"
#include "app/window_registry.h"
#include "core/ModVT.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "dialogs/FTS_Hist.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmInfo.h"
#include "formats/file_io.h"
#include "platform/platform.h"

namespace vt {

EnhanceWays::EnhanceWays(QMainWindow* window, CycleControls& controls, EnhanceKind kind)
    : window_(window), ui_(controls), kind_(kind) {}

// A row's position is its item number, separators counted: Save is 0, Image Processor 2, Align,
// Combine and RGB 4 to 6, Exit 8. The toolbar tables and the enabling of items 4 to 6 after a save
// rely on these numbers, so an inserted row shifts them all.
const MenuTable<EnhanceWays>& EnhanceWays::FileMenu() {
  using W = EnhanceWays;
  // The handlers take the object as an argument and capture nothing, so one static table serves
  // whichever window asks for it.
  static const MenuTable<EnhanceWays> table = {
      {"&Save Image As", "Ctrl+S", false, [](W& w) { w.Save(); }},
      {"-"},
      {"&Image Processor", "Ctrl+I", false, [](W& w) { w.SwitchTo("frmExamine", false, true); },
       "frmExamine"},
      {"-"},
      {"&Align Images", "Ctrl+A", false, [](W& w) { w.SwitchTo("frmAlign", true, true); }, "frmAlign"},
      {"&Combine Images", "Ctrl+C", false, [](W& w) { w.SwitchTo("frmCombine", true, true); },
       "frmCombine"},
      {"&RGB Composite", "Ctrl+R", false, [](W& w) { w.SwitchTo("frmColor", true, true); }, "frmColor"},
      {"-"},
      {"E&xit", nullptr, false, [](W& w) { w.Exit(); }},
  };
  return table;
}

// Rows 0 to 2 are the same for each kind; rows 3 and 4 lead to the two enhancement windows other
// than the one asking. For Scale, row 3 is the mask and row 4 the filters; for Filter, row 3 is
// the scaling and row 4 the mask.
const MenuTable<EnhanceWays>& EnhanceWays::OptionsMenu(EnhanceKind kind) {
  using W = EnhanceWays;
  // The Options handler has stored the window's position for every item.
  auto row = [](const char* caption, const char* target) -> MenuRow<EnhanceWays> {
    return {caption, nullptr, false, nullptr, target};
  };
  static const MenuRow<EnhanceWays> info = {"&Image Information", nullptr, false,
                                            [](W& w) { w.ShowInformation(); }};
  static const MenuRow<EnhanceWays> hist = {"&Histogram", nullptr, false, [](W& w) { w.ShowHistogram(); }};
  static const MenuRow<EnhanceWays> sep = {"-"};
  auto make = [&](MenuRow<EnhanceWays> three, MenuRow<EnhanceWays> four) {
    return MenuTable<EnhanceWays>{info, hist, sep, three, four};
  };
  auto scale = row("Luminance &Scaling", "frmScale");
  scale.handler = [](W& w) { w.SwitchTo("frmScale", false, false); };
  auto mask = row("Image Mas&k", "frmMask");
  mask.handler = [](W& w) { w.SwitchTo("frmMask", false, false); };
  auto filter = row("Image &Filters", "frmFilter");
  filter.handler = [](W& w) { w.SwitchTo("frmFilter", false, false); };
  // Static, because callers get a reference that has to outlive the call.
  static const MenuTable<EnhanceWays> ofScale = make(mask, filter);
  static const MenuTable<EnhanceWays> ofMask = make(scale, filter);
  static const MenuTable<EnhanceWays> ofFilter = make(scale, mask);
  switch (kind) {
    case EnhanceKind::Scale: return ofScale;
    case EnhanceKind::Mask: return ofMask;
    case EnhanceKind::Filter: break;
  }
  return ofFilter;
}

const MenuTable<EnhanceWays>& EnhanceWays::HelpMenu() {
  using W = EnhanceWays;
  static const MenuTable<EnhanceWays> table = {
      {"&Vorell Tandry Help", nullptr, false,
       [](W&) { platform::Current().ShowHelp(DataFilePath("TANDRYIII.HLP"), 11); }},
      {"-"},
      {"&About Vorell Tandry", nullptr, false,
       [](W& w) {
         frmAbout about(w.window_);
         platform::Current().RunModal(about);
       }},
  };
  return table;
}

// Ties each key to a menu (0 File, 1 Options) and an item number there. The numbers must follow
// OptionsMenu for the same kind: "mask" is Options item 3 in the scaling window but item 4 in the
// filter window. Entries with a null key are separators, and two in a row only widen the gap.
const std::vector<ToolKey>& EnhanceWays::Toolbar(EnhanceKind kind) {
  static const ToolKey sep{nullptr, nullptr, 0, 0};
  static const std::vector<ToolKey> ofScale = {
      {"tandry", "Image Processor", 0, 2}, {"mask", "Image Mask", 1, 3},
      {"filter", "Image Filter", 1, 4},    sep,
      {"save", "Save Image", 0, 0},        {"info", "Image Information", 1, 0},
      {"hist", "Histogram", 1, 1},         sep,
      {"align", "Align Images", 0, 4},     {"combine", "Combine Images", 0, 5},
      {"color", "RGB Composite", 0, 6}};
  static const std::vector<ToolKey> ofMask = {
      sep,
      {"tandry", "Image Processor", 0, 2},
      {"scale", "Luminance Scaling", 1, 3},
      {"filter", "Image Filters", 1, 4},
      sep,
      sep,
      {"save", "Save Image", 0, 0},
      {"info", "Image Information", 1, 0},
      {"hist", "Histogram", 1, 1},
      sep,
      sep,
      {"align", "Align Images", 0, 4},
      {"combine", "Combine Images", 0, 5},
      {"color", "RGB Composite", 0, 6}};
  static const std::vector<ToolKey> ofFilter = {
      sep,
      {"tandry", "Image Processor", 0, 2},
      {"scale", "Luminance Scaling", 1, 3},
      {"mask", "Image Mask", 1, 4},
      sep,
      sep,
      {"save", "Save Image", 0, 0},
      {"info", "Image Information", 1, 0},
      {"hist", "Histogram", 1, 1},
      sep,
      sep,
      {"align", "Align Images", 0, 4},
      {"combine", "Combine Images", 0, 5},
      {"color", "RGB Composite", 0, 6}};
  switch (kind) {
    case EnhanceKind::Scale: return ofScale;
    case EnhanceKind::Mask: return ofMask;
    case EnhanceKind::Filter: break;
  }
  return ofFilter;
}

// Fills ui_ with the menus and their actions in table order. The callbacks hold this object, so it
// has to live as long as the menus can fire.
void EnhanceWays::BuildMenus() {
  auto add = [this](const char* title, const char* name) {
    QMenu* m = window_->menuBar()->addMenu(title);
    m->setObjectName(name);
    return m;
  };
  ui_.mnuFile = add("&File", "mnuFileSel");
  ui_.mnuFileSel = BuildMenu(ui_.mnuFile, FileMenu(), window_, [this](int i) { mnuFileSel_Click(i); });
  ui_.mnuOpt = add("&Options", "mnuOptSel");
  ui_.mnuOptSel =
      BuildMenu(ui_.mnuOpt, OptionsMenu(kind_), window_, [this](int i) { mnuOptSel_Click(i); });
  ui_.mnuHelp = add("&Help", "mnuHelpSel");
  ui_.mnuHelpSel = BuildMenu(ui_.mnuHelp, HelpMenu(), window_, [this](int i) { mnuHelpSel_Click(i); });
}

// The bar is a plain child of the central widget at a fixed place, so the central widget has to be
// set before this runs. ToolButtons gets a null for each separator and thereby keeps the indexes
// of the Toolbar table; whoever walks it must test for null.
void EnhanceWays::BuildToolbar() {
  ui_.Toolbar1 = new QToolBar(window_->centralWidget());
  ui_.Toolbar1->setObjectName("Toolbar1");
  ui_.Toolbar1->setGeometry(Tw(0, 0, 9570, 420));
  ui_.Toolbar1->setIconSize(QSize(16, 16));
  ui_.Toolbar1->setMovable(false);
  ui_.ToolButtons.clear();
  for (const ToolKey& k : Toolbar(kind_)) {
    if (!k.key) {
      ui_.Toolbar1->addSeparator();
      ui_.ToolButtons.push_back(nullptr);
      continue;
    }
    auto* b = new QToolButton(ui_.Toolbar1);
    b->setAutoRaise(true);
    // A click leaves the keyboard focus on the control that had it.
    b->setFocusPolicy(Qt::NoFocus);
    b->setObjectName(QString("tb_%1").arg(k.key));
    b->setProperty("key", QString(k.key));
    b->setToolTip(k.tooltip);
    b->setIcon(ToolbarIcon(k.key));
    b->setFixedSize(23, 23);
    const QString key = k.key;
    QObject::connect(b, &QToolButton::clicked, window_, [this, key] { ToolbarDispatch(key); });
    ui_.Toolbar1->addWidget(b);
    ui_.ToolButtons.push_back(b);
  }
}

// Gives null for an empty or unknown key.
QToolButton* EnhanceWays::ButtonByKey(const QString& key) const {
  for (QToolButton* b : ui_.ToolButtons)
    if (b && !key.isEmpty() && b->property("key").toString() == key) return b;
  return nullptr;
}

// Turns the key into a menu click: "hist" has menu 1, item 1, and so runs mnuOptSel_Click(1). A
// key that is not in this kind's table does nothing.
void EnhanceWays::ToolbarDispatch(const QString& key) {
  if (blocked_) return;
  for (const ToolKey& k : Toolbar(kind_)) {
    if (!k.key || key != k.key) continue;
    if (k.menu == 0)
      mnuFileSel_Click(k.item);
    else
      mnuOptSel_Click(k.item);
    return;
  }
}

// Whatever the handler did to the pointer, it is the default one afterwards.
void EnhanceWays::mnuFileSel_Click(int index) {
  if (leaving_ || blocked_) return;
  DispatchMenu(FileMenu(), *this, index);
  platform::SetPointer(platform::Pointer::Default);
}

void EnhanceWays::mnuOptSel_Click(int index) {
  if (leaving_ || blocked_) return;
  // Stored before the handler runs, since the Options rows call SwitchTo with storePosition false.
  StorePosition();
  DispatchMenu(OptionsMenu(kind_), *this, index);
}

void EnhanceWays::mnuHelpSel_Click(int index) {
  if (leaving_ || blocked_) return;
  DispatchMenu(HelpMenu(), *this, index);
}

// Positions are kept in twips, 15 to a pixel: x = 100 is stored as 1500, and the next window
// divides by 15 again.
void EnhanceWays::StorePosition() {
  ModVT::WindowLeft = static_cast<Single>(window_->x() * 15);
  ModVT::WindowTop = static_cast<Single>(window_->y() * 15);
}

void EnhanceWays::CommitLocked() {
  // The commit yields to the event loop: nothing of this window may run
  // meanwhile, neither a second way out nor an Apply.
  WindowInputLock lock(window_);
  CommitResult();
}

void EnhanceWays::SwitchTo(const char* target, bool refusedWhilePending, bool storePosition) {
  if (leaving_) return;
  if (refusedWhilePending && ModVT::ResultPending) return;
  // A window that is not built yet: no commit, no unload.
  if (!HasWindowFactory(target)) return;
  // Set before the commit, which yields: a second request arriving meanwhile returns at the first
  // test. It is cleared again only when the switch is refused, so after a successful one the menus
  // stay dead.
  leaving_ = true;
  // A pending result is the image the target opens on once it is committed;
  // a target without the memory for it refuses before anything is committed,
  // and this window goes on as it was.
  const std::string image = ModVT::ResultPending ? ResultFilePath() : std::string();
  if (!SwitchMainWindow(*window_, target, storePosition, [this] { CommitLocked(); }, image))
    leaving_ = false;
}

void EnhanceWays::Exit() {
  if (leaving_) return;
  leaving_ = true;
  // The scaling window drops the working files' keep first, the mask window
  // commits first; neither order changes what is committed.
  if (kind_ == EnhanceKind::Mask) {
    CommitLocked();
    ModVT::KeepWorkFiles = false;
  } else {
    // The flag has to be false before close(), because the clean-up run by the close reads it to
    // decide whether the slots' bitmaps are deleted.
    ModVT::KeepWorkFiles = false;
    CommitLocked();
  }
  window_->close();
  QCoreApplication::quit();
}

void EnhanceWays::ShowInformation() {
  // Does nothing, without a message, while a result is still uncommitted; the histogram below
  // keeps the same rule.
  if (ModVT::ResultPending) return;
  frmInfo dialog(window_);
  platform::Current().RunModal(dialog);
}

void EnhanceWays::ShowHistogram() {
  if (ModVT::ResultPending) return;
  FTS_Hist dialog(window_);
  platform::Current().RunModal(dialog);
}

// A second close finds unloaded_ set and neither writes the setting nor deletes again. The loop is
// held by both the open count and the slot count.
void EnhanceWays::UnloadCleanup() {
  if (unloaded_) return;
  unloaded_ = true;
  WriteSetting("SaveDir", ModVT::SaveDir);
  if (!ModVT::KeepWorkFiles)
    for (int n = 0; n < ModVT::OpenImageCount && n < kSlotCount; ++n) DeleteFile(SlotFilePath(n));
}

}  // namespace vt
