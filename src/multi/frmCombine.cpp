#include "multi/frmCombine.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "app/image_list.h"
#include "app/picture_file.h"
#include "app/twips.h"
#include "app/window_registry.h"
#include "app/up_down.h"
#include "core/combine_slots.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/save_target.h"
#include "core/workfiles.h"
#include "enhance/ops/preview_fit.h"
#include "multi/multi_files.h"
#include "multi/multi_frame.h"
#include "multi/ops/combine_bytes.h"
#include "multi/ops/multiplier_check.h"
#include "multi/ops/multiplier_text.h"
#include "platform/platform.h"

namespace vt {

namespace {
// These two are the numbers of the "stack" and "preserve" rows in ToolbarTable. SetCombineMode
// addresses the buttons by them, so renumbering the rows means changing them here too.
constexpr int kStackButton = 10;
constexpr int kPreserveButton = 11;
const char* const kShownCaption = " Vorell Tandry Image Combiner: Displayed Image = ";
// In the order of Options(): Option_Click takes a number from 1 and reads the entry one below it,
// so Option3, "A&verage", gives entry 2, "average". Moving an entry would give a button another
// button's method.
const char* const kMethodKeys[] = {"add", "sub", "average", "darker", "lighter", "flat"};

// The label starts with scaled contents, but FitImageBox decides that afresh for each picture. The
// line width of 1 sets the frame that FitImageBox adds around the picture.
QLabel* MakeImageBox(QWidget* parent, const char* name, QRect place) {
  auto* box = new QLabel(parent);
  box->setObjectName(name);
  box->setFrameStyle(QFrame::Box | QFrame::Plain);
  box->setLineWidth(1);
  box->setScaledContents(true);
  box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  box->setGeometry(place);
  return box;
}

// The fitted box, from the header values just read, its top-left corner in
// place. A size given to an image box is its outer size, border included,
// as the 300 x 225 boxes are: a stretched picture fills what lies inside
// the border (never less than one pixel across, for a band one pixel high).
// A picture at its own size lies whole inside the border.
void FitImageBox(QLabel* box) {
  const PreviewFit fit =
      FitPreview(static_cast<int64_t>(ModVT::ImageWidth), static_cast<int64_t>(ModVT::ImageHeight),
                 ModVT::AspectRatio, kCombinerPreviewBox);
  box->setScaledContents(fit.stretch);
  const int frame = 2 * box->frameWidth();
  if (fit.stretch)
    box->resize(std::max(static_cast<int>(fit.width), frame + 1),
                std::max(static_cast<int>(fit.height), frame + 1));
  else
    box->resize(static_cast<int>(fit.width) + frame, static_cast<int>(fit.height) + frame);
}

// Above this many pixels a stretched box is given its picture already
// reduced to the box: the label would otherwise keep the whole picture as a
// screen pixmap of four bytes a pixel (4 GiB at 32767 x 32767) and scale it
// smoothly again at every paint of a new size.
constexpr int64_t kWholePixmapPixels = int64_t{4096} * 4096;

// A picture into an image box, reduced to the box first where it is large.
// False when the memory for the reduced picture or the screen pixmap ran
// short; the box then keeps what it showed.
bool PutInImageBox(QLabel* box, QImage picture) {
  if (box->hasScaledContents() &&
      int64_t{picture.width()} * picture.height() > kWholePixmapPixels) {
    // Nearest pixels, as the other preview boxes draw a reduced picture.
    picture = picture.scaled(box->contentsRect().size(), Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    if (picture.isNull()) return false;
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(picture));
  if (pixmap.isNull()) return false;
  box->setPixmap(pixmap);
  return true;
}

// The bitmap into an image box, for the image called imageName; the
// refusal to show when its picture cannot be made. Read afresh each time:
// the working files are rewritten under the same names within the same
// second (a Combine after an Undo, a slot file after a close).
std::optional<Failure> ShowInImageBox(QLabel* box, const std::string& path,
                                      const std::string& imageName) {
  Outcome<QImage> read = ReadPicture(path, {imageName, "show", "Nothing was changed."});
  if (!read) return read.failure();
  if (!PutInImageBox(box, read.take())) return NoMemoryFailure("show", imageName);
  return std::nullopt;
}
}  // namespace

const std::vector<ToolbarRow>& frmCombine::ToolbarTable() {
  using R = ToolbarRow;
  // Built once, at the first call, and shared from then on, so the returned reference stays valid.
  // The keys have to match the toolbar keys in the menu tables, since Toolbar1_ButtonClick finds
  // the item to run by its key.
  static const std::vector<ToolbarRow> rows = {
      {1, "", "", R::Separator},
      {2, "open", "Open File", R::Plain},
      {3, "close", "Close File", R::Plain},
      {4, "", "", R::Separator},
      {5, "", "", R::Separator},
      {6, "info", "Image Information", R::Plain},
      {7, "hist", "Histogram", R::Plain},
      {8, "", "", R::Separator},
      {9, "", "", R::Separator},
      {10, "stack", "Stack Mode", R::Group, true},
      {11, "preserve", "Preserve Mode", R::Group},
      {12, "", "", R::Separator},
      {13, "tandry", "Image Processor", R::Plain},
      {14, "align", "Image Aligner", R::Plain},
      {15, "color", "RGB Composite", R::Plain},
  };
  return rows;
}

// A toolbar key runs its item even with no image open unless the row says
// otherwise.
const MenuTable<frmCombine>& frmCombine::FileMenuTable() {
  using W = frmCombine;
  // A row's position is its item index, separators included: "&Close File" is row 1, which is why
  // the constructor enables and disables mnuFileSel[1]. A row inserted above it would shift that
  // index.
  static const MenuTable<frmCombine> table = {
      // caption, shortcut, checkable, handler, target, toolbar key, acts without images
      {"&Open File", "Ctrl+O", false, [](W& w) { w.OpenImageFile(); }, nullptr, "open", true},
      {"&Close File", "Shift+Del", false, [](W& w) { w.CloseFile(); }, nullptr, "close", false},
      {"-"},
      {"&Image Processor", "Ctrl+I", false, [](W& w) { w.frame_->SwitchTo("frmExamine"); },
       "frmExamine", "tandry", true},
      {"&Align Images", "Ctrl+A", false, [](W& w) { w.frame_->SwitchTo("frmAlign"); }, "frmAlign",
       "align", true},
      {"&RGB Composite", "Ctrl+R", false, [](W& w) { w.frame_->SwitchTo("frmColor"); }, "frmColor",
       "color", true},
      {"-"},
      {"E&xit", nullptr, false, [](W& w) { w.frame_->Exit(); }, nullptr, nullptr, true},
  };
  return table;
}

const MenuTable<frmCombine>& frmCombine::ToolMenuTable() {
  using W = frmCombine;
  static const MenuTable<frmCombine> table = {
      {"&Image Information", nullptr, false, [](W& w) { w.frame_->ShowTool(0); }, nullptr, "info",
       false},
      {"&Histogram", nullptr, false, [](W& w) { w.frame_->ShowTool(1); }, nullptr, "hist", false},
  };
  return table;
}

// Both rows act without images, so the mode can be set before anything is open. With CombineMode
// 0, a click on either item gives 1, and the next click on either gives 0 again.
const MenuTable<frmCombine>& frmCombine::ConfMenuTable() {
  using W = frmCombine;
  static const MenuTable<frmCombine> table = {
      // Either item toggles the mode, whichever was clicked.
      {"&Stacker", nullptr, true, [](W& w) { w.SetCombineMode(w.CombineMode == 0 ? 1 : 0); },
       nullptr, "stack", true},
      {"Combine and &Preserve", nullptr, true,
       [](W& w) { w.SetCombineMode(w.CombineMode == 0 ? 1 : 0); }, nullptr, "preserve", true},
  };
  return table;
}

const MenuTable<frmCombine>& frmCombine::HelpMenuTable() {
  using W = frmCombine;
  static const MenuTable<frmCombine> table = {
      {"&Vorell Tandry Help", nullptr, false, [](W& w) { w.frame_->ShowHelp(0); }},
      {"-"},
      {"&About Vorell Tandry", nullptr, false, [](W& w) { w.frame_->ShowHelp(2); }},
  };
  return table;
}

frmCombine::frmCombine(QWidget* parent, ImageRead read) : QMainWindow(parent) {
  QWidget* central = SetUpMultiWindow(this, "frmCombine", "  Vorell Tandry Image Combiner");
  frame_ = new MultiFrame(this, {"The combined image has not been saved and will be lost by exiting!",
                                 "UNSAVED FILES", false});
  ui_.mnuFileSel = AddMenu(this, &ui_.mnuFile, "&File", "mnuFileSel", FileMenuTable(),
                           [this](int i) { mnuFileSel_Click(i); });
  ui_.mnuToolSel = AddMenu(this, &ui_.mnuTool, "&Tools", "mnuToolSel", ToolMenuTable(),
                           [this](int i) { mnuToolSel_Click(i); });
  ui_.mnuConfSel = AddMenu(this, &ui_.mnuConf, "&Mode", "mnuConfSel", ConfMenuTable(),
                           [this](int i) { mnuConfSel_Click(i); });
  ui_.mnuHelpSel = AddMenu(this, &ui_.mnuHelp, "&Help", "mnuHelpSel", HelpMenuTable(),
                           [this](int i) { mnuHelpSel_Click(i); });
  ui_.Toolbar1 = frame_->BuildToolbar(central, ToolbarTable(),
                                      [this](const QString& key) { Toolbar1_ButtonClick(key); });
  ui_.ToolButtons = frame_->buttons();
  BuildControls(central);
  frame_->SetLockedItems(ui_.mnuFileSel, ui_.mnuToolSel, ui_.mnuConfSel);
  const std::vector<QRadioButton*> options = Options();
  for (int i = 0; i < 6; ++i)
    connect(options[static_cast<size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { Option_Click(i + 1); });
  connect(ui_.UpDown1, &UpDown::valueChanged, this, [this] { UpDown1_Change(); });
  connect(ui_.UpDown2, &UpDown::valueChanged, this, [this] { UpDown2_Change(); });
  connect(ui_.cmdCombine, &QPushButton::clicked, this, [this] { cmdCombine_Click(); });
  connect(ui_.cmdUndo, &QPushButton::clicked, this, [this] { cmdUndo_Click(); });
  connect(ui_.cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  ui_.Text1->installEventFilter(this);
  ui_.Text2->installEventFilter(this);
  std::vector<QWidget*> order = {ui_.Combo1, ui_.Combo2, ui_.Text1, ui_.Text2};
  order.insert(order.end(), options.begin(), options.end());
  order.insert(order.end(), {ui_.cmdCombine, ui_.cmdSave, ui_.cmdUndo});
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

  ui_.UpDown1->SetValue(20);
  ui_.UpDown2->SetValue(20);
  SetCombineMode(0);
  ui_.cmdSave->setEnabled(false);
  ui_.cmdUndo->setEnabled(false);
  ui_.mnuFileSel[1]->setEnabled(false);
  frame_->SetUnsavedResult(false);
  if (read == ImageRead::AtOnce && !TakeSlotImage(*this)) RefuseOpening(*this);
}

bool frmCombine::PrepareImage(const std::string& image) {
  if (!PrepareCurrentSlot(image, prepared_)) return false;
  if (!prepared_) return true;
  const int slot = ModVT::CurrentSlot;
  QImage picture = std::exchange(prepared_->picture, QImage());
  std::optional<Failure> refusal = PutPreview(1, slot, prepared_->file, picture);
  if (!refusal) refusal = PutPreview(2, slot, prepared_->file, std::move(picture));
  if (!refusal) return true;
  prepared_.reset();
  ShowFailure(*refusal);
  return false;
}

void frmCombine::AdoptImage() {
  const std::string originalFiles = ModVT::OriginalFilesText;
  const std::string currentName = ModVT::CurrentImageName;
  ModVT::OriginalFilesText.clear();
  if (ModVT::OpenImageCount <= 0) {
    ui_.cmdCombine->setEnabled(false);
    return;
  }
  list1_->Fill(ModVT::CurrentSlot);
  list2_->Fill(ModVT::CurrentSlot);
  const int slot = ModVT::CurrentSlot;
  if (prepared_) {
    // Both previews show the slot's picture already: its block becomes the
    // shared one, as the two choices below would leave it.
    Selected1 = Selected2 = static_cast<Integer>(slot);
    ModVT::CurrentImageName = ui_.Combo1->itemText(slot).toStdString();
    prepared_->file = SlotFilePath(slot);
    CommitStagedPixels(*prepared_);
    prepared_.reset();
  } else {
    // Not suppressed: with nothing loaded yet the two selections load both
    // previews (a damaged file is read again here, to be reported).
    Selected1 = 10;
    Selected2 = 10;
    list1_->Select(slot);
    if (Selected1 != 10) list2_->Select(slot);
  }
  if (Selected1 == 10 || Selected2 == 10) {
    // No memory for the current image: the window the user came from
    // stays, with what it had.
    ModVT::OriginalFilesText = originalFiles;
    ModVT::CurrentSlot = static_cast<Integer>(slot);
    ModVT::CurrentImageName = currentName;
    RefuseOpening(*this);
    return;
  }
  ui_.Label1->setText("Image #1: " + ui_.Combo1->itemText(slot));
  ui_.Label2->setText("Image #2: " + ui_.Combo2->itemText(slot));
  setWindowTitle(kShownCaption + ui_.Combo1->itemText(Selected1));
  ui_.mnuFileSel[1]->setEnabled(true);
  ui_.cmdSave->setEnabled(false);
  ui_.cmdUndo->setEnabled(false);
  SuppressComboEvents = false;
}

frmCombine::~frmCombine() = default;

void frmCombine::BuildControls(QWidget* central) {
  ui_.Image1 = MakeImageBox(central, "Image1", Tw(135, 705, 4500, 3375));
  ui_.Image2 = MakeImageBox(central, "Image2", Tw(4875, 705, 4500, 3375));
  ui_.Image3 = MakeImageBox(central, "Image3", Tw(4875, 4425, 4500, 3375));
  ui_.Label1 = MakeLabel(central, "Label1", "Image #1", Tw(1680, 450, 3180, 255));
  ui_.Label2 = MakeLabel(central, "Label2", "Image #2", Tw(6525, 450, 3000, 255));
  ui_.Label3 = MakeLabel(central, "Label3", "Combined Image", Tw(6525, 4185, 3000, 255));

  ui_.frArith = MakeFrame(central, "frArith", "", Tw(135, 4335, 4560, 3465));
  ui_.lblImage1 = MakeLabel(ui_.frArith, "lblImage1", "Image #1", Tw(165, 180, 1935, 240));
  ui_.Combo1 = MakeImageList(ui_.frArith, "Combo1", Tw(165, 420, 1935, 315));
  ui_.lblImage2 = MakeLabel(ui_.frArith, "lblImage2", "Image #2", Tw(2460, 180, 1935, 240));
  ui_.Combo2 = MakeImageList(ui_.frArith, "Combo2", Tw(2460, 420, 1935, 315));
  list1_ = new ImageList(ui_.Combo1, [this] { Combo1_Click(); });
  list2_ = new ImageList(ui_.Combo2, [this] { Combo2_Click(); });

  struct Multiplier {
    const char* labelName;
    const char* label;
    const char* boxName;
    const char* upDownName;
    int left;
    QLabel** lbl;
    QLineEdit** box;
    UpDown** upDown;
  } multipliers[] = {
      {"lblM1", "Multiplier #1", "Text1", "UpDown1", 165, &ui_.lblM1, &ui_.Text1, &ui_.UpDown1},
      {"lblM2", "Multiplier #2", "Text2", "UpDown2", 2460, &ui_.lblM2, &ui_.Text2, &ui_.UpDown2},
  };
  for (Multiplier& m : multipliers) {
    *m.lbl = MakeLabel(ui_.frArith, m.labelName, m.label, Tw(m.left, 840, 1935, 240));
    auto* box = new QLineEdit("1", ui_.frArith);
    box->setObjectName(m.boxName);
    box->setAlignment(Qt::AlignCenter);
    box->setGeometry(Tw(m.left, 1080, 1695, 315));
    *m.box = box;
    auto* ud = new UpDown(ui_.frArith);
    ud->setObjectName(m.upDownName);
    ud->setGeometry(Tw(m.left + 1695, 1080, 240, 315));
    ud->SetRange(1, 40);
    ud->SetValue(20);
    *m.upDown = ud;
  }

  ui_.frFunction = MakeFrame(ui_.frArith, "frFunction", " Combine Images Method ",
                             Tw(165, 1530, 4230, 1230));
  struct Option {
    const char* name;
    const char* caption;
    const char* key;
    QRadioButton** button;
  } options[] = {
      {"Option1", "&Add", "add", &ui_.Option1},
      {"Option2", "&Subtract #2", "sub", &ui_.Option2},
      {"Option3", "A&verage", "average", &ui_.Option3},
      {"Option4", "&Darker Pixel", "darker", &ui_.Option4},
      {"Option5", "&Lighter Pixel", "lighter", &ui_.Option5},
      {"Option6", "Flat Fiel&d #2", "flat", &ui_.Option6},
  };
  for (int i = 0; i < 6; ++i) {
    auto* b = new QRadioButton(options[i].caption, ui_.frFunction);
    b->setObjectName(options[i].name);
    b->setGeometry(Tw(120 + (i / 3) * 2055, 270 + (i % 3) * 300, 1935, 270));
    *options[i].button = b;
  }

  ui_.cmdCombine = MakeButton(ui_.frArith, "cmdCombine", "&Combine Images", Tw(165, 2880, 1935, 420));
  ui_.cmdCombine->setDefault(true);
  ui_.cmdSave = MakeButton(ui_.frArith, "cmdSave", "&Save", Tw(2460, 2880, 900, 420));
  ui_.cmdSave->setToolTip("Save to a file");
  ui_.cmdUndo = MakeButton(ui_.frArith, "cmdUndo", "&Undo", Tw(3495, 2880, 900, 420));
}

bool frmCombine::unsavedResult() const { return frame_->UnsavedResult(); }

void frmCombine::SetUnsavedResult(bool on) { frame_->SetUnsavedResult(on); }

bool frmCombine::LoadPreview(int which) {
  QComboBox* list = which == 1 ? ui_.Combo1 : ui_.Combo2;
  ImageList* imageList = which == 1 ? list1_ : list2_;
  Integer& selected = which == 1 ? Selected1 : Selected2;
  if (SuppressComboEvents || ModVT::OpenImageCount <= 0) return true;
  const int i = list->currentIndex();
  if (i < 0 || i >= kSlotCount || i == selected) return true;
  platform::PointerScope busy(platform::Pointer::Hourglass);
  QLabel* box = which == 1 ? ui_.Image1 : ui_.Image2;
  const QString name = list->itemText(i);
  Outcome<StagedSlot> staged = StageSlot(i);
  const std::optional<Failure> refusal =
      staged ? PutPreview(which, i, staged.value().file, std::exchange(staged.value().picture, QImage()))
             : staged.failure();
  if (refusal && ShortOfMemory(*refusal)) {
    // The list goes back to the image it showed; nothing else was touched.
    staged = Failure{};
    if (selected >= 0 && selected < ModVT::OpenImageCount) imageList->SetIndexQuietly(selected);
    ShowFailure(*refusal);
    return false;
  }
  selected = static_cast<Integer>(i);
  // Image #1 makes its slot current before the preview, image #2 after it:
  // the slot of the list used last is the current one either way.
  if (which == 1) {
    ModVT::CurrentSlot = selected;
    ModVT::CurrentImageName = name.toStdString();
  }
  const std::string f = SlotFilePath(selected);
  if (staged) {
    CommitStagedPixels(staged.value());
  } else {
    // A damaged slot file leaves the preview empty, and says so, rather
    // than showing the picture before under this slot's name.
    ReadBitmapHeader(f);
    std::vector<uint8_t>().swap(ModVT::PixelBytes);
    if (which == 1)
      ImageSize1();
    else
      ImageSize2();
    box->clear();
    ShowFailure(*refusal);
  }
  (which == 1 ? ui_.Label1 : ui_.Label2)->setText((which == 1 ? "Image #1: " : "Image #2: ") + name);
  setWindowTitle(kShownCaption + name);
  if (which == 2) {
    ModVT::CurrentSlot = selected;
    ModVT::CurrentImageName = name.toStdString();
  }
  return true;
}

std::optional<Failure> frmCombine::PutPreview(int which, int i, const std::string& file, QImage picture) {
  QLabel* box = which == 1 ? ui_.Image1 : ui_.Image2;
  // The box is fitted from the new image's sizes, but it keeps its old
  // size and picture until the new one is there.
  const QSize boxSize = box->size();
  const bool stretched = box->hasScaledContents();
  const BitmapHeader h = ReadBitmapHeaderOf(file);
  const Single w = ModVT::ImageWidth, hgt = ModVT::ImageHeight, ar = ModVT::AspectRatio;
  ModVT::ImageWidth = static_cast<Single>(h.width);
  ModVT::ImageHeight = static_cast<Single>(h.height);
  ModVT::AspectRatio = ModVT::ImageHeight > 0 ? ModVT::ImageWidth / ModVT::ImageHeight : 1.0f;
  FitImageBox(box);
  ModVT::ImageWidth = w;
  ModVT::ImageHeight = hgt;
  ModVT::AspectRatio = ar;
  if (PutInImageBox(box, std::move(picture))) return std::nullopt;
  box->setScaledContents(stretched);
  box->resize(boxSize);
  return NoMemoryFailure("show", ModVT::SlotNames[static_cast<size_t>(i)]);
}

void frmCombine::Combo1_Click() { LoadPreview(1); }
void frmCombine::Combo2_Click() { LoadPreview(2); }

void frmCombine::ImageSize1() { FitImageBox(ui_.Image1); }
void frmCombine::ImageSize2() { FitImageBox(ui_.Image2); }

// Takes 1 as Preserve and any other value as Stack, then sets both menu items and both buttons
// from the one field, so exactly one of each pair is marked. Calling it with the present mode just
// restores the marks.
void frmCombine::SetCombineMode(Integer mode) {
  CombineMode = mode == 1 ? 1 : 0;
  ui_.mnuConfSel[0]->setChecked(CombineMode == 0);
  ui_.mnuConfSel[1]->setChecked(CombineMode == 1);
  frame_->SetButtonDown(kStackButton, CombineMode == 0);
  frame_->SetButtonDown(kPreserveButton, CombineMode == 1);
}

void frmCombine::mnuFileSel_Click(int index) {
  DispatchMenu(FileMenuTable(), *this, index);
  // Cleared after every File item, so that a list choice made afterwards loads its preview.
  SuppressComboEvents = false;
}

void frmCombine::mnuToolSel_Click(int index) { DispatchMenu(ToolMenuTable(), *this, index); }

void frmCombine::mnuConfSel_Click(int index) {
  DispatchMenu(ConfMenuTable(), *this, index);
  // A checkable item flips itself when clicked; the mode decides.
  SetCombineMode(CombineMode);
}

void frmCombine::mnuHelpSel_Click(int index) { DispatchMenu(HelpMenuTable(), *this, index); }

void frmCombine::Toolbar1_ButtonClick(const QString& key) {
  RunToolbarKey(*this, key,
                {MenuRoute<frmCombine>{&FileMenuTable(), &frmCombine::mnuFileSel_Click},
                 MenuRoute<frmCombine>{&ToolMenuTable(), &frmCombine::mnuToolSel_Click},
                 MenuRoute<frmCombine>{&ConfMenuTable(), &frmCombine::mnuConfSel_Click}});
  // A click can change a button's pressed state by itself. Setting the present mode again brings
  // buttons and menu marks back in line with CombineMode, whichever key was run.
  SetCombineMode(CombineMode);
}

// The frame decides whether the window may close; its warning text was given in the constructor.
void frmCombine::closeEvent(QCloseEvent* e) { frame_->HandleClose(e); }

void frmCombine::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
    QMainWindow::keyPressEvent(e);
    return;
  }
  // A window has no default button of its own: Enter presses the command
  // button that has the focus, or else "&Combine Images".
  if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget()); b && isAncestorOf(b)) {
    // A disabled button with the focus swallows the key: Enter does not fall through to Combine in
    // that case.
    if (b->isEnabled()) b->click();
  } else if (ui_.cmdCombine->isEnabled()) {
    ui_.cmdCombine->click();
  }
  // Accepted even when nothing was pressed, so Enter goes no further up from this window.
  e->accept();
}

bool frmCombine::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == ui_.Text1 || watched == ui_.Text2) && MenuKeyOverTextBox(this, e)) return true;
  if (e->type() == QEvent::FocusIn && (watched == ui_.Text1 || watched == ui_.Text2)) {
    auto* box = static_cast<QLineEdit*>(watched);
    box->selectAll();
    // A click that gave the focus places the cursor after this event:
    // the whole text is selected again once it has.
    QTimer::singleShot(0, box, [box] {
      if (box->hasFocus()) box->selectAll();
    });
  }
  return QMainWindow::eventFilter(watched, e);
}

std::vector<QRadioButton*> frmCombine::Options() const {
  return {ui_.Option1, ui_.Option2, ui_.Option3, ui_.Option4, ui_.Option5, ui_.Option6};
}

// Only stores the key; nothing is computed until Combine, which turns MethodKey into a method.
// Index 5 stores "lighter", and numbers outside 1 to 6 leave the earlier choice standing.
void frmCombine::Option_Click(int index) {
  if (index < 1 || index > 6) return;
  SuppressComboEvents = false;
  MethodKey = kMethodKeys[index - 1];
}

// Replaces whatever was typed in the box. The link runs one way here: typing in the box does not
// move the up-down value.
void frmCombine::UpDown1_Change() {
  SuppressComboEvents = false;
  ui_.Text1->setText(QString::fromStdString(UpDownMultiplierText(ui_.UpDown1->value())));
}

void frmCombine::UpDown2_Change() {
  SuppressComboEvents = false;
  ui_.Text2->setText(QString::fromStdString(UpDownMultiplierText(ui_.UpDown2->value())));
}

// Switches between choosing (false) and a result on show (true). With a result up, the lists and
// methods are locked, so the previews and method on screen stay those it was made from. The
// multiplier boxes are not locked.
void frmCombine::ShowResultState(bool shown) {
  ui_.cmdSave->setEnabled(shown);
  ui_.cmdUndo->setEnabled(shown);
  ui_.cmdCombine->setEnabled(!shown);
  for (QRadioButton* b : Options()) b->setEnabled(!shown);
  ui_.Combo1->setEnabled(!shown);
  ui_.Combo2->setEnabled(!shown);
  frame_->SetUnsavedResult(shown);
}

// Besides comparing the sizes, it sets Selected1 and Selected2 from the lists and leaves image
// #2's header in ModVT. CombineIntoResultFile depends on both, so it must run after this.
bool frmCombine::Compatibility() {
  Selected1 = static_cast<Integer>(ui_.Combo1->currentIndex());
  ReadBitmapHeader(SlotFilePath(Selected1));
  // Copied because the second header read overwrites the same ModVT values; without the copies
  // image #2 would be compared with itself. Both sides must match: 640 by 480 and 640 by 479 give
  // false.
  const Single width1 = ModVT::ImageWidth;
  const Single height1 = ModVT::ImageHeight;
  Selected2 = static_cast<Integer>(ui_.Combo2->currentIndex());
  ReadBitmapHeader(SlotFilePath(Selected2));
  return width1 == ModVT::ImageWidth && height1 == ModVT::ImageHeight;
}

void frmCombine::cmdCombine_Click() {
  if (ModVT::OpenImageCount <= 0) return;
  // Both lists always choose an open slot; anything else combines nothing.
  const int n = std::min<int>(ModVT::OpenImageCount, kSlotCount);
  const int i1 = ui_.Combo1->currentIndex(), i2 = ui_.Combo2->currentIndex();
  if (i1 < 0 || i1 >= n || i2 < 0 || i2 >= n) return;

  if (!Compatibility()) {
    // Yes leaves for the aligner, which opens where the position was
    // stored last.
    frame_->OfferAligner();
    return;
  }

  const MultiplierCheck check =
      CheckMultipliers(ui_.Text1->text().toStdString(), ui_.Text2->text().toStdString());
  QLineEdit* failing = check.box == 2 ? ui_.Text2 : ui_.Text1;
  if (check.outcome == MultiplierCheck::Outcome::NotNumeric) {
    platform::Message(check.message, check.caption);
    failing->setFocus();
    return;
  }
  // Both absolute values are written back before the range is tested.
  ui_.Text1->setText(QString::fromStdString(SingleText(check.m1)));
  ui_.Text2->setText(QString::fromStdString(SingleText(check.m2)));
  if (!check.run()) {
    platform::Message(check.message, check.caption);
    failing->setText(QString::fromStdString(check.box == 2 ? check.text2 : check.text1));
    if (check.upDown) (check.box == 2 ? ui_.UpDown2 : ui_.UpDown1)->SetValue(*check.upDown);
    failing->setFocus();
    return;
  }
  const std::optional<CombineMethod> method = CombineMethodOfKey(MethodKey);
  if (!method) {
    platform::Message("One of the Methods must be selected first.", "METHOD ERROR");
    return;
  }

  {
    platform::PointerScope busy(platform::Pointer::Hourglass);
    if (!CombineIntoResultFile(*method, check.m1, check.m2)) return;
  }

  ModVT::AspectRatio = ModVT::ImageHeight > 0 ? ModVT::ImageWidth / ModVT::ImageHeight : 1.0f;
  const QSize resultBox = ui_.Image3->size();
  const bool resultStretched = ui_.Image3->hasScaledContents();
  FitImageBox(ui_.Image3);
  if (std::optional<Failure> refused = ShowInImageBox(
          ui_.Image3, ResultFilePath(), ModVT::SlotNames[static_cast<size_t>(Selected2)])) {
    if (ShortOfMemory(*refused)) {
      // A result the user cannot see is no result: it goes, and the pixel
      // block is the image last loaded again.
      ui_.Image3->setScaledContents(resultStretched);
      ui_.Image3->resize(resultBox);
      DeleteFile(ResultFilePath());
      std::vector<uint8_t>().swap(ModVT::PixelBytes);
      RereadCurrentSlot();
      ShowFailure(*refused);
      return;
    }
    ui_.Image3->clear();
    ShowFailure(*refused);
  }
  Source1Index = Selected1;
  Source2Index = Selected2;
  kept_ = {*method, check.m1, check.m2, ModVT::SlotNames[static_cast<size_t>(Selected1)],
           ModVT::SlotNames[static_cast<size_t>(Selected2)]};
  ShowResultState(true);
  platform::SetPointer(platform::Pointer::Default);
}

bool frmCombine::CombineIntoResultFile(CombineMethod method, Single m1, Single m2) {
  // N bytes of each block, row padding included: image #2's header values,
  // which equal image #1's.
  const std::optional<Failure> refused = CombineSlotBlocks(
      Selected1, Selected2, ModVT::PixelDataSize,
      [=](std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        return !CombineBytes(a, b, a, method, m1, m2);
      });
  if (!refused) return true;
  ShowFailure(*refused);
  return false;
}

void frmCombine::cmdUndo_Click() {
  ui_.Image3->clear();
  DeleteFile(ResultFilePath());
  ShowResultState(false);
  // ShowResultState(false) enables Combine regardless of the image count. This line takes that
  // back when no image is open, so it has to come after that call.
  ui_.cmdCombine->setEnabled(ModVT::OpenImageCount > 0);
  // Undoes the resizing by FitImageBox. The empty box again has the 4 to 3 shape of the 4500 by
  // 3375 it was built with.
  ui_.Image3->resize(300, 225);
  // The pixel block of the image last loaded by a list. Its header is read
  // again: a save that failed after a close (the file limit) has read the
  // combined image's header, which need not be this image's size.
  if (ModVT::CurrentSlot >= 0 && ModVT::CurrentSlot < ModVT::OpenImageCount) {
    const std::string f = SlotFilePath(ModVT::CurrentSlot);
    ReadBitmapHeader(f);
    LumVect(f);
  }
  platform::SetPointer(platform::Pointer::Default);
  SuppressComboEvents = false;
  // Works only after ShowResultState(false) has enabled the list, since a disabled widget cannot
  // take the focus.
  ui_.Combo1->setFocus();
}

}  // namespace vt
