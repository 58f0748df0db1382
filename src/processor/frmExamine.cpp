/*
 * Builds the image processor's main window from three menu tables and a toolbar table, and puts
 * the chosen slot's image on show. A menu click runs its table row through DispatchMenu; a toolbar
 * click looks its key up in the File table, then the Tools table, and enters the same click
 * handlers. A choice in the combo box goes through Combo1_Click to DisplayImage, which loads the
 * slot's header and pixels into the shared ModVT state that the effects also use. The controls
 * have to be built before the toolbar, because the toolbar is a child of the central widget.
 */
#include "processor/frmExamine.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include "app/image_list.h"
#include "app/image_view.h"
#include "app/menu_table.h"
#include "app/picture_box.h"
#include "app/twips.h"
#include "app/settings_store.h"
#include "core/ModVT.h"
#include "core/startup.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "dialogs/frmAbout.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "app/toolbar_icons.h"

namespace vt {

// The first column is the button's index in ui_.ToolButtons, not a menu index: "hist" is button 7
// but runs Tools item 1. A key has to match a menu row's key exactly, since ToolbarDispatch does
// nothing for a key found in neither table. "deconv" is Plain although it stands for a toggle, so
// its pressed look is handled with setDown rather than setChecked.
const std::vector<ToolbarButtonInfo>& ExamineToolbarTable() {
  // What a key does is in the menu tables: each key names the item it runs.
  using K = ToolbarButtonInfo;
  static const std::vector<ToolbarButtonInfo> table = {
      {1, "", "", K::Placeholder},
      {2, "open", "Open File", K::Plain},
      {3, "save", "Save Image", K::Plain},
      {4, "close", "Close File", K::Plain},
      {5, "", "", K::Separator},
      {6, "info", "Image Information", K::Plain},
      {7, "hist", "Histogram", K::Plain},
      {8, "profile", "XY Profile", K::Plain},
      {9, "", "", K::Separator},
      {10, "raster", "Raster Intensity", K::TwoState},
      {11, "edge", "Edge Detection", K::TwoState},
      {12, "negative", "Negative Image", K::TwoState},
      {13, "pcolor", "Pseudo-Color", K::TwoState},
      {14, "deconv", "Deconvolution", K::Plain},
      {15, "", "", K::Separator},
      {16, "plus", "Increase Magnification", K::Plain},
      {17, "minus", "Reduce Magnification", K::Plain},
      {18, "", "", K::Separator},
      {19, "halfpi", "Rotate 90", K::TwoState},
      {20, "pi", "Rotate 180", K::TwoState},
      {21, "vert", "Flip Vertical", K::TwoState},
      {22, "hor", "Flip Horizontal", K::TwoState},
      {23, "", "", K::Separator},
      {24, "scale", "Luminance Scaling", K::Plain},
      {25, "filter", "Image Filters", K::Plain},
      {26, "mask", "Image Mask", K::Plain},
      {27, "", "", K::Separator},
      {28, "align", "Align Images", K::Plain},
      {29, "combine", "Combine Images", K::Plain},
      {30, "color", "Color Composite", K::Plain},
  };
  return table;
}

// A row's position is its item number, separators included: Align is row 4, Combine 5 and RGB
// Composite 6, the same numbers their handlers pass to SwitchWindow. Inserting or removing a row
// above them shifts the positions, so those arguments have to move too.
const MenuTable<frmExamine>& frmExamine::FileMenuTable() {
  using W = frmExamine;
  // The handlers capture nothing and receive the window as an argument, so one static table can
  // serve any instance of the window.
  static const MenuTable<frmExamine> table = {
      // caption, shortcut, checkable, handler, target, toolbar key, acts without images
      {"&Open File", "Ctrl+O", false, [](W& w) { w.OpenImageFile(); }, nullptr, "open", true},
      {"&Save Image", "Ctrl+S", false, [](W& w) { w.SaveImageAs(); }, nullptr, "save"},
      {"&Close File", "Shift+Del", false, [](W& w) { w.CloseImage(); }, nullptr, "close"},
      {"-"},
      {"&Align Images", "Ctrl+A", false, [](W& w) { w.SwitchWindow(0, 4); }, "frmAlign", "align",
       true},
      {"&Combine Images", "Ctrl+C", false, [](W& w) { w.SwitchWindow(0, 5); }, "frmCombine",
       "combine", true},
      {"&RGB Composite", "Ctrl+R", false, [](W& w) { w.SwitchWindow(0, 6); }, "frmColor", "color",
       true},
      {"-"},
      {"&Print Image", "Ctrl+P", false, [](W& w) { w.PrintImage(); }},
      {"-"},
      {"E&xit", nullptr, false, [](W& w) { w.ExitProgram(); }, nullptr, nullptr, true},
  };
  return table;
}

// Row positions matter here as in the File table. The numbers given to ToggleEffect (4 to 7, 13 to
// 16) and SwitchWindow (18 to 20) are the rows' own positions, and the toggle list behind
// MirrorActiveEffect uses them as well, with 8 for the deconvolution. A new row has to be matched
// in all of these places.
const MenuTable<frmExamine>& frmExamine::ToolMenuTable() {
  using W = frmExamine;
  static const MenuTable<frmExamine> table = {
      // caption, shortcut, checkable, handler, target, toolbar key, acts without images
      {"&Image Information", nullptr, false, [](W& w) { w.ShowImageInformation(); }, nullptr, "info"},
      {"&Histogram", nullptr, false, [](W& w) { w.ShowHistogram(); }, nullptr, "hist"},
      // only while a pixel is marked
      {"&XY Profile", nullptr, false, [](W& w) { w.ShowProfile(); }, nullptr, "profile"},
      {"-"},
      {"&Raster", nullptr, true, [](W& w) { w.ToggleEffect(4); }, nullptr, "raster"},
      {"&Edge Detection", nullptr, true, [](W& w) { w.ToggleEffect(5); }, nullptr, "edge"},
      {"&Negative Image", nullptr, true, [](W& w) { w.ToggleEffect(6); }, nullptr, "negative"},
      {"&Pseudo-Color", nullptr, true, [](W& w) { w.ToggleEffect(7); }, nullptr, "pcolor"},
      {"De-&Convolution", nullptr, true, [](W& w) { w.ToggleDeconvolution(); }, nullptr, "deconv"},
      {"-"},
      {"&Magnify Image", nullptr, false, [](W& w) { w.StepMagnification(+1); }, nullptr, "plus"},
      {"&De-Magnify Image", nullptr, false, [](W& w) { w.StepMagnification(-1); }, nullptr, "minus"},
      {"-"},
      {"Rotate &90", nullptr, true, [](W& w) { w.ToggleEffect(13); }, nullptr, "halfpi"},
      {"Rotate &180", nullptr, true, [](W& w) { w.ToggleEffect(14); }, nullptr, "pi"},
      {"Flip &Vertical", nullptr, true, [](W& w) { w.ToggleEffect(15); }, nullptr, "vert"},
      {"Flip Hori&zontal", nullptr, true, [](W& w) { w.ToggleEffect(16); }, nullptr, "hor"},
      {"-"},
      {"Luminance &Scaling", nullptr, false, [](W& w) { w.SwitchWindow(1, 18); }, "frmScale", "scale"},
      {"Image &Filters", nullptr, false, [](W& w) { w.SwitchWindow(1, 19); }, "frmFilter", "filter"},
      {"Image Mas&k", nullptr, false, [](W& w) { w.SwitchWindow(1, 20); }, "frmMask", "mask"},
      {"-"},
      {"&Preferences", "Ctrl+Z", false, [](W& w) { w.ShowPreferences(); }, nullptr, nullptr, true},
  };
  return table;
}

// These rows carry no toolbar key, and ToolbarDispatch does not search this table, so Help is
// reached from the menu alone.
const MenuTable<frmExamine>& frmExamine::HelpMenuTable() {
  using W = frmExamine;
  static const MenuTable<frmExamine> table = {
      {"&Vorell Tandry Help", nullptr, false,
       [](W&) { platform::Current().ShowHelp(DataFilePath("TANDRYIII.HLP"), 11); }},
      {"-"},
      // No window position is stored first: the box uses the values stored last.
      {"&About Vorell Tandry", nullptr, false,
       [](W& w) {
         // The box is a local object with this window as its parent; it is destroyed when the
         // handler returns, so no pointer to it may be kept.
         frmAbout about(&w);
         platform::Current().RunModal(about);
       }},
  };
  return table;
}

frmExamine::frmExamine(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmExamine");
  // Qt deletes the window once a close is accepted, and closeEvent accepts. The window therefore
  // has to be created with new, and pointers to it are stale after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("  Vorell Tandry Image Processor");
  // Fixed single border with a minimise button and no maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  BuildMenus();
  BuildControls();
  BuildToolbar();

  // The stored position is in twips, at 15 to the pixel: 1500 gives 100. mnuToolSel_Click stores
  // it with the inverse factor.
  move(static_cast<int>(ModVT::WindowLeft / 15), static_cast<int>(ModVT::WindowTop / 15));
  Magnification = 1;
  // The deconvolution dialog sets this flag when it is cancelled and its engine polls it, so a
  // value left from an earlier run must not carry over into this window.
  ModVT::DeconvCancel = false;
  ModVT::ResultPending = false;
  EffectActive = false;
  // Save, Close and Print need an image.
  EnableImageItems(false);
  setFixedSize(Px(9660), Px(8565));
  ui_.picMark->unsetCursor();
  ui_.picMark->SetAutoSize(true);
  ui_.picMark->SetBorder(false);
  ui_.Picture1->SetAutoSize(false);
  ui_.Picture1->SetBorder(false);
  // Images may already be open when the window is created; the current slot is then shown at once.
  // Otherwise the picture stays empty and Save, Close and Print remain disabled.
  if (ModVT::OpenImageCount > 0) {
    ui_.picMark->setCursor(Qt::CrossCursor);
    list_->Fill(ModVT::CurrentSlot);
    // DisplayImage does not set ShownSlot. Recording it here lets Combo1_Click recognise a
    // repeated choice of this slot and leave the view alone.
    ShownSlot = ModVT::CurrentSlot;
    ui_.Picture1->SetBackground(MenuColour());
    ui_.picMark->SetBackground(LightGrey());
    DisplayImage(ModVT::CurrentSlot);
    EnableImageItems(true);
  }
  // Ends the hourglass of start-up.
  platform::SetPointer(platform::Pointer::Default);
  // Comes after the list is filled and the slot is shown: from here on a choice in the combo box
  // passes the suppression test in Combo1_Click.
  list_->SetSuppressComboEvents(false);
}

frmExamine::~frmExamine() = default;

bool frmExamine::suppressComboEvents() const { return list_->SuppressComboEvents(); }

// The rows are picked by their table entries: a handler and no permission to act without images.
// That gives Save, Close and Print, and leaves Open, the three window items and Exit enabled.
// Tools items are not greyed here; mnuToolSel_Click turns them away when no image is open.
void frmExamine::EnableImageItems(bool on) {
  const MenuTable<frmExamine>& table = FileMenuTable();
  // One index runs over both the table and the actions, so ui_.mnuFileSel has to keep a place for
  // every row, separators included.
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].handler && !table[i].withoutImages) ui_.mnuFileSel[i]->setEnabled(on);
}

void frmExamine::BuildMenus() {
  ui_.mnuFile = menuBar()->addMenu("&File");
  ui_.mnuFile->setObjectName("mnuFileSel");
  ui_.mnuFileSel = BuildMenu(ui_.mnuFile, FileMenuTable(), this, [this](int i) { mnuFileSel_Click(i); });
  ui_.mnuTool = menuBar()->addMenu("&Tools");
  ui_.mnuTool->setObjectName("mnuToolSel");
  ui_.mnuToolSel = BuildMenu(ui_.mnuTool, ToolMenuTable(), this, [this](int i) { mnuToolSel_Click(i); });
  ui_.mnuHelp = menuBar()->addMenu("&Help");
  ui_.mnuHelp->setObjectName("mnuHelpSel");
  ui_.mnuHelpSel = BuildMenu(ui_.mnuHelp, HelpMenuTable(), this, [this](int i) { mnuHelpSel_Click(i); });
}

void frmExamine::BuildControls() {
  auto* central = new QWidget(this);
  // The layout's label widths were made for an 8-point sans font.
  QFont font = central->font();
  font.setPointSizeF(7.5);
  central->setFont(font);
  // Without tracking, Qt sends move events only while a button is held. The filter that clears the
  // read-outs needs plain moves too, hence the same setting on the frames.
  central->setMouseTracking(true);
  central->installEventFilter(this);
  setCentralWidget(central);

  auto makeFrame = [central, this](QRect r) {
    auto* f = new QFrame(central);
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    f->setGeometry(r);
    f->setMouseTracking(true);
    f->installEventFilter(this);
    return f;
  };
  auto makeLabel = [](QWidget* parent, const char* text, QRect r) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    // Lets moves over a label reach the frame beneath it, whose event filter clears the read-outs.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  auto makeBox = [](QWidget* parent, QRect r) {
    auto* t = new QLineEdit(parent);
    t->setGeometry(r);
    t->setReadOnly(true);
    t->setAlignment(Qt::AlignCenter);
    // The boxes only display values; refusing focus keeps a click on one from taking the keyboard
    // away from the picture, which has its own key handler.
    t->setFocusPolicy(Qt::NoFocus);
    return t;
  };

  ui_.frImage = makeFrame(Tw(75, 375, 9420, 540));
  ui_.frImage->setObjectName("frImage");
  ui_.Combo1 = new QComboBox(ui_.frImage);
  ui_.Combo1->setObjectName("Combo1");
  ui_.Combo1->setEditable(false);
  ui_.Combo1->setGeometry(Tw(240, 150, 2415, 315));
  list_ = new ImageList(ui_.Combo1, [this] { Combo1_Click(); });
  ui_.lblWidth = makeLabel(ui_.frImage, "Image Width", Tw(3330, 185, 975, 255));
  ui_.txbWidth = makeBox(ui_.frImage, Tw(4320, 165, 1220, 285));
  ui_.lblHeight = makeLabel(ui_.frImage, "Image Height", Tw(6300, 195, 975, 255));
  // Grown to the left where the font needs it: its box begins right after it.
  FitToText(ui_.lblHeight, ui_.lblHeight->geometry(), TextWidth(ui_.lblHeight, ui_.lblHeight->text()),
            true);
  ui_.txbHeight = makeBox(ui_.frImage, Tw(7320, 165, 1220, 285));

  ui_.frPixel = makeFrame(Tw(75, 900, 9420, 540));
  ui_.frPixel->setObjectName("frPixel");
  ui_.lblLum = makeLabel(ui_.frPixel, "Luminance", Tw(240, 195, 855, 255));
  ui_.txbLum = makeBox(ui_.frPixel, Tw(1440, 165, 1220, 285));
  ui_.lblXPos = makeLabel(ui_.frPixel, "X Position", Tw(3330, 195, 855, 255));
  ui_.txbXPos = makeBox(ui_.frPixel, Tw(4320, 165, 1220, 285));
  ui_.lblYPos = makeLabel(ui_.frPixel, "Y Position", Tw(6300, 195, 855, 255));
  ui_.txbYPos = makeBox(ui_.frPixel, Tw(7320, 165, 1220, 285));

  // The view receives a function that reads MarkActive, not a copy of it, so it sees the current
  // state each time it asks whether a pixel is marked.
  view_ = new ImageView(central, Tw(75, 1500, 9165, 6090), Tw(120, 7650, 7455, 210),
                        Tw(9225, 1440, 210, 5295), ViewSizing{}, [this] { return MarkActive; });
  view_->SetReadouts(ui_.txbLum, ui_.txbXPos, ui_.txbYPos);
  // These four are the view's own widgets under the window's names, so they are valid only after
  // view_ has been created.
  ui_.Picture1 = view_->Picture1();
  ui_.picMark = view_->picMark();
  ui_.hsbHor = view_->hsbHor();
  ui_.vsbVert = view_->vsbVert();
  ui_.Picture1->installEventFilter(this);
  connect(ui_.picMark, &PictureBox::mousePressed, this, &frmExamine::picMark_MouseDown);
  connect(ui_.picMark, &PictureBox::mouseMoved, this,
          [this](QPoint pos, Qt::MouseButtons) { picMark_MouseMove(pos); });
  connect(ui_.picMark, &PictureBox::keyPressed, this, &frmExamine::picMark_KeyDown);
}

void frmExamine::BuildToolbar() {
  ui_.Toolbar1 = new QToolBar(centralWidget());
  ui_.Toolbar1->setObjectName("Toolbar1");
  ui_.Toolbar1->setGeometry(Tw(0, 0, 9570, 420));
  ui_.Toolbar1->setIconSize(QSize(16, 16));
  ui_.Toolbar1->setMovable(false);
  ui_.Toolbar1->setStyleSheet("QToolBar { spacing: 0px; padding: 0px; } "
                          "QToolButton { padding: 1px; margin: 0px; }");
  // Index 0 and the separators' numbers stay null, so users of the list have to test for null. The
  // highest valid number is 30; a button numbered 31 or more needs a larger count here.
  ui_.ToolButtons.assign(31, nullptr);
  for (const ToolbarButtonInfo& b : ExamineToolbarTable()) {
    if (b.kind == ToolbarButtonInfo::Separator) {
      ui_.Toolbar1->addSeparator();
      continue;
    }
    auto* button = new QToolButton(ui_.Toolbar1);
    button->setAutoRaise(true);
    // ButtonByKey finds a button by this property, not by its object name.
    button->setProperty("key", QString(b.key));
    button->setObjectName(b.kind == ToolbarButtonInfo::Placeholder ? QString("placeholder")
                                                                     : QString("tb_%1").arg(b.key));
    if (b.kind == ToolbarButtonInfo::Placeholder) {
      button->setEnabled(false);
      button->setFixedSize(8, 22);
    } else {
      button->setToolTip(b.tooltip);
      button->setIcon(ToolbarIcon(b.key));
      button->setCheckable(b.kind == ToolbarButtonInfo::TwoState);
      button->setFixedSize(23, 23);
      QString key = b.key;
      connect(button, &QToolButton::clicked, this, [this, key] { ToolbarDispatch(key); });
    }
    ui_.Toolbar1->addWidget(button);
    ui_.ToolButtons[b.number] = button;
  }
}

// An empty key gives null even though the placeholder button carries one; without that test it
// would be returned as a match.
QToolButton* frmExamine::ButtonByKey(const QString& key) const {
  for (QToolButton* b : ui_.ToolButtons)
    if (b && b->property("key").toString() == key && !key.isEmpty()) return b;
  return nullptr;
}

// For "hist" the File search gives a negative index, so menu becomes 1 and the Tools search gives
// item 1. With no image open, "open", "align", "combine" and "color" still run, because their rows
// allow it.
void frmExamine::ToolbarDispatch(const QString& key) {
  int menu = 0;
  int item = IndexOfKey(FileMenuTable(), key);
  if (item < 0) {
    menu = 1;
    item = IndexOfKey(ToolMenuTable(), key);
  }
  if (item < 0) return;
  const bool acts = ActsWithoutImages(menu == 0 ? FileMenuTable() : ToolMenuTable(), item);
  if (ModVT::OpenImageCount > 0 || acts) {
    if (menu == 0)
      mnuFileSel_Click(item);
    else
      mnuToolSel_Click(item);
  } else if (QToolButton* b = ButtonByKey(key)) {
    // Without images a two-state button is released and nothing runs.
    if (b->isCheckable()) b->setChecked(false);
    // This button is not checkable, so the line above does not release it.
    if (key == "deconv") b->setDown(false);
  }
}

// A number outside 0 to kSlotCount - 1 leaves everything as it was. For a valid one, any effect,
// mark and magnification are dropped first, since they belong to the image being replaced. The
// header is read before the size boxes are filled and before SizeCheck, as both take their values
// from ModVT::ImageWidth and ImageHeight.
void frmExamine::DisplayImage(int n) {
  if (n < 0 || n >= kSlotCount) return;
  ClearCheck();
  ClearMark();
  Magnification = 1;
  platform::SetPointer(platform::Pointer::Hourglass);
  std::string f = SlotFilePath(n);
  ReadBitmapHeader(f);
  ReadWorkingPixels(f);
  ui_.txbWidth->setText(QString::number(static_cast<long long>(ModVT::ImageWidth)));
  ui_.txbHeight->setText(QString::number(static_cast<long long>(ModVT::ImageHeight)));
  ui_.picMark->ShowPicture(f, {ModVT::SlotNames[n]});
  SizeCheck();
  // The effects build their slot path from CurrentSlot, so it has to name the slot whose pixels
  // were just loaded.
  ModVT::CurrentSlot = static_cast<Integer>(n);
  ModVT::CurrentImageName = ModVT::SlotNames[n];
  ClearReadouts();
  platform::SetPointer(platform::Pointer::Default);
}

// Passes the unmagnified size of the image on show. After a quarter turn ModVT holds the turned
// size, so an 800 by 600 slot is passed as 600 by 800.
void frmExamine::SizeCheck() {
  view_->SizeCheck(static_cast<int>(ModVT::ImageWidth), static_cast<int>(ModVT::ImageHeight));
}

// The row in the list is used directly as the slot number. An index of -1 (nothing selected) is
// ignored, and so is the slot already shown, because reloading it would drop its effect, mark and
// magnification.
void frmExamine::Combo1_Click() {
  if (ModVT::OpenImageCount <= 0 || list_->SuppressComboEvents()) return;
  int i = ui_.Combo1->currentIndex();
  if (i < 0 || i == ShownSlot) return;
  ShownSlot = static_cast<Integer>(i);
  DisplayImage(ShownSlot);
}

void frmExamine::SelectComboIndex(int index) { list_->Select(index); }

void frmExamine::ClearCheck() {
  // Every toggle off: the model, and with it the check marks of Tools items
  // 4 to 8 and 13 to 16, their toolbar buttons and EffectActive. The effect
  // file is left for the next effect to replace.
  SetActiveEffect(ToolEffect::None);
}

void frmExamine::ClearReadouts() { view_->ClearReadouts(); }

void frmExamine::ClearMark() {
  // The cross stays drawn until the picture is redrawn or replaced.
  MarkActive = false;
  ClearReadouts();
}

void frmExamine::FileHandlerEnd() {
  list_->SetSuppressComboEvents(false);
  platform::SetPointer(platform::Pointer::Default);
}

// Beyond the common end of a File item, this loads the current slot again through DisplayImage, so
// an effect, a mark or a magnification on show is lost.
void frmExamine::RestoreShownSlot() {
  list_->SetSuppressComboEvents(false);
  platform::SetPointer(platform::Pointer::Default);
  if (ModVT::OpenImageCount > 0) DisplayImage(ModVT::CurrentSlot);
}

void frmExamine::mnuFileSel_Click(int index) {
  // Items with a routine of their own end it themselves; the others reach
  // the handler's common end here.
  if (!DispatchMenu(FileMenuTable(), *this, index)) FileHandlerEnd();
}

void frmExamine::mnuHelpSel_Click(int index) { DispatchMenu(HelpMenuTable(), *this, index); }

// The flag is set before the work, so a second call, such as from a repeated close event, neither
// writes the settings nor deletes the work files again.
void frmExamine::UnloadCleanup() {
  if (unloaded_) return;
  unloaded_ = true;
  WriteFolderSettings();
  DeleteWindowWorkFiles();
}

void frmExamine::closeEvent(QCloseEvent* e) {
  UnloadCleanup();
  e->accept();
}

bool frmExamine::eventFilter(QObject* watched, QEvent* event) {
  // A move over the window, the frames, or the viewport outside the picture
  // clears the read-outs unless a pixel is marked.
  if (event->type() == QEvent::MouseMove &&
      (watched == centralWidget() || watched == ui_.frImage || watched == ui_.frPixel ||
       watched == ui_.Picture1)) {
    view_->ClearReadoutsUnlessMarked();
  }
  // The event is only observed: returning the base class's answer lets the move go on to the
  // widget it was meant for.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vt
