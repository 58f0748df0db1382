/*
 * Runs a window that shows one open image at a time and takes a red, a green and a blue source
 * image, each with its own multiplier. A choice in one of the three lists goes through ListChoice
 * to DisplayImage, which loads the slot's picture, sizes the view and publishes the slot in ModVT.
 * Menus and toolbar are tables of handlers, and a toolbar key is routed to the menu item carrying
 * the same key. ModVT's current slot is shared state, so a refused display has to put it back, and
 * SuppressComboEvents keeps list changes made by code from loading images.
 */
#include "multi/frmColor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include "app/image_list.h"
#include "app/image_view.h"
#include "app/picture_box.h"
#include "app/picture_file.h"
#include "app/print_picture.h"
#include "app/twips.h"
#include "app/window_registry.h"
#include "app/up_down.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "multi/multi_files.h"
#include "multi/multi_frame.h"
#include "platform/platform.h"

namespace vt {

namespace {
// Index of Print in FileMenuTable, counted from 0 with separators included: Open 0, Close 1,
// separator 2, three window items 3 to 5, separator 6, Print 7. It must move with any row added
// above Print.
constexpr int kPrintItem = 7;
const char* const kCaption = "  Vorell Tandry RGB Composite:";

// The viewport must match the view rectangle in BuildControls, which gives the same 612 by 386
// pixels in twips. The border limit is 2 pixels less in each direction.
ViewSizing CompositeSizing() {
  ViewSizing s;
  s.viewport = QSize(612, 386);
  s.barGap = 5;
  s.borderLimit = QSize(610, 384);
  s.pageStep = ViewSizing::PageStep::HalfEven;
  s.viewportBorderAfterPictureBorder = false;
  return s;
}
}  // namespace

const std::vector<ToolbarRow>& frmColor::ToolbarTable() {
  using R = ToolbarRow;
  // The second field is the key that Toolbar1_ButtonClick looks up in the File and Tools tables,
  // so a key renamed here must be renamed there too. Separators take a number of their own.
  static const std::vector<ToolbarRow> rows = {
      {1, "", "", R::Separator},
      {2, "open", "Open File", R::Plain},
      {3, "close", "Close File", R::Plain},
      {4, "", "", R::Separator},
      {5, "info", "Image Information", R::Plain},
      {6, "hist", "Histogram", R::Plain},
      {7, "", "", R::Separator},
      {8, "tandry", "Image Processor", R::Plain},
      {9, "align", "Align Images", R::Plain},
      {10, "combine", "Combine Images", R::Plain},
  };
  return rows;
}

// A toolbar key runs its item even with no image open; an item that needs
// an image then does nothing.
const MenuTable<frmColor>& frmColor::FileMenuTable() {
  using W = frmColor;
  // Row order is the item index used by mnuFileSel, by kPrintItem and by the literal index 1 for
  // Close. The handlers can reach the private frame_ because the lambdas are written inside a
  // member function. Print has neither a toolbar key nor the flag for acting without images.
  static const MenuTable<frmColor> table = {
      // caption, shortcut, checkable, handler, target, toolbar key, acts without images
      {"&Open File", "Ctrl+O", false, [](W& w) { w.OpenImageFile(); }, nullptr, "open", true},
      {"&Close File", "Shift+Del", false, [](W& w) { w.CloseFile(); }, nullptr, "close", true},
      {"-"},
      {"&Image Processor", "Ctrl+I", false, [](W& w) { w.frame_->SwitchTo("frmExamine"); },
       "frmExamine", "tandry", true},
      {"&Align Images", "Ctrl+A", false, [](W& w) { w.frame_->SwitchTo("frmAlign"); }, "frmAlign",
       "align", true},
      {"&Combine Images", "Ctrl+C", false, [](W& w) { w.frame_->SwitchTo("frmCombine"); },
       "frmCombine", "combine", true},
      {"-"},
      {"Print", "Ctrl+P", false, [](W& w) { w.PrintPicture(); }},
      {"-"},
      {"E&xit", nullptr, false, [](W& w) { w.frame_->Exit(); }, nullptr, nullptr, true},
  };
  return table;
}

const MenuTable<frmColor>& frmColor::ToolMenuTable() {
  using W = frmColor;
  static const MenuTable<frmColor> table = {
      {"&Image Information", nullptr, false, [](W& w) { w.frame_->ShowTool(0); }, nullptr, "info",
       true},
      {"&Histogram", nullptr, false, [](W& w) { w.frame_->ShowTool(1); }, nullptr, "hist", true},
  };
  return table;
}

const MenuTable<frmColor>& frmColor::HelpMenuTable() {
  using W = frmColor;
  // ShowHelp receives the row's own index, and the separator occupies 1, which is why About passes
  // 2.
  static const MenuTable<frmColor> table = {
      {"&Vorell Tandry Help", nullptr, false, [](W& w) { w.frame_->ShowHelp(0); }},
      {"-"},
      {"&About Vorell Tandry", nullptr, false, [](W& w) { w.frame_->ShowHelp(2); }},
  };
  return table;
}

// Builds the window in dependency order: the frame before the toolbar it makes, the menus and
// controls before the code that locks, connects or disables them, and the first image last, when
// everything DisplayImage touches exists.
frmColor::frmColor(QWidget* parent, ImageRead read) : QMainWindow(parent) {
  QWidget* central = SetUpMultiWindow(this, "frmColor", kCaption);
  frame_ = new MultiFrame(this, {"The colored image has not been saved and will be lost by exiting!",
                                 "UNSAVED FILE", false});
  ui_.mnuFileSel = AddMenu(this, &ui_.mnuFile, "&File", "mnuFileSel", FileMenuTable(),
                           [this](int i) { mnuFileSel_Click(i); });
  ui_.mnuToolSel = AddMenu(this, &ui_.mnuTool, "&Tools", "mnuToolSel", ToolMenuTable(),
                           [this](int i) { mnuToolSel_Click(i); });
  ui_.mnuHelpSel = AddMenu(this, &ui_.mnuHelp, "&Help", "mnuHelpSel", HelpMenuTable(),
                           [this](int i) { mnuHelpSel_Click(i); });
  ui_.Toolbar1 = frame_->BuildToolbar(central, ToolbarTable(),
                                      [this](const QString& key) { Toolbar1_ButtonClick(key); });
  ui_.ToolButtons = frame_->buttons();
  BuildControls(central);
  frame_->SetLockedItems(ui_.mnuFileSel, ui_.mnuToolSel, {});
  connect(ui_.cmdCombine, &QPushButton::clicked, this, [this] { cmdCombine_Click(); });
  connect(ui_.cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(ui_.cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // Not bound as buddies: each up-down's handler writes its box.
  connect(ui_.udRed, &UpDown::valueChanged, this, [this] { udRed_Change(); });
  connect(ui_.udGreen, &UpDown::valueChanged, this, [this] { udGreen_Change(); });
  connect(ui_.udBlue, &UpDown::valueChanged, this, [this] { udBlue_Change(); });
  for (QLineEdit* t : {ui_.txbRed, ui_.txbGreen, ui_.txbBlue}) t->installEventFilter(this);

  for (QLineEdit* t : {ui_.txbRed, ui_.txbGreen, ui_.txbBlue}) t->setText("1.0");
  ui_.picColor->SetAutoSize(true);
  ui_.picColor->move(0, 0);
  ui_.Picture1->SetAutoSize(false);
  ui_.cmdSave->setEnabled(false);
  ui_.cmdCancel->setEnabled(false);
  // Close stays disabled until AdoptImage has an image on show.
  ui_.mnuFileSel[1]->setEnabled(false);
  frame_->SetUnsavedResult(false);
  // Without AtOnce nothing is loaded here; the image then arrives through PrepareImage followed by
  // AdoptImage.
  if (read == ImageRead::AtOnce && !TakeSlotImage(*this)) RefuseOpening(*this);
}

// The image read here waits in prepared_ until AdoptImage consumes it, so what is on show does not
// change yet.
bool frmColor::PrepareImage(const std::string& image) { return PrepareCurrentSlot(image, prepared_); }

// Fills the three lists, selects the current slot in each and shows it. With no image open it only
// disables Print and Combine and leaves the lists unfilled.
void frmColor::AdoptImage() {
  if (ModVT::OpenImageCount <= 0) {
    ui_.mnuFileSel[kPrintItem]->setEnabled(false);
    ui_.cmdCombine->setEnabled(false);
    return;
  }
  listR_->Fill(ModVT::CurrentSlot);
  listG_->Fill(ModVT::CurrentSlot);
  listB_->Fill(ModVT::CurrentSlot);
  // Selecting in a list by code could otherwise run ListChoice, which would load the picture again
  // for each list and record the slot as a user's choice.
  SuppressComboEvents = true;
  listR_->Select(ModVT::CurrentSlot);
  listG_->Select(ModVT::CurrentSlot);
  listB_->Select(ModVT::CurrentSlot);
  SuppressComboEvents = false;
  // No list has been chosen in yet: the first choice shows its slot, even
  // the one on show.
  RedIndex = GreenIndex = BlueIndex = 10;
  // The exchange leaves prepared_ empty, whereas a plain move would leave the optional engaged
  // with a moved-from value that a later call could take for a fresh read.
  if (!DisplayImage(ModVT::CurrentSlot, std::exchange(prepared_, std::nullopt))) {
    // The window the user came from stays, with what it had.
    RefuseOpening(*this);
    return;
  }
  ui_.Picture1->SetBackground(MenuColour());
  ui_.picColor->SetBackground(LightGrey());
  ui_.cmdCombine->setEnabled(true);
  ui_.mnuFileSel[1]->setEnabled(true);
  ui_.mnuFileSel[kPrintItem]->setEnabled(true);
  for (QLineEdit* t : {ui_.txbRed, ui_.txbGreen, ui_.txbBlue}) t->setText("1.0");
}

frmColor::~frmColor() = default;

// Positions are in twips at 15 to the pixel. The three colour columns differ only in names, left
// edge and target fields, so one loop builds them from a table and stores each widget through the
// pointers into ui_.
void frmColor::BuildControls(QWidget* central) {
  ui_.frColor = MakeFrame(central, "frColor", "", Tw(75, 375, 9420, 1380));
  struct Column {
    const char* labelName;
    const char* label;
    const char* listName;
    const char* multLabelName;
    const char* multLabel;
    const char* boxName;
    const char* upDownName;
    int left;
    QLabel** lbl;
    QComboBox** list;
    QLabel** multLbl;
    QLineEdit** box;
    UpDown** upDown;
  } columns[] = {
      {"lblRed", "Red Image", "ComboR", "Label4", "Red Multiplier", "txbRed", "udRed", 165,
       &ui_.lblRed, &ui_.ComboR, &ui_.Label4, &ui_.txbRed, &ui_.udRed},
      {"lblGreen", "Green Image", "ComboG", "Label5", "Green Multiplier", "txbGreen",
       "udGreen", 2520, &ui_.lblGreen, &ui_.ComboG, &ui_.Label5, &ui_.txbGreen, &ui_.udGreen},
      {"lblBlue", "Blue Image", "ComboB", "Label6", "Blue Multiplier", "txbBlue", "udBlue",
       4920, &ui_.lblBlue, &ui_.ComboB, &ui_.Label6, &ui_.txbBlue, &ui_.udBlue},
  };
  for (Column& c : columns) {
    *c.lbl = MakeLabel(ui_.frColor, c.labelName, c.label, Tw(c.left, 120, 2040, 240));
    *c.list = MakeImageList(ui_.frColor, c.listName, Tw(c.left, 360, 2040, 315));
    *c.multLbl = MakeLabel(ui_.frColor, c.multLabelName, c.multLabel, Tw(c.left, 720, 2040, 240));
    auto* box = new QLineEdit(ui_.frColor);
    box->setObjectName(c.boxName);
    box->setGeometry(Tw(c.left, 960, 1800, 315));
    *c.box = box;
    auto* ud = new UpDown(ui_.frColor);
    ud->setObjectName(c.upDownName);
    // The 1800 wide box and the 240 wide up-down together fill the 2040 of the label and list
    // above them.
    ud->setGeometry(Tw(c.left + 1800, 960, 240, 315));
    ud->SetRange(1, 40);
    ud->SetValue(20);
    *c.upDown = ud;
  }
  // The lists wrap combo boxes that the loop above has just created, so they cannot be made
  // earlier.
  listR_ = new ImageList(ui_.ComboR, [this] { ComboR_Click(); });
  listG_ = new ImageList(ui_.ComboG, [this] { ComboG_Click(); });
  listB_ = new ImageList(ui_.ComboB, [this] { ComboB_Click(); });

  ui_.frCmd = MakeFrame(ui_.frColor, "frCmd", "", Tw(7200, 120, 2040, 1170));
  QFont buttons = ui_.frCmd->font();
  buttons.setFamily("MS Sans Serif");
  buttons.setPointSizeF(9.75);
  ui_.frCmd->setFont(buttons);
  ui_.cmdCombine = MakeButton(ui_.frCmd, "cmdCombine", "&Combine", Tw(120, 150, 1800, 375));
  ui_.cmdCancel = MakeButton(ui_.frCmd, "cmdCancel", "&Undo", Tw(120, 600, 870, 375));
  ui_.cmdSave = MakeButton(ui_.frCmd, "cmdSave", "&Save", Tw(1050, 600, 870, 375));

  view_ = new ImageView(central, Tw(75, 1800, 612 * 15, 386 * 15), Tw(45, 7680, 7215, 180),
                        Tw(9360, 1800, 180, 5415), CompositeSizing(), [] { return false; });
  // The view creates the picture boxes and scroll bars; ui_ only keeps pointers to them. Its mark
  // picture serves here as the composite's picture and is renamed to match.
  ui_.Picture1 = view_->Picture1();
  ui_.picColor = view_->picMark();
  ui_.picColor->setObjectName("picColor");
  ui_.hsbHor = view_->hsbHor();
  ui_.vsbVert = view_->vsbVert();
}

bool frmColor::unsavedResult() const { return frame_->UnsavedResult(); }

void frmColor::SetUnsavedResult(bool on) { frame_->SetUnsavedResult(on); }

// Shared by the three lists; index is the caller's record of its last successful choice. A
// repeated choice of that slot is ignored, even if another list has since put a different image on
// show.
void frmColor::ListChoice(QComboBox* list, Integer& index) {
  if (SuppressComboEvents || ModVT::OpenImageCount <= 0) return;
  const int i = list->currentIndex();
  if (i < 0 || i == index) return;
  const Integer current = ModVT::CurrentSlot;
  if (!DisplayImage(i)) {
    // The list goes back to the image on show.
    ModVT::CurrentSlot = current;
    // With 3 images open, slot 2 current and no choice made yet, index is 10, so a refused first
    // choice returns the list to 2. Had this list earlier chosen 0, it would return to 0.
    const int back = index >= 0 && index < ModVT::OpenImageCount ? index : current;
    if (back >= 0 && back < ModVT::OpenImageCount) {
      // The earlier value is put back instead of false, so an outer suppression survives this one.
      const bool suppressed = SuppressComboEvents;
      SuppressComboEvents = true;
      list->setCurrentIndex(back);
      SuppressComboEvents = suppressed;
    }
    return;
  }
  // Recorded only after the display succeeded, so a refused slot can be chosen again and is tried
  // afresh.
  index = static_cast<Integer>(i);
  ModVT::CurrentSlot = index;
}

void frmColor::ComboR_Click() { ListChoice(ui_.ComboR, RedIndex); }
void frmColor::ComboG_Click() { ListChoice(ui_.ComboG, GreenIndex); }
void frmColor::ComboB_Click() { ListChoice(ui_.ComboB, BlueIndex); }

// Returns false for a slot number out of range or a refused show, before the view, the current
// slot and name or the title are updated here. The hourglass ends with the scope on either way
// out.
bool frmColor::DisplayImage(int n, std::optional<StagedSlot> read) {
  if (n < 0 || n >= kSlotCount) return false;
  platform::PointerScope busy(platform::Pointer::Hourglass);
  // The callback puts the previous picture back from shownFile_ if the show has to be given up.
  const SlotShow shown =
      ShowSlotPicture(n, *ui_.picColor, std::move(read), [this] { RestoreShownPicture(); }, shownFile_);
  if (shown == SlotShow::Refused) return false;
  SizeCheck();
  ModVT::CurrentSlot = static_cast<Integer>(n);
  ModVT::CurrentImageName = ModVT::SlotNames[n];
  setWindowTitle(QString("  Vorell Tandry RGB Composite:  Displayed Image =  ") +
                 QString::fromStdString(ModVT::SlotNames[n]));
  return true;
}

// If the file no longer loads, its name is forgotten, so shownFile_ does not claim a picture that
// is not there.
void frmColor::RestoreShownPicture() {
  if (!shownFile_.empty() && !ui_.picColor->LoadPicture(QString::fromStdString(shownFile_)))
    shownFile_.clear();
}

void frmColor::SizeCheck() {
  view_->SizeCheck(static_cast<int>(ModVT::ImageWidth), static_cast<int>(ModVT::ImageHeight));
}

void frmColor::PrintPicture() {
  if (ModVT::OpenImageCount <= 0) return;
  // Whatever picColor shows goes out: the slot, or the composite while it
  // is shown unsaved. Cancel and failures alike end the print silently.
  // The page is laid out from the picture's own pixels, so picColor's
  // coordinate scale (rows counted from the bottom, as SizeCheck set it) is
  // never turned for the print and is the same on every way out.
  PrintPictureOnPage(this, ui_.picColor->picture());
  SuppressComboEvents = false;
  platform::SetPointer(platform::Pointer::Default);
}

// Suppression is cleared after each File item, so no handler can leave the lists ignoring the
// user's choices.
void frmColor::mnuFileSel_Click(int index) {
  DispatchMenu(FileMenuTable(), *this, index);
  SuppressComboEvents = false;
}

void frmColor::mnuToolSel_Click(int index) { DispatchMenu(ToolMenuTable(), *this, index); }

void frmColor::mnuHelpSel_Click(int index) { DispatchMenu(HelpMenuTable(), *this, index); }

void frmColor::Toolbar1_ButtonClick(const QString& key) {
  // Going through the click handlers gives a button the same path as its menu item, including the
  // reset of SuppressComboEvents after a File item. Help has no route because none of its rows has
  // a key.
  RunToolbarKey(*this, key,
                {MenuRoute<frmColor>{&FileMenuTable(), &frmColor::mnuFileSel_Click},
                 MenuRoute<frmColor>{&ToolMenuTable(), &frmColor::mnuToolSel_Click}});
}

void frmColor::closeEvent(QCloseEvent* e) { frame_->HandleClose(e); }

}  // namespace vt
