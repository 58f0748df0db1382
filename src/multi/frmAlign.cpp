/*
 * Runs the aligner window, where the user picks an open image, marks a point in it and chooses
 * between Crop and Mosaic. Menu and toolbar clicks both go through the static menu tables to the
 * same handlers, after which the check marks and buttons are set again from the window's own
 * state. A list choice goes through DisplayImage, which loads the slot into the shared ModVT
 * values that the mouse and key handlers then read. Marks are kept per slot, with rows counted
 * from the bottom of the picture, and they cannot be changed while a result is unsaved. ShownSlot
 * must name the slot on show before a cross is drawn, because DrawCross takes its mark from there.
 */
#include "multi/frmAlign.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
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
#include "app/twips.h"
#include "app/window_registry.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "multi/frmAutoAdjust.h"
#include "multi/multi_files.h"
#include "multi/multi_frame.h"
#include "multi/ops/center.h"
#include "ops/profile.h"
#include "platform/platform.h"

namespace vt {

namespace {
// Toolbar buttons the Mode handler sets by their numbers.
constexpr int kCropButton = 8;
// These numbers must match the first column of ToolbarTable, where crop is 8, mosaic 9 and auto
// 10; a row moved there needs the same change here.
constexpr int kMosaicButton = 9;
constexpr int kAutoButton = 10;

// The viewport size is given a second time in BuildControls, as 611 * 15 by 406 * 15 twips; the
// two have to agree.
ViewSizing AlignerSizing() {
  ViewSizing s;
  s.viewport = QSize(611, 406);
  s.barGap = 4;
  s.borderLimit = QSize(609, 404);
  s.pageStep = ViewSizing::PageStep::Floor;
  s.viewportBorderAfterPictureBorder = false;
  return s;
}
}  // namespace

// The key in the second column ties a button to its menu item: the same word stands in the toolbar
// key column of one of the menu tables.
const std::vector<ToolbarRow>& frmAlign::ToolbarTable() {
  using R = ToolbarRow;
  static const std::vector<ToolbarRow> rows = {
      {1, "", "", R::Separator},
      {2, "open", "Open File", R::Plain},
      {3, "close", "Close File", R::Plain},
      {4, "", "", R::Separator},
      {5, "info", "Image Information", R::Plain},
      {6, "hist", "Histogram", R::Plain},
      {7, "", "", R::Separator},
      {8, "crop", "Crop Mode", R::Group, true},
      {9, "mosaic", "Mosaic Mode", R::Group},
      {10, "auto", "Auto-Adjust", R::Check},
      {11, "", "", R::Separator},
      {12, "tandry", "Image Processor", R::Plain},
      {13, "combine", "Image Combiner", R::Plain},
      {14, "color", "RGB Composite", R::Plain},
  };
  return rows;
}

// In the tables a toolbar key runs its item even with no image open unless
// the row says otherwise; an item that needs an image then does nothing.
const MenuTable<frmAlign>& frmAlign::FileMenuTable() {
  using W = frmAlign;
  // A row's position is its menu index, and separators count: Close File is 1, which is the item
  // the constructor disables and AdoptImage enables.
  static const MenuTable<frmAlign> table = {
      // caption, shortcut, checkable, handler, target, toolbar key, acts without images
      {"&Open File", "Ctrl+O", false, [](W& w) { w.OpenImageFile(); }, nullptr, "open", true},
      {"&Close File", "Shift+Del", false, [](W& w) { w.CloseFile(); }, nullptr, "close", false},
      {"-"},
      {"&Image Processor", "Ctrl+I", false, [](W& w) { w.frame_->SwitchTo("frmExamine"); },
       "frmExamine", "tandry", true},
      {"&Combine Images", "Ctrl+C", false, [](W& w) { w.frame_->SwitchTo("frmCombine"); },
       "frmCombine", "combine", true},
      {"&RGB Composite", "Ctrl+R", false, [](W& w) { w.frame_->SwitchTo("frmColor"); }, "frmColor",
       "color", true},
      {"-"},
      {"E&xit", nullptr, false, [](W& w) { w.frame_->Exit(); }, nullptr, nullptr, true},
  };
  return table;
}

const MenuTable<frmAlign>& frmAlign::ToolMenuTable() {
  using W = frmAlign;
  static const MenuTable<frmAlign> table = {
      {"&Image Information", nullptr, false, [](W& w) { w.frame_->ShowTool(0); }, nullptr, "info",
       true},
      {"&Histogram", nullptr, false, [](W& w) { w.frame_->ShowTool(1); }, nullptr, "hist", true},
  };
  return table;
}

const MenuTable<frmAlign>& frmAlign::ModeMenuTable() {
  using W = frmAlign;
  // The separator takes index 2, so Auto-Adjust is mnuModeSel[3] wherever its check mark is set.
  static const MenuTable<frmAlign> table = {
      // Crop and Mosaic are one toggle: the item that is checked switches
      // to the other mode.
      {"&Crop", nullptr, true, [](W& w) { w.SetAlignMode(w.AlignMode == 0 ? 1 : 0); }, nullptr,
       "crop", true},
      {"&Mosaic", nullptr, true, [](W& w) { w.SetAlignMode(w.AlignMode == 1 ? 0 : 1); }, nullptr,
       "mosaic", true},
      {"-"},
      {"&Auto-Adjust", nullptr, true, [](W& w) { w.AutoAdjust(); }, nullptr, "auto", true},
  };
  return table;
}

const MenuTable<frmAlign>& frmAlign::HelpMenuTable() {
  using W = frmAlign;
  static const MenuTable<frmAlign> table = {
      {"&Vorell Tandry Help", nullptr, false, [](W& w) { w.frame_->ShowHelp(0); }},
      {"-"},
      {"&About Vorell Tandry", nullptr, false, [](W& w) { w.frame_->ShowHelp(2); }},
  };
  return table;
}

// The order matters: frame_ must exist before the toolbar is built, and the menus, buttons and
// picture boxes before the resets further down, which write to them.
frmAlign::frmAlign(QWidget* parent, ImageRead read) : QMainWindow(parent) {
  QWidget* central = SetUpMultiWindow(this, "frmAlign", "  Vorell Tandry Image Aligner");
  frame_ = new MultiFrame(this, {"The aligned images have not been saved and will be lost by exiting!",
                                 "UNSAVED FILES", true});
  ui_.mnuFileSel = AddMenu(this, &ui_.mnuFile, "&File", "mnuFileSel", FileMenuTable(),
                           [this](int i) { mnuFileSel_Click(i); });
  ui_.mnuToolSel = AddMenu(this, &ui_.mnuTool, "&Tools", "mnuToolSel", ToolMenuTable(),
                           [this](int i) { mnuToolSel_Click(i); });
  ui_.mnuModeSel = AddMenu(this, &ui_.mnuMode, "&Mode", "mnuModeSel", ModeMenuTable(),
                           [this](int i) { mnuModeSel_Click(i); });
  ui_.mnuHelpSel = AddMenu(this, &ui_.mnuHelp, "&Help", "mnuHelpSel", HelpMenuTable(),
                           [this](int i) { mnuHelpSel_Click(i); });
  ui_.Toolbar1 = frame_->BuildToolbar(central, ToolbarTable(),
                                      [this](const QString& key) { Toolbar1_ButtonClick(key); });
  ui_.ToolButtons = frame_->buttons();
  BuildControls(central);
  frame_->SetLockedItems(ui_.mnuFileSel, ui_.mnuToolSel, ui_.mnuModeSel);

  // A new window starts from nothing: no marks, Crop, no centring.
  AlignMode = 0;
  Keep16 = false;
  MarkActive = false;
  Marked.fill(false);
  // Called even though AlignMode is already 0, because it also sets the check marks and the two
  // mode buttons.
  SetAlignMode(0);
  ui_.mnuModeSel[3]->setChecked(false);
  frame_->SetButtonDown(kAutoButton, false);
  ui_.picMark->unsetCursor();
  ui_.picMark->SetAutoSize(true);
  ui_.picMark->SetBorder(false);
  ui_.Picture1->SetAutoSize(false);
  ui_.Picture1->SetBorder(false);

  ui_.cmdSave->setEnabled(false);
  ui_.cmdCancel->setEnabled(false);
  ui_.mnuFileSel[1]->setEnabled(false);
  frame_->SetUnsavedResult(false);
  // Only with AtOnce does the constructor load an image; otherwise the window starts without one,
  // and PrepareImage and AdoptImage can bring it in later.
  if (read == ImageRead::AtOnce && !TakeSlotImage(*this)) RefuseOpening(*this);
}

// Leaves the image read for the current slot in prepared_, where AdoptImage picks it up.
bool frmAlign::PrepareImage(const std::string& image) { return PrepareCurrentSlot(image, prepared_); }

// Fills the list and shows the current slot. The two shared values cleared first belong to the
// whole program, so they are saved and put back if the image is refused.
void frmAlign::AdoptImage() {
  // No sources and no centring in a new window; a refusal gives them back.
  const std::string originalFiles = ModVT::OriginalFilesText;
  const bool autoAdjust = ModVT::AutoAdjustOn;
  ModVT::OriginalFilesText.clear();
  ModVT::AutoAdjustOn = false;
  if (ModVT::OpenImageCount > 0) {
    list_->Fill(ModVT::CurrentSlot);
    SuppressComboEvents = true;
    list_->Select(ModVT::CurrentSlot);
    SuppressComboEvents = false;
    // exchange empties prepared_ as it hands the image over, so a prepared image is used once and
    // cannot turn up again in a later show.
    if (!DisplayImage(ModVT::CurrentSlot, std::exchange(prepared_, std::nullopt))) {
      // The window the user came from stays, with what it had.
      ModVT::OriginalFilesText = originalFiles;
      ModVT::AutoAdjustOn = autoAdjust;
      RefuseOpening(*this);
      return;
    }
    // DisplayImage sets CurrentSlot but not ShownSlot, so each caller has to keep ShownSlot in
    // step.
    ShownSlot = ModVT::CurrentSlot;
    ui_.Picture1->SetBackground(MenuColour());
    ui_.picMark->SetBackground(LightGrey());
    ui_.picMark->setCursor(Qt::CrossCursor);
    ui_.mnuFileSel[1]->setEnabled(true);
  }
  frame_->SetUnsavedResult(false);
  SuppressComboEvents = false;
}

frmAlign::~frmAlign() = default;

// Positions are in twips, 15 to a pixel. The view is made before its boxes are copied into ui_,
// and the event filter goes on last, when all the widgets it watches exist.
void frmAlign::BuildControls(QWidget* central) {
  ui_.frAlign = MakeFrame(central, "frAlign", "", Tw(75, 375, 7005, 540));
  ui_.Combo1 = MakeImageList(ui_.frAlign, "Combo1", Tw(120, 150, 2415, 315));
  list_ = new ImageList(ui_.Combo1, [this] { Combo1_Click(); });
  ui_.lblX = MakeLabel(ui_.frAlign, "lblX", "Image Width", Tw(2760, 180, 1080, 255));
  ui_.txbX = MakeReadout(ui_.frAlign, "txbX", Tw(3870, 150, 855, 285));
  ui_.lblY = MakeLabel(ui_.frAlign, "lblY", "Image Height", Tw(4860, 180, 1080, 255));
  ui_.txbY = MakeReadout(ui_.frAlign, "txbY", Tw(5970, 150, 855, 285));

  ui_.Frame2 = MakeFrame(central, "Frame2", "", Tw(75, 900, 7005, 540));
  ui_.lblLum = MakeLabel(ui_.Frame2, "lblLum", "Luminance", Tw(330, 180, 1080, 255));
  ui_.txbLum = MakeReadout(ui_.Frame2, "txbLum", Tw(1440, 150, 855, 285));
  ui_.lblXX = MakeLabel(ui_.Frame2, "lblXX", "X Alignment", Tw(2760, 180, 1080, 255));
  ui_.txbXX = MakeReadout(ui_.Frame2, "txbXX", Tw(3870, 150, 855, 285));
  ui_.lblYY = MakeLabel(ui_.Frame2, "lblYY", "Y Alignment", Tw(4860, 180, 1080, 255));
  ui_.txbYY = MakeReadout(ui_.Frame2, "txbYY", Tw(5970, 150, 855, 285));

  ui_.Frame1 = MakeFrame(central, "Frame1", "", Tw(7200, 375, 2325, 1080));
  ui_.cmdAlign = MakeButton(ui_.Frame1, "cmdAlign", "&Align and Resize", Tw(120, 150, 2085, 375));
  ui_.cmdSave = MakeButton(ui_.Frame1, "cmdSave", "&Save", Tw(120, 600, 990, 375));
  ui_.cmdCancel = MakeButton(ui_.Frame1, "cmdCancel", "&Undo", Tw(1215, 600, 990, 375));
  connect(ui_.cmdAlign, &QPushButton::clicked, this, [this] { cmdAlign_Click(); });
  connect(ui_.cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(ui_.cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  // The view asks for MarkActive through this function each time it needs it, so the window's flag
  // stays the one place where that state is kept.
  view_ = new ImageView(central, Tw(75, 1500, 611 * 15, 406 * 15), Tw(120, 7665, 7695, 210),
                        Tw(9240, 1560, 210, 5655), AlignerSizing(), [this] { return MarkActive; });
  view_->SetReadouts(ui_.txbLum, ui_.txbXX, ui_.txbYY);
  ui_.Picture1 = view_->Picture1();
  ui_.picMark = view_->picMark();
  ui_.hsbHor = view_->hsbHor();
  ui_.vsbVert = view_->vsbVert();
  connect(ui_.picMark, &PictureBox::mousePressed, this, &frmAlign::picMark_MouseDown);
  connect(ui_.picMark, &PictureBox::mouseMoved, this,
          [this](QPoint pos, Qt::MouseButtons) { picMark_MouseMove(pos); });
  connect(ui_.picMark, &PictureBox::keyPressed, this, &frmAlign::picMark_KeyDown);
  for (QWidget* w : {central, static_cast<QWidget*>(ui_.frAlign),
                     static_cast<QWidget*>(ui_.Frame1), static_cast<QWidget*>(ui_.Frame2),
                     static_cast<QWidget*>(ui_.Picture1)})
    w->installEventFilter(this);
  // Without an image the viewport keeps the inactive title bar's grey.
  ui_.Picture1->SetBackground(DarkGrey());
}

bool frmAlign::unsavedResult() const { return frame_->UnsavedResult(); }

void frmAlign::SetUnsavedResult(bool on) { frame_->SetUnsavedResult(on); }

// Shows the image chosen in the list. CurrentSlot and its name follow only after a successful
// show, and a refusal puts back the index, the mark state and the picture.
void frmAlign::Combo1_Click() {
  if (SuppressComboEvents) return;
  const bool markActive = MarkActive;
  MarkActive = false;
  if (ModVT::OpenImageCount <= 0) return;
  const int i = ui_.Combo1->currentIndex();
  if (i < 0 || i == ShownSlot) return;
  const Integer before = ShownSlot;
  // Set before DisplayImage, which draws the stored cross of ShownSlot; set afterwards, it would
  // put the previous image's mark on the new picture.
  ShownSlot = static_cast<Integer>(i);
  if (!DisplayImage(ShownSlot)) {
    // The list goes back to the image on show.
    ShownSlot = before;
    MarkActive = markActive;
    SuppressComboEvents = true;
    // The range is checked because before can be a slot that no longer counts as open, or no slot
    // at all.
    if (before >= 0 && before < ModVT::OpenImageCount) list_->SetIndexQuietly(before);
    SuppressComboEvents = false;
    // Comes after ShownSlot is back, since it redraws the cross of that slot over the reloaded
    // picture.
    RestoreShownPicture();
    return;
  }
  ModVT::CurrentSlot = ShownSlot;
  ModVT::CurrentImageName = ui_.Combo1->itemText(i).toStdString();
}

// Returns false for a slot number out of range or a refused image. A slot whose picture cannot be
// read still returns true: it becomes the current slot, with empty size and position boxes.
bool frmAlign::DisplayImage(int n, std::optional<StagedSlot> read) {
  if (n < 0 || n >= kSlotCount) return false;
  platform::PointerScope busy(platform::Pointer::Hourglass);
  // The restoring function is handed in so that a show that has already disturbed the picture box
  // can bring back the picture named by shownFile_.
  const SlotShow shown =
      ShowSlotPicture(n, *ui_.picMark, std::move(read), [this] { RestoreShownPicture(); }, shownFile_);
  if (shown == SlotShow::Refused) return false;
  const bool readable = shown == SlotShow::Shown;
  if (readable) {
    ui_.txbX->setText(QString::number(static_cast<long long>(ModVT::ImageWidth)));
    ui_.txbY->setText(QString::number(static_cast<long long>(ModVT::ImageHeight)));
  } else {
    ui_.txbX->clear();
    ui_.txbY->clear();
  }
  // Has to follow ShowSlotPicture, because it lays out the view from ImageWidth and ImageHeight.
  SizeCheck();
  ModVT::CurrentSlot = static_cast<Integer>(n);
  ModVT::CurrentImageName = ModVT::SlotNames[n];
  // A stored mark comes back with its slot, except while a result is unsaved. Marks count from 0
  // and the boxes from 1, so a mark at x 0 reads 1.
  if (readable && Marked[n] && !frame_->UnsavedResult()) {
    // txbLum keeps what it shows.
    ui_.txbXX->setText(QString::number(Marks[n].x + 1));
    ui_.txbYY->setText(QString::number(Marks[n].y + 1));
    DrawCross();
  } else {
    ui_.txbXX->clear();
    ui_.txbYY->clear();
    ui_.txbLum->clear();
  }
  return true;
}

// Reloads the picture last shown and its cross. If the file no longer loads, its name is
// forgotten, so later calls return at once.
void frmAlign::RestoreShownPicture() {
  if (shownFile_.empty()) return;
  if (!ui_.picMark->LoadPicture(QString::fromStdString(shownFile_))) {
    shownFile_.clear();
    return;
  }
  if (ShownSlot >= 0 && ShownSlot < kSlotCount && Marked[ShownSlot] && !frame_->UnsavedResult())
    DrawCross();
}

// The sizes are held as Single and rounded half to even, so 2.5 would give 2 and 3.5 would give 4.
void frmAlign::SizeCheck() {
  view_->SizeCheck(static_cast<int>(RoundHalfEven(ModVT::ImageWidth)),
                   static_cast<int>(RoundHalfEven(ModVT::ImageHeight)));
  // Runs after the view's own check so that, with no image open, both borders end up off whatever
  // that check decided.
  if (ModVT::OpenImageCount <= 0) {
    ui_.picMark->SetBorder(false);
    ui_.Picture1->SetBorder(false);
  }
}

void frmAlign::DrawCross() {
  if (ShownSlot < 0 || ShownSlot >= kSlotCount) return;
  view_->DrawCross(Marks[ShownSlot].x, Marks[ShownSlot].y);
}

// The upper limit is applied before the lower one, so an image of width 0 still ends at 0: CursorX
// 5 becomes -1, then 0. At width 640 the largest value kept is 639.
void frmAlign::ClampCursor() {
  const Single W = ModVT::ImageWidth, H = ModVT::ImageHeight;
  if (ModVT::CursorX > W - 1) ModVT::CursorX = W - 1;
  if (ModVT::CursorX < 0) ModVT::CursorX = 0;
  if (ModVT::CursorY > H - 1) ModVT::CursorY = H - 1;
  if (ModVT::CursorY < 0) ModVT::CursorY = 0;
}

// Reads the grey value under the cursor, with the buffer's length passed along as a bound for the
// lookup. The position is shown counted from 1, so the bottom row reads 1.
void frmAlign::ShowCursorReadouts() {
  const uint8_t v = PixelAtGuarded(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                                   static_cast<int64_t>(ModVT::CursorX),
                                   static_cast<int64_t>(ModVT::CursorY),
                                   static_cast<int32_t>(ModVT::RowStride));
  view_->ShowReadouts(v, static_cast<long long>(ModVT::CursorX) + 1,
                      static_cast<long long>(ModVT::CursorY) + 1);
}

// Besides the point, the mark keeps the image's last column and last row: for 640 x 480 pixels
// these are 639 and 479.
void frmAlign::StoreCursorMark() {
  if (ShownSlot < 0 || ShownSlot >= kSlotCount) return;
  Marks[ShownSlot] = SlotMark{static_cast<Integer>(ModVT::CursorX),
                              static_cast<Integer>(ModVT::CursorY),
                              static_cast<Integer>(ModVT::ImageWidth - 1),
                              static_cast<Integer>(ModVT::ImageHeight - 1)};
}

// The left button sets the shown slot's mark and, with Auto-Adjust on, moves it to the centre
// found nearby. The right button removes the mark.
void frmAlign::picMark_MouseDown(QPoint pos, Qt::MouseButton button) {
  if (ModVT::OpenImageCount <= 0) return;
  // While a crop or mosaic is unsaved its Save and Undo act on the slots
  // marked now; a changed mark would leave a hold file behind or let the
  // pending mosaic's own slot join its sources.
  if (frame_->UnsavedResult()) return;
  if (ShownSlot < 0 || ShownSlot >= kSlotCount) return;
  if (button == Qt::LeftButton) {
    // An unreadable slot file shows no picture: there is no pixel to mark.
    if (ui_.picMark->picture().isNull() || ModVT::ImageWidth < 1 || ModVT::ImageHeight < 1)
      return;
    MarkActive = true;
    // The pixel under the pointer, so that the last column and the bottom
    // row can be marked too; a press on the border takes the nearest pixel.
    const int b = ui_.picMark->borderWidth();
    ModVT::CursorX = static_cast<Single>(pos.x() - b);
    // Window rows count downwards and CursorY upwards. With a height of 400 and a border of 1, a
    // press at y 1 gives 399, the top row, and one at y 400 gives 0.
    ModVT::CursorY = static_cast<Single>(ModVT::ImageHeight - 1 - (pos.y() - b));
    // Must come before the mark is stored and the pixel read, since a press on the border gives a
    // position outside the image, such as -1.
    ClampCursor();
    StoreCursorMark();
    Marked[ShownSlot] = true;
    ShowCursorReadouts();
    view_->DrawCross(ModVT::CursorX, ModVT::CursorY);  // earlier crosses stay
    if (ModVT::AutoAdjustOn) {
      const OpResult<MarkPoint> c = [] {
        // The shown block is lent to the centring and handed back on every
        // way out, never copied: a press reads at most 23 x 23 pixels, and
        // a copy of a large image could fail for want of memory.
        PixelBlock block;
        block.width = static_cast<int32_t>(ModVT::ImageWidth);
        block.height = static_cast<int32_t>(ModVT::ImageHeight);
        block.stride = static_cast<int32_t>(ModVT::RowStride);
        block.bytes.swap(ModVT::PixelBytes);
        // The destructor swaps the bytes back once the result has been built, even if Center
        // throws. Until then PixelBytes is empty, so nothing inside this function may read it.
        struct GiveBack {
          PixelBlock& lent;
          ~GiveBack() { lent.bytes.swap(ModVT::PixelBytes); }
        } giveBack{block};
        return Center(block,
                      MarkPoint{static_cast<Long>(ModVT::CursorX), static_cast<Long>(ModVT::CursorY)},
                      ModVT::AutoAdjustRadius, ModVT::AutoAdjustThreshold);
      }();
      // A block the centring refuses keeps the mark where it was pressed.
      if (c.ok()) {
        ModVT::CursorX = static_cast<Single>(c.value().x);
        ModVT::CursorY = static_cast<Single>(c.value().y);
      }
      // Wipes the cross just drawn at the pressed point along with any earlier ones, leaving a
      // single cross at the centred point.
      view_->ClearMarks();
      view_->DrawCross(ModVT::CursorX, ModVT::CursorY);
      ShowCursorReadouts();
      // Only the point changes; the last column and row stored by StoreCursorMark still hold, as
      // the image is the same.
      Marks[ShownSlot].x = static_cast<Integer>(ModVT::CursorX);
      Marks[ShownSlot].y = static_cast<Integer>(ModVT::CursorY);
    }
  } else if (button == Qt::RightButton) {
    MarkActive = false;
    view_->ClearMarks();
    view_->ClearReadouts();
    Marks[ShownSlot] = SlotMark{};
    Marked[ShownSlot] = false;
  }
}

// While a mark is active the boxes keep showing the marked pixel, so pointer moves are ignored.
void frmAlign::picMark_MouseMove(QPoint pos) {
  if (ModVT::OpenImageCount <= 0 || MarkActive) return;
  view_->ShowPixelUnder(pos, ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                        static_cast<int>(ModVT::ImageWidth), static_cast<int>(ModVT::ImageHeight),
                        static_cast<int32_t>(ModVT::RowStride));
}

// Moves an active mark by one pixel per key, going on from the shared cursor that the last press
// or key left behind. At an edge the clamp holds it: Left at column 0 gives -1 and then 0 again.
void frmAlign::picMark_KeyDown(int key) {
  if (ModVT::OpenImageCount <= 0 || !MarkActive || frame_->UnsavedResult()) return;
  switch (key) {
    // Up adds to CursorY because rows count from the bottom.
    case Qt::Key_Up: ModVT::CursorY += 1; break;
    case Qt::Key_Down: ModVT::CursorY -= 1; break;
    case Qt::Key_Left: ModVT::CursorX -= 1; break;
    case Qt::Key_Right: ModVT::CursorX += 1; break;
    default: break;
  }
  ClampCursor();
  StoreCursorMark();
  ShowCursorReadouts();
  view_->ClearMarks();
  view_->DrawCross(ModVT::CursorX, ModVT::CursorY);  // exactly one cross after a key
}

bool frmAlign::eventFilter(QObject* watched, QEvent* event) {
  // A move over the window, its frames or the viewport beside the picture
  // clears the read-outs unless a mark is active.
  if (event->type() == QEvent::MouseMove &&
      (watched == centralWidget() || watched == ui_.frAlign || watched == ui_.Frame1 ||
       watched == ui_.Frame2 || watched == ui_.Picture1))
    view_->ClearReadoutsUnlessMarked();
  // The event is passed on in every case, so clearing the boxes takes nothing away from the widget
  // under the pointer.
  return QMainWindow::eventFilter(watched, event);
}

// Any value other than 1 means Crop. Calling it with the current mode changes nothing but puts the
// menu and buttons right, which the click handlers rely on.
void frmAlign::SetAlignMode(Integer mode) {
  AlignMode = mode == 1 ? 1 : 0;
  ui_.mnuModeSel[0]->setChecked(AlignMode == 0);
  ui_.mnuModeSel[1]->setChecked(AlignMode == 1);
  frame_->SetButtonDown(kCropButton, AlignMode == 0);
  frame_->SetButtonDown(kMosaicButton, AlignMode == 1);
}

// Works as a switch: when centring is on, or no image is open, it ends up off; otherwise the
// dialog decides.
void frmAlign::AutoAdjust() {
  if (ModVT::OpenImageCount > 0 && !ModVT::AutoAdjustOn) {
    // The window's position is left for the dialog in twips, so y 100 is stored as 1500.
    ModVT::WindowTop = static_cast<Single>(y() * 15);
    ModVT::WindowLeft = static_cast<Single>(x() * 15);
    // Centring is switched on only by accepting the Auto-Adjust dialog.
    frmAutoAdjust dialog(this);
    platform::Current().RunModal(dialog);
  } else {
    ModVT::AutoAdjustOn = false;
  }
  // Set from the flag after the dialog has closed, so a cancelled dialog leaves the item and the
  // button up.
  ui_.mnuModeSel[3]->setChecked(ModVT::AutoAdjustOn);
  frame_->SetButtonDown(kAutoButton, ModVT::AutoAdjustOn);
}

void frmAlign::mnuFileSel_Click(int index) {
  DispatchMenu(FileMenuTable(), *this, index);
  // Clears the flag after any File item, so that list choices work again even if the item's
  // handler returned with it set.
  SuppressComboEvents = false;
}

void frmAlign::mnuToolSel_Click(int index) { DispatchMenu(ToolMenuTable(), *this, index); }

void frmAlign::mnuModeSel_Click(int index) {
  DispatchMenu(ModeMenuTable(), *this, index);
  // A checkable item flips itself when clicked; the modes decide.
  SetAlignMode(AlignMode);
  ui_.mnuModeSel[3]->setChecked(ModVT::AutoAdjustOn);
  frame_->SetButtonDown(kAutoButton, ModVT::AutoAdjustOn);
}

void frmAlign::mnuHelpSel_Click(int index) { DispatchMenu(HelpMenuTable(), *this, index); }

void frmAlign::Toolbar1_ButtonClick(const QString& key) {
  // A button runs its menu's click handler with the item's index, so it gets the same follow-up as
  // a menu click. The Help table is left out because none of its rows has a toolbar key.
  RunToolbarKey(*this, key,
                {MenuRoute<frmAlign>{&FileMenuTable(), &frmAlign::mnuFileSel_Click},
                 MenuRoute<frmAlign>{&ModeMenuTable(), &frmAlign::mnuModeSel_Click},
                 MenuRoute<frmAlign>{&ToolMenuTable(), &frmAlign::mnuToolSel_Click}});
  // A button flips itself when clicked; the modes decide.
  SetAlignMode(AlignMode);
  frame_->SetButtonDown(kAutoButton, ModVT::AutoAdjustOn);
}

// frame_ holds both the unsaved state and the warning text given in the constructor, so the
// decision about closing is left to it.
void frmAlign::closeEvent(QCloseEvent* e) { frame_->HandleClose(e); }

}  // namespace vt
