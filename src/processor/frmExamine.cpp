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

#include "app/twips.h"
#include "app/picture_box.h"
#include "app/settings_store.h"
#include "core/ModVT.h"
#include "core/startup.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "dialogs/frmAbout.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/toolbar_icons.h"

namespace vt {

using namespace ModVT;

namespace {

struct MenuItem {
  const char* caption;
  const char* shortcut;
};

const MenuItem kFileItems[] = {
    {"&Open File", "Ctrl+O"}, {"&Save Image", "Ctrl+S"},     {"&Close File", "Shift+Del"},
    {"-", nullptr},           {"&Align Images", "Ctrl+A"},   {"&Combine Images", "Ctrl+C"},
    {"&RGB Composite", "Ctrl+R"}, {"-", nullptr},            {"&Print Image", "Ctrl+P"},
    {"-", nullptr},           {"E&xit", nullptr}};

const MenuItem kToolItems[] = {
    {"&Image Information", nullptr}, {"&Histogram", nullptr},        {"&XY Profile", nullptr},
    {"-", nullptr},                  {"&Raster", nullptr},           {"&Edge Detection", nullptr},
    {"&Negative Image", nullptr},    {"&Pseudo-Color", nullptr},     {"De-&Convolution", nullptr},
    {"-", nullptr},                  {"&Magnify Image", nullptr},    {"&De-Magnify Image", nullptr},
    {"-", nullptr},                  {"Rotate &90", nullptr},        {"Rotate &180", nullptr},
    {"Flip &Vertical", nullptr},     {"Flip Hori&zontal", nullptr},  {"-", nullptr},
    {"Luminance &Scaling", nullptr}, {"Image &Filters", nullptr},    {"Image Mas&k", nullptr},
    {"-", nullptr},                  {"&Preferences", "Ctrl+Z"}};

const MenuItem kHelpItems[] = {{"&Vorell Tandry Help", nullptr}, {"-", nullptr}, {"&About Vorell Tandry", nullptr}};

// What a toolbar key does: menu (0 File, 1 Tools), item, and whether it also
// acts with no image open.
struct KeyAction {
  const char* key;
  int menu;
  int item;
  bool withoutImages;
};
const KeyAction kKeyActions[] = {
    {"open", 0, 0, true},      {"save", 0, 1, false},    {"close", 0, 2, false},
    {"info", 1, 0, false},     {"hist", 1, 1, false},    {"profile", 1, 2, false},
    {"raster", 1, 4, false},   {"edge", 1, 5, false},    {"negative", 1, 6, false},
    {"pcolor", 1, 7, false},   {"deconv", 1, 8, false},  {"plus", 1, 10, false},
    {"minus", 1, 11, false},   {"halfpi", 1, 13, false}, {"pi", 1, 14, false},
    {"vert", 1, 15, false},    {"hor", 1, 16, false},    {"scale", 1, 18, false},
    {"filter", 1, 19, false},  {"mask", 1, 20, false},   {"align", 0, 4, true},
    {"combine", 0, 5, true},   {"color", 0, 6, true}};
}  // namespace

const std::vector<ToolbarButtonInfo>& ExamineToolbarTable() {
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

frmExamine::frmExamine(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmExamine");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("  Vorell Tandry Image Processor");
  // Fixed single border with a minimise button and no maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  BuildMenus();
  BuildControls();
  BuildToolbar();

  // 1. Placed at the stored window position.
  move(static_cast<int>(WindowLeft / 15), static_cast<int>(WindowTop / 15));
  // 2.
  Magnification = 1;
  DeconvCancel = false;
  ResultPending = false;
  EffectActive = false;
  // 3.
  mnuFileSel[1]->setEnabled(false);
  mnuFileSel[2]->setEnabled(false);
  mnuFileSel[8]->setEnabled(false);
  // 4. 9660 x 8565 twips.
  setFixedSize(Px(9660), Px(8565));
  // 5.
  picMark->unsetCursor();
  picMark->SetAutoSize(true);
  picMark->SetBorder(false);
  Picture1->SetAutoSize(false);
  Picture1->SetBorder(false);
  // 6.
  if (OpenImageCount > 0) {
    picMark->setCursor(Qt::CrossCursor);
    SuppressComboEvents = true;
    for (int i = 0; i < OpenImageCount && i < kSlotCount; ++i)
      Combo1->addItem(QString::fromStdString(SlotNames[i]));
    Combo1->setCurrentIndex(CurrentSlot);
    SuppressComboEvents = false;
    ShownSlot = CurrentSlot;
    Picture1->SetBackground(MenuColour());
    picMark->SetBackground(LightGrey());
    DisplayImage(CurrentSlot);
    mnuFileSel[1]->setEnabled(true);
    mnuFileSel[2]->setEnabled(true);
    mnuFileSel[8]->setEnabled(true);
  }
  // 7. Ends the hourglass of start-up.
  platform::SetPointer(platform::Pointer::Default);
  SuppressComboEvents = false;
}

frmExamine::~frmExamine() = default;

void frmExamine::BuildMenus() {
  auto build = [this](QMenu* menu, const MenuItem* items, int count, std::vector<QAction*>& out,
                      void (frmExamine::*handler)(int)) {
    for (int i = 0; i < count; ++i) {
      QAction* a;
      if (std::string(items[i].caption) == "-") {
        a = menu->addSeparator();
      } else {
        a = menu->addAction(items[i].caption);
        if (items[i].shortcut) a->setShortcut(QKeySequence(items[i].shortcut));
        connect(a, &QAction::triggered, this, [this, handler, i] { (this->*handler)(i); });
      }
      a->setObjectName(QString("%1_%2").arg(menu->objectName()).arg(i));
      out.push_back(a);
    }
  };
  mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFileSel");
  build(mnuFile, kFileItems, std::size(kFileItems), mnuFileSel, &frmExamine::mnuFileSel_Click);
  mnuTool = menuBar()->addMenu("&Tools");
  mnuTool->setObjectName("mnuToolSel");
  build(mnuTool, kToolItems, std::size(kToolItems), mnuToolSel, &frmExamine::mnuToolSel_Click);
  // The toggled tools carry check marks.
  for (int i : {4, 5, 6, 7, 8, 13, 14, 15, 16}) mnuToolSel[i]->setCheckable(true);
  mnuHelp = menuBar()->addMenu("&Help");
  mnuHelp->setObjectName("mnuHelpSel");
  build(mnuHelp, kHelpItems, std::size(kHelpItems), mnuHelpSel, &frmExamine::mnuHelpSel_Click);
}

void frmExamine::BuildControls() {
  auto* central = new QWidget(this);
  // The layout's label widths were made for an 8-point sans font.
  QFont font = central->font();
  font.setPointSizeF(7.5);
  central->setFont(font);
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
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  auto makeBox = [](QWidget* parent, QRect r) {
    auto* t = new QLineEdit(parent);
    t->setGeometry(r);
    t->setReadOnly(true);
    t->setAlignment(Qt::AlignCenter);
    t->setFocusPolicy(Qt::NoFocus);
    return t;
  };

  frImage = makeFrame(Tw(75, 375, 9420, 540));
  frImage->setObjectName("frImage");
  Combo1 = new QComboBox(frImage);
  Combo1->setObjectName("Combo1");
  Combo1->setEditable(false);
  Combo1->setGeometry(Tw(240, 150, 2415, 315));
  connect(Combo1, &QComboBox::activated, this, [this](int) { Combo1_Click(); });
  lblWidth = makeLabel(frImage, "Image Width", Tw(3330, 185, 975, 255));
  txbWidth = makeBox(frImage, Tw(4320, 165, 1220, 285));
  lblHeight = makeLabel(frImage, "Image Height", Tw(6300, 195, 975, 255));
  txbHeight = makeBox(frImage, Tw(7320, 165, 1220, 285));

  frPixel = makeFrame(Tw(75, 900, 9420, 540));
  frPixel->setObjectName("frPixel");
  lblLum = makeLabel(frPixel, "Luminance", Tw(240, 195, 855, 255));
  txbLum = makeBox(frPixel, Tw(1440, 165, 1220, 285));
  lblXPos = makeLabel(frPixel, "X Position", Tw(3330, 195, 855, 255));
  txbXPos = makeBox(frPixel, Tw(4320, 165, 1220, 285));
  lblYPos = makeLabel(frPixel, "Y Position", Tw(6300, 195, 855, 255));
  txbYPos = makeBox(frPixel, Tw(7320, 165, 1220, 285));

  Picture1 = new PictureBox(central);
  Picture1->setObjectName("Picture1");
  Picture1->setGeometry(Tw(75, 1500, 9165, 6090));
  Picture1->SetBackground(DarkGrey());
  Picture1->installEventFilter(this);
  picMark = new PictureBox(Picture1);
  picMark->setObjectName("picMark");
  picMark->move(0, 0);
  picMark->SetBackground(DarkGrey());
  picMark->SetAutoSize(true);
  picMark->setFocusPolicy(Qt::ClickFocus);
  connect(picMark, &PictureBox::mousePressed, this, &frmExamine::picMark_MouseDown);
  connect(picMark, &PictureBox::mouseMoved, this,
          [this](QPoint pos, Qt::MouseButtons) { picMark_MouseMove(pos); });
  connect(picMark, &PictureBox::keyPressed, this, &frmExamine::picMark_KeyDown);

  hsbHor = new QScrollBar(Qt::Horizontal, central);
  hsbHor->setObjectName("hsbHor");
  hsbHor->setGeometry(Tw(120, 7650, 7455, 210));
  hsbHor->hide();
  vsbVert = new QScrollBar(Qt::Vertical, central);
  vsbVert->setObjectName("vsbVert");
  vsbVert->setGeometry(Tw(9225, 1440, 210, 5295));
  vsbVert->hide();
  for (QScrollBar* s : {hsbHor, vsbVert}) {
    s->setMinimum(0);
    s->setSingleStep(1);
  }
  connect(hsbHor, &QScrollBar::valueChanged, this, [this](int v) {
    picMark->move(-v, picMark->y());
    if (!MarkActive) ClearReadouts();
  });
  connect(vsbVert, &QScrollBar::valueChanged, this, [this](int v) {
    picMark->move(picMark->x(), -v);
    if (!MarkActive) ClearReadouts();
  });
}

void frmExamine::BuildToolbar() {
  Toolbar1 = new QToolBar(centralWidget());
  Toolbar1->setObjectName("Toolbar1");
  Toolbar1->setGeometry(Tw(0, 0, 9570, 420));
  Toolbar1->setIconSize(QSize(16, 16));
  Toolbar1->setMovable(false);
  Toolbar1->setStyleSheet("QToolBar { spacing: 0px; padding: 0px; } "
                          "QToolButton { padding: 1px; margin: 0px; }");
  ToolButtons.assign(31, nullptr);
  for (const ToolbarButtonInfo& b : ExamineToolbarTable()) {
    if (b.kind == ToolbarButtonInfo::Separator) {
      Toolbar1->addSeparator();
      continue;
    }
    auto* button = new QToolButton(Toolbar1);
    button->setAutoRaise(true);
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
    Toolbar1->addWidget(button);
    ToolButtons[b.number] = button;
  }
}

QToolButton* frmExamine::ButtonByKey(const QString& key) const {
  for (QToolButton* b : ToolButtons)
    if (b && b->property("key").toString() == key && !key.isEmpty()) return b;
  return nullptr;
}

void frmExamine::ToolbarDispatch(const QString& key) {
  for (const KeyAction& k : kKeyActions) {
    if (key != k.key) continue;
    if (OpenImageCount > 0 || k.withoutImages) {
      if (k.menu == 0)
        mnuFileSel_Click(k.item);
      else
        mnuToolSel_Click(k.item);
    } else if (QToolButton* b = ButtonByKey(key)) {
      // Without images a two-state button is released and nothing runs.
      if (b->isCheckable()) b->setChecked(false);
      if (key == "deconv") b->setDown(false);
    }
    return;
  }
}

void frmExamine::DisplayImage(int n) {
  if (n < 0 || n >= kSlotCount) return;
  // 1.
  ClearCheck();
  ClearMark();
  Magnification = 1;
  // 2.
  platform::SetPointer(platform::Pointer::Hourglass);
  // 3.
  std::string f = SlotFilePath(n);
  ReadBitmapHeader(f);
  // 4.
  ReadWorkingPixels(f);
  // 5.
  txbWidth->setText(QString::number(static_cast<long long>(ImageWidth)));
  txbHeight->setText(QString::number(static_cast<long long>(ImageHeight)));
  // 6.
  picMark->LoadPicture(QString::fromStdString(f));
  // 7.
  SizeCheck();
  // 8.
  CurrentSlot = static_cast<Integer>(n);
  CurrentImageName = SlotNames[n];
  // 9.
  ClearReadouts();
  platform::SetPointer(platform::Pointer::Default);
}

void frmExamine::SizeCheck() {
  const int W = static_cast<int>(ImageWidth), H = static_cast<int>(ImageHeight);
  // 1.
  Picture1->resize(611, 406);
  // 2. y counts upwards: row 0 at the bottom as in the pixel block. The
  // scale puts whole user coordinates on pixel centres, so column x and row
  // y (from the bottom) are the pixel drawn there, the last column and the
  // bottom row included.
  picMark->SetScale(-0.5, H - 0.5, W - 0.5, -0.5);
  // 3.
  picMark->move(0, 0);
  vsbVert->setValue(0);
  hsbHor->setValue(0);
  // 4.
  if (picMark->width() > Picture1->width()) {
    hsbHor->setMaximum(picMark->width() - Picture1->width());
    hsbHor->setPageStep(static_cast<int>(RoundHalfEven(Picture1->width() / 2.0)));
    hsbHor->setGeometry(Picture1->x(), Picture1->y() + Picture1->height() + 4, Picture1->width(),
                        hsbHor->height());
    hsbHor->show();
  } else {
    hsbHor->hide();
  }
  // 5.
  if (picMark->height() > Picture1->height()) {
    vsbVert->setMaximum(picMark->height() - Picture1->height());
    vsbVert->setPageStep(static_cast<int>(RoundHalfEven(Picture1->height() / 2.0)));
    vsbVert->setGeometry(Picture1->x() + Picture1->width() + 4, Picture1->y(), vsbVert->width(),
                         Picture1->height());
    vsbVert->show();
  } else {
    vsbVert->hide();
  }
  // 6. The size still includes a border kept from the image shown before.
  picMark->SetBorder(picMark->width() < 609 && picMark->height() < 404);
  // 7. With picMark's size read again, border included.
  Picture1->SetBorder(picMark->width() >= 609 && picMark->height() >= 404);
}

void frmExamine::Combo1_Click() {
  if (OpenImageCount <= 0 || SuppressComboEvents) return;
  int i = Combo1->currentIndex();
  if (i < 0 || i == ShownSlot) return;
  ShownSlot = static_cast<Integer>(i);
  DisplayImage(ShownSlot);
}

void frmExamine::SelectComboIndex(int index) {
  Combo1->setCurrentIndex(index);
  Combo1_Click();
}

void frmExamine::ClearCheck() {
  // Every toggle off: the model, and with it the check marks of Tools items
  // 4 to 8 and 13 to 16, their toolbar buttons and EffectActive. The effect
  // file is left for the next effect to replace.
  SetActiveEffect(ToolEffect::None);
}

void frmExamine::ClearReadouts() {
  txbLum->clear();
  txbXPos->clear();
  txbYPos->clear();
}

void frmExamine::ClearMark() {
  // The cross stays drawn until the picture is redrawn or replaced.
  MarkActive = false;
  ClearReadouts();
}

void frmExamine::FileHandlerEnd() {
  SuppressComboEvents = false;
  platform::SetPointer(platform::Pointer::Default);
}

void frmExamine::RestoreShownSlot() {
  SuppressComboEvents = false;
  platform::SetPointer(platform::Pointer::Default);
  if (OpenImageCount > 0) DisplayImage(CurrentSlot);
}

void frmExamine::mnuFileSel_Click(int index) {
  switch (index) {
    case 0:
      OpenImageFile();
      return;
    case 1:
      SaveImageAs();
      return;
    case 2:
      CloseImage();
      return;
    case 4:
    case 5:
    case 6:
      SwitchWindow(0, index);
      return;
    case 8:
      PrintImage();
      return;
    case 10:
      ExitProgram();
      return;
    default:
      break;
  }
  FileHandlerEnd();
}

void frmExamine::mnuHelpSel_Click(int index) {
  if (index == 0) {
    platform::Current().ShowHelp(DataFilePath("TANDRYIII.HLP"), 11);
  } else if (index == 2) {
    frmAbout about(this);
    platform::Current().RunModal(about);
  }
}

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
      (watched == centralWidget() || watched == frImage || watched == frPixel || watched == Picture1)) {
    if (!MarkActive) ClearReadouts();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vt
