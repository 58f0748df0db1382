#include "enhance/preview_cycle.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <new>

#include "app/busy_scope.h"
#include "app/picture_box.h"
#include "app/settings_store.h"
#include "app/toolbar_icons.h"
#include "app/twips.h"
#include "app/window_registry.h"
#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/fits_save.h"
#include "core/save_target.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "dialogs/FTS_Hist.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmInfo.h"
#include "enhance/ops/preview_fit.h"
#include "formats/file_io.h"
#include "pixels/fresh_buffer.h"
#include "platform/platform.h"

namespace vt {

namespace {
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

Failure NotReadable(const std::string& path) {
  return {"The working image " + TitleOf(path) + " cannot be read whole.", "FILE OPEN ERROR"};
}
}  // namespace

void PanelSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p, drawing, palette().color(QPalette::WindowText));
}

PreviewCycle::PreviewCycle(QMainWindow* window, CycleControls& controls, const CycleDesign& design)
    : QObject(window), window_(window), ui_(controls), design_(design) {
  Build();
  window_->installEventFilter(this);
}

void PreviewCycle::Build() {
  window_->setObjectName(design_.objectName);
  window_->setAttribute(Qt::WA_DeleteOnClose);
  // Fixed single border, no maximise button.
  window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
  surface_ = new PanelSurface(window_);
  UseLayoutFont(surface_);
  window_->setCentralWidget(surface_);

  auto label = [this](const char* name, const char* text, int left, int top, bool centred) {
    auto* l = new QLabel(text, surface_);
    l->setObjectName(name);
    const int w = TextWidth(l, text);
    QRect r(Px(left), Px(top), w, l->sizeHint().height());
    if (centred) r.moveLeft(Px(left));
    l->setGeometry(r);
    return l;
  };
  auto box = [this](const char* name, QRect r) {
    auto* b = new PictureBox(surface_);
    b->setObjectName(name);
    b->setGeometry(r);
    return b;
  };

  ui_.Image1 = box("Image1", Tw(120, 555, 4800, 3600));
  ui_.Image1->SetBorder(true);
  ui_.Image1->SetStretch(true);
  ui_.picHist = box("picHist", Tw(120, 4500, 3855, 2445));
  ui_.picHist->SetBackground(DarkGrey());
  ui_.picHist->SetBorder(design_.histBorder);
  ui_.lblHist = label(design_.histLabelName, "HISTOGRAM", 840, 4275, true);
  if (design_.histLabelWidth > 0) {
    ui_.lblHist->setGeometry(Px(840), Px(4275), Px(design_.histLabelWidth), ui_.lblHist->height());
    ui_.lblHist->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  }
  if (design_.transferPlot) {
    ui_.picStretch = box("picStretch", Tw(6120, 4500, 2400, 2400));
    ui_.picStretch->SetBackground(DarkGrey());
    ui_.Label3 = label("Label3", design_.plotCaption, design_.plotCaptionLeft, 4275, false);
    ui_.lblOrig = label("lblOrig", "INITIAL", 6960, 7020, false);
  }
  ui_.picCBar = box("picCBar", Tw(120, 7275, 3840, design_.colourBarHeight));
  QImage ramp(256, 13, QImage::Format_Grayscale8);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 256; ++x) ramp.scanLine(y)[x] = static_cast<uchar>(x);
  ui_.picCBar->SetPicture(ramp);
  ui_.picCBar->SetBackground(window_->palette().color(QPalette::Window));
  ui_.lblBright = label("lblBright", "GRAY  LEVEL", 1560, 7020, false);

  ui_.Frame1 = new QGroupBox(design_.frameCaption, surface_);
  ui_.Frame1->setObjectName("Frame1");
  ui_.Frame1->setGeometry(Tw(design_.frameLeft, 480, design_.frameWidth, design_.frameHeight));
  ui_.Frame2 = new QGroupBox(ui_.Frame1);
  ui_.Frame2->setObjectName("Frame2");
  const int f2top = design_.frameHeight - 1620;
  const ButtonPlaces places = design_.buttons ? *design_.buttons
                                              : ButtonPlaces{{120, f2top, 3975, 1500},
                                                             {120, 240, 1815, 555},
                                                             {2040, 240, 1815, 555},
                                                             {120, 840, 1815, 555},
                                                             {2040, 840, 1815, 555}};
  auto place = [](const int (&r)[4]) { return Tw(r[0], r[1], r[2], r[3]); };
  ui_.Frame2->setGeometry(place(places.frame2));
  auto button = [this, &place](const char* name, const char* text, const int (&r)[4]) {
    auto* b = new QPushButton(text, ui_.Frame2);
    b->setObjectName(name);
    b->setGeometry(place(r));
    // A focused button takes Enter itself.
    b->setAutoDefault(true);
    return b;
  };
  ui_.cmdApply = button("cmdApply", design_.applyCaption, places.apply);
  QFont bold = ui_.cmdApply->font();
  bold.setBold(true);
  bold.setPointSizeF(9.75);
  ui_.cmdApply->setFont(bold);
  ui_.cmdCancel = button("cmdCancel", "&Undo", places.cancel);
  ui_.cmdCancel->setToolTip("Return to Original Image");
  ui_.cmdRedo = button("cmdRedo", "&Redo", places.redo);
  ui_.cmdRedo->setToolTip(design_.redoTooltip);
  ui_.cmdSave = button("cmdSave", design_.saveCaption, places.save);
  ui_.cmdSave->setToolTip("Save as Working Image");
  EnterState(PreviewState::Idle);
}

PreviewState PreviewCycle::state() const {
  if (ModVT::ResultPending) return PreviewState::Applied;
  return ui_.cmdRedo->isEnabled() ? PreviewState::Undone : PreviewState::Idle;
}

void PreviewCycle::SetCaption() {
  const int slot = ModVT::CurrentSlot;
  const std::string name = slot >= 0 && slot < kSlotCount ? ModVT::SlotNames[slot] : std::string();
  window_->setWindowTitle(QString(design_.captionPrefix) + QString::fromStdString(name));
}

void PreviewCycle::SetScales() {
  ui_.picHist->SetScale(-1, 162, 257, -1);
  if (ui_.picStretch) ui_.picStretch->SetScale(0, 255, 255, 0);
}

void PreviewCycle::FitAndShowSlot() {
  const PreviewFit fit = FitPreview(static_cast<int64_t>(ModVT::ImageWidth),
                                    static_cast<int64_t>(ModVT::ImageHeight), ModVT::AspectRatio);
  ui_.Image1->SetStretch(fit.stretch);
  if (fit.stretch) {
    ui_.Image1->SetAutoSize(false);
    ui_.Image1->resize(static_cast<int>(fit.width), static_cast<int>(fit.height));
  } else {
    // A small image is shown 1:1: the box takes the picture's size.
    ui_.Image1->SetAutoSize(true);
  }
  ui_.Image1->ShowPicture(SlotFilePath(ModVT::CurrentSlot));
}

std::optional<Failure> PreviewCycle::LumVect(const std::string& path) {
  const int64_t size = ModVT::PixelDataSize, offset = ModVT::PixelDataOffset;
  if (size < 0 || FileLength(path) < offset + size) return NotReadable(path);
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return Failure{"There is not enough memory to read " + TitleOf(path) + ".", "MEMORY ERROR"};
  }
  if (ReadAt(path, offset, bytes.data(), size) != size) return NotReadable(path);
  ModVT::PixelBytes.swap(bytes);
  CountGreyLevels(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                  static_cast<int64_t>(ModVT::ImageWidth), static_cast<int64_t>(ModVT::ImageHeight),
                  ModVT::RowStride, ModVT::LumHistogram);
  return std::nullopt;
}

void PreviewCycle::Histogram() {
  PxPerDecade = UpdateHistogramScale();
  const PanelDrawing bars = HistogramBars(ModVT::LogHistogram, ModVT::HistDecades, PxPerDecade);
  for (const PanelLine& l : bars.lines)
    ui_.picHist->AddLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2),
                         QColor(l.colour.r, l.colour.g, l.colour.b));
  Graphscales();
}

void PreviewCycle::Graphscales() {
  PanelDrawing& d = surface_->drawing;
  d.Clear();
  const QRect g = ui_.picHist->geometry();
  const PanelBox box{g.left(), g.top(), g.width(), g.height()};
  AddDecadeTicks(d, box, ModVT::HistDecades, PxPerDecade,
                 QLocale::system().groupSeparator().toStdString());
  const int yc = box.top + box.height, xl = box.left + 1;
  AddGreyLevelTicks(d, xl, yc);
  AddPlainGreyLabels(d, xl, yc + 5);
  if (ui_.picStretch) {
    const QRect s = ui_.picStretch->geometry();
    AddStretchAxes(d, s.left(), s.top(), s.height());
  }
  surface_->update();
}

void PreviewCycle::KeepSlotHistogram() {
  const QString hist1 = QString::fromStdString(HistogramFilePath(1));
  // Without the picture the bars stay drawn; Undo then has no background
  // to bring back, which leaves the panel empty but the window usable.
  if (ui_.picHist->SaveInner(hist1)) ui_.picHist->LoadPicture(hist1);
  OrigPxPerDecade = PxPerDecade;
  OrigDecades = static_cast<Integer>(RoundHalfEven(ModVT::HistDecades));
}

void PreviewCycle::ResetLimitMarkers(int height) {
  ui_.picCBar->ClearOverlay();
  for (int v : {0, 255}) ui_.picCBar->AddLine(QPointF(v, 0), QPointF(v, height), kRed);
}

void PreviewCycle::Markers(int high, int low) {
  for (int v : {high, low}) {
    ui_.picCBar->AddLine(QPointF(v, 0), QPointF(v, 13), kRed);
    ui_.picHist->AddLine(QPointF(v, 0), QPointF(v, 13), kRed);
  }
}

void PreviewCycle::DrawPlot(const PlotPath& path) {
  if (!ui_.picStretch) return;
  ui_.picStretch->ClearOverlay();
  if (path.points.empty()) return;
  if (path.markStart) ui_.picStretch->AddPoint(QPointF(path.points[0].x, path.points[0].y), kWhite);
  for (size_t i = 1; i < path.points.size(); ++i)
    ui_.picStretch->AddLine(QPointF(path.points[i - 1].x, path.points[i - 1].y),
                            QPointF(path.points[i].x, path.points[i].y), kWhite);
}

void PreviewCycle::ReadSlot() {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  ReadBitmapHeader(slot);
  ModVT::PixelBytes.assign(static_cast<size_t>(std::max<int64_t>(ModVT::PixelDataSize, 0)), 0);
  if (auto f = LumVect(slot)) ShowFailure(*f);
}

std::optional<PreviewCycle::SlotFile> PreviewCycle::ReadSlotFile(bool readHeader) {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  if (readHeader) ReadBitmapHeader(slot);
  const int64_t offset = ModVT::PixelDataOffset, size = ModVT::PixelDataSize;
  // The result starts from the slot's file itself, header and block, so it
  // is never made from an earlier result or from a block read short.
  SlotFile file;
  if (size < 0 || offset < 0 || FileLength(slot) < offset + size) {
    ShowFailure(NotReadable(slot));
    return std::nullopt;
  }
  try {
    file.header.resize(static_cast<size_t>(offset));
    ResizeFresh(file.block, static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    ShowFailure({"There is not enough memory for the result.", "MEMORY ERROR"});
    return std::nullopt;
  }
  if (ReadAt(slot, 0, file.header.data(), offset) != offset ||
      ReadAt(slot, offset, file.block.data(), size) != size) {
    ShowFailure(NotReadable(slot));
    return std::nullopt;
  }
  return file;
}

bool PreviewCycle::Apply(const LevelTable& table, bool readHeader) {
  std::optional<SlotFile> file = ReadSlotFile(readHeader);
  if (!file) return false;
  MapLevels(file->block.data(), file->block.data(), file->block.size(), table);
  return ShowApplied(file->header, file->block);
}

bool PreviewCycle::ShowApplied(const std::vector<uint8_t>& header, std::vector<uint8_t>& block) {
  const int64_t offset = ModVT::PixelDataOffset, size = ModVT::PixelDataSize;
  if (static_cast<int64_t>(header.size()) != offset || static_cast<int64_t>(block.size()) != size) return false;
  const std::string error =
      WriteFileReplacing(ResultFilePath(), {{header.data(), header.size()}, {block.data(), block.size()}});
  if (!error.empty()) {
    ShowFailure({error, "DATA SAVE ERROR"});
    return false;
  }
  ModVT::PixelBytes.swap(block);

  ClearHistogramArrays();
  CountGreyLevels(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                  static_cast<int64_t>(ModVT::ImageWidth), static_cast<int64_t>(ModVT::ImageHeight),
                  ModVT::RowStride, ModVT::LumHistogram);
  ui_.picHist->ClearPicture();
  Histogram();
  ui_.picHist->SaveInner(QString::fromStdString(HistogramFilePath(2)));
  Graphscales();
  ResultDecades = static_cast<Integer>(RoundHalfEven(ModVT::HistDecades));
  ResultPxPerDecade = PxPerDecade;
  ui_.Image1->ShowPicture(ResultFilePath());
  EnterState(PreviewState::Applied);
  return true;
}

void PreviewCycle::EnterState(PreviewState s) {
  const bool applied = s == PreviewState::Applied;
  for (int i : {0, 1})
    if (static_cast<size_t>(i) < ui_.mnuOptSel.size()) ui_.mnuOptSel[i]->setEnabled(!applied);
  for (int i : {4, 5, 6})
    if (static_cast<size_t>(i) < ui_.mnuFileSel.size()) ui_.mnuFileSel[i]->setEnabled(!applied);
  for (QWidget* w : operation_) w->setEnabled(!applied);
  ui_.cmdApply->setEnabled(!applied);
  ui_.cmdCancel->setEnabled(applied);
  ui_.cmdSave->setEnabled(applied);
  ui_.cmdRedo->setEnabled(s == PreviewState::Undone);
  ModVT::ResultPending = applied;
}

void PreviewCycle::UndoShowSlot() {
  ModVT::ResultPending = false;
  PxPerDecade = OrigPxPerDecade;
  ModVT::HistDecades = OrigDecades;
  EnterState(PreviewState::Undone);
}

bool PreviewCycle::RedoShowResult() {
  // The result comes back from the file as it is now, not from memory.
  if (auto f = LumVect(ResultFilePath())) {
    ShowFailure(*f);
    return false;
  }
  PxPerDecade = ResultPxPerDecade;
  ModVT::HistDecades = ResultDecades;
  EnterState(PreviewState::Applied);
  ui_.picHist->ClearOverlay();
  ui_.picHist->LoadPicture(QString::fromStdString(HistogramFilePath(2)));
  ui_.Image1->ShowPicture(ResultFilePath());
  return true;
}

void PreviewCycle::DisableRedo() { ui_.cmdRedo->setEnabled(false); }

bool PreviewCycle::CommitSaved(bool sixteenBit, bool clearDrawings) {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  const std::string hist1 = HistogramFilePath(1), hist2 = HistogramFilePath(2);
  // One atomic rename, only when the result is there: a failed one leaves
  // the slot's image, the pending result and the panel as they were.
  if (!FileExists(ResultFilePath()) || !ReplaceFile(ResultFilePath(), slot)) {
    ReportSaveError("The image was saved, but the result (" + ResultFilePath() +
                    ") could not replace the slot's working copy " + slot + ".");
    return false;
  }
  if (clearDrawings) {
    ui_.picCBar->ClearOverlay();
    ui_.picHist->ClearOverlay();
  }
  ModVT::ResultPending = false;
  DeleteFile(hist1);
  if (!sixteenBit) {
    ReplaceFile(hist2, hist1);
    OrigPxPerDecade = PxPerDecade;
    OrigDecades = static_cast<Integer>(RoundHalfEven(ModVT::HistDecades));
    ui_.picHist->LoadPicture(QString::fromStdString(hist1));
    Graphscales();
    if (auto f = LumVect(slot)) ShowFailure(*f);
  } else {
    if (!RefreshDisplayBitmap())
      ReportSaveError("The image was saved, but its picture could not be rebuilt from the saved data; "
                      "the picture on show is the 8-bit result.");
    DeleteFile(hist2);
    ui_.picHist->ClearPicture();
    ui_.picHist->ClearOverlay();
    Histogram();
    KeepSlotHistogram();
    Graphscales();
  }
  ui_.Image1->ShowPicture(slot);
  EnterState(PreviewState::Idle);
  return true;
}

bool PreviewCycle::eventFilter(QObject* watched, QEvent* event) {
  // Enter and Esc that no focused control took: the default and the cancel
  // button, when enabled.
  if (watched == window_ && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (ui_.cmdApply->isEnabled()) ui_.cmdApply->click();
        return true;
      }
      if (k->key() == Qt::Key_Escape) {
        if (ui_.cmdCancel->isEnabled()) ui_.cmdCancel->click();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

// --- ways out -------------------------------------------------------------------

EnhanceWays::EnhanceWays(QMainWindow* window, CycleControls& controls, EnhanceKind kind)
    : window_(window), ui_(controls), kind_(kind) {}

const MenuTable<EnhanceWays>& EnhanceWays::FileMenu() {
  using W = EnhanceWays;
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

QToolButton* EnhanceWays::ButtonByKey(const QString& key) const {
  for (QToolButton* b : ui_.ToolButtons)
    if (b && !key.isEmpty() && b->property("key").toString() == key) return b;
  return nullptr;
}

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

void EnhanceWays::mnuFileSel_Click(int index) {
  if (leaving_ || blocked_) return;
  DispatchMenu(FileMenu(), *this, index);
  platform::SetPointer(platform::Pointer::Default);
}

void EnhanceWays::mnuOptSel_Click(int index) {
  if (leaving_ || blocked_) return;
  StorePosition();
  DispatchMenu(OptionsMenu(kind_), *this, index);
}

void EnhanceWays::mnuHelpSel_Click(int index) {
  if (leaving_ || blocked_) return;
  DispatchMenu(HelpMenu(), *this, index);
}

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
  leaving_ = true;
  SwitchMainWindow(*window_, target, storePosition, [this] { CommitLocked(); });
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
    ModVT::KeepWorkFiles = false;
    CommitLocked();
  }
  window_->close();
  QCoreApplication::quit();
}

void EnhanceWays::ShowInformation() {
  if (ModVT::ResultPending) return;
  frmInfo dialog(window_);
  platform::Current().RunModal(dialog);
}

void EnhanceWays::ShowHistogram() {
  if (ModVT::ResultPending) return;
  FTS_Hist dialog(window_);
  platform::Current().RunModal(dialog);
}

void EnhanceWays::UnloadCleanup() {
  if (unloaded_) return;
  unloaded_ = true;
  WriteSetting("SaveDir", ModVT::SaveDir);
  if (!ModVT::KeepWorkFiles)
    for (int n = 0; n < ModVT::OpenImageCount && n < kSlotCount; ++n) DeleteFile(SlotFilePath(n));
}

}  // namespace vt
