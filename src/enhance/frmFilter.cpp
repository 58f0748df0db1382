/*
 * Runs a chosen filter over the slot's 8-bit image and shows the result with its histogram and a
 * magnifier, to be undone, redone or saved. The preview cycle keeps the states and the shared
 * controls, the ways object runs menus and saves, and this window adds the filter choice, the run
 * and the magnifier. An opening has two halves, PrepareImage, which can fail, and AdoptImage,
 * which changes the window. Filters yield to the event loop, so a lock freezes their inputs during
 * a run, and CancelFlag carries a cancel request from a key or the progress bar into it.
 */
#include "enhance/frmFilter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <QWindow>

#include <cmath>

#include "app/busy_scope.h"
#include "app/picture_box.h"
#include "app/twips.h"
#include "core/ModVT.h"
#include "core/fits_save.h"
#include "core/save_target.h"
#include "core/histogram.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/workfiles.h"
#include "enhance/ops/filters16.h"
#include "enhance/ops/filters8.h"
#include "formats/file_io.h"
#include "platform/platform.h"
#include "processor/ops/deconv.h"

namespace vt {

namespace {

const ButtonPlaces kButtons{{135, 1860, 3780, 1695},
                            {1140, 240, 1455, 495},
                            {195, 780, 855, 375},
                            {2835, 780, 855, 375},
                            {1230, 1200, 1320, 375}};

// Built by a lambda so that the fields after the constructor's arguments can be set by name and
// the whole still be const. It points at kButtons, which has static storage and so stays valid.
const CycleDesign kDesign = [] {
  CycleDesign d{"frmFilter", "  Vorell Tandry Image Filter:  ", "Image Filters", "", 0, "&Apply Filter",
                "&Save Change", "Show the Scaled  Image", 180, 3675};
  d.transferPlot = false;
  d.histLabelName = "Label1";
  d.histLabelWidth = 2415;
  d.histBorder = true;
  d.frameLeft = 5400;
  d.frameWidth = 4050;
  d.buttons = &kButtons;
  d.windowWords = "image filter";
  d.operationWords = "filter";
  return d;
}();

// The magnifier's background, the system's scroll-bar colour.
QColor MagBackground() { return MenuColour(); }

}  // namespace

// While a filter runs the window yields once a row: everything that could
// change the filter's inputs or unload the window is disabled, so only the
// cancel requests (keys, the bar) and the magnifier stay live.
class frmFilter::RunLock {
 public:
  // Records each enabled state before switching it off, so the destructor can put back what was
  // there instead of enabling everything: a Redo that was off before the run is off after it.
  explicit RunLock(frmFilter& w) : w_(w) {
    w_.running_ = true;
    w_.ways_.SetBlocked(true);
    const Controls& c = w_.ui_;
    for (QWidget* x : std::initializer_list<QWidget*>{c.Combo1, c.Opt[0], c.Opt[1], c.Opt[2], c.cmdApply,
                                                      c.cmdCancel, c.cmdRedo, c.cmdSave, c.Toolbar1})
      Keep(x);
    for (const auto* list : {&c.mnuFileSel, &c.mnuOptSel, &c.mnuHelpSel})
      for (QAction* a : *list) {
        actions_.push_back({a, a->isEnabled()});
        a->setEnabled(false);
      }
  }
  // Being a destructor, it also restores the window when the run is left by an exception.
  ~RunLock() {
    for (auto& [x, on] : widgets_) x->setEnabled(on);
    for (auto& [a, on] : actions_) a->setEnabled(on);
    w_.ways_.SetBlocked(false);
    w_.running_ = false;
  }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  void Keep(QWidget* x) {
    widgets_.push_back({x, x->isEnabled()});
    x->setEnabled(false);
  }
  frmFilter& w_;
  std::vector<std::pair<QWidget*, bool>> widgets_;
  std::vector<std::pair<QAction*, bool>> actions_;
};

frmFilter::frmFilter(QWidget* parent, ImageRead read)
    : QMainWindow(parent), ways_(this, ui_, EnhanceKind::Filter) {
  // Made first: lblHist, Frame1 and the surface, used further down, come from the cycle.
  cycle_ = new PreviewCycle(this, ui_, kDesign);
  ui_.Label1 = ui_.lblHist;
  ways_.BuildMenus();
  ways_.BuildToolbar();
  BuildControls();
  cycle_->SetOperationControls({ui_.Combo1});
  SaveHooks hooks;
  // Called by a FITS save at 16 bits; a false return stops that save before the file is written.
  hooks.sixteenBitSave = [this] { return SixteenBitSave(); };
  hooks.closing = [this](bool) { SaveClosing(); };
  ways_.SetSave(cycle_, std::move(hooks));

  // Set before RadiusButtons, which checks the button that belongs to this radius.
  FilterRadius = 1;
  move(static_cast<int>(ModVT::WindowLeft / 15), static_cast<int>(ModVT::WindowTop / 15));
  ui_.ProgressBar1->setValue(0);
  FilterMode = 0;
  RadiusButtons(false);
  CancelFlag = 0;
  setFixedSize(Px(9660), Px(8205));
  // With any other value of read, the image is left to a later PrepareImage and AdoptImage.
  if (read == ImageRead::AtOnce) refused_ = !TakeSlotImage(*this);
}

bool frmFilter::PrepareImage(const std::string& image) {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  return cycle_->PrepareOpening(image);
}

// Second half of the opening, to run only after PrepareImage has returned true. The image must be
// adopted before its histogram is made and before MagSetUp, which takes its measures from the
// image size.
void frmFilter::AdoptImage() {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  ModVT::ResultPending = false;
  cycle_->SetCaption();
  cycle_->SetScales();
  ClearHistogramArrays();
  cycle_->AdoptOpening();
  cycle_->Histogram();
  cycle_->KeepSlotHistogram();
  MagSetUp();
  cycle_->EnterState(PreviewState::Idle);
  // Comes after EnterState: the radius buttons are this window's own and depend on the filter as
  // well as on the state.
  RadiusButtons(FilterTakesRadius(FilterMode));
  // Installed only now, so that no key or expose event is handled here before there is an image.
  qApp->installEventFilter(this);
  ui_.Combo1->setFocus();
}

// Taken off before the members go, because the filter function reads them. qApp is null once the
// application object has been destroyed.
frmFilter::~frmFilter() {
  if (qApp) qApp->removeEventFilter(this);
}

void frmFilter::BuildControls() {
  QWidget* f = ui_.Frame1;
  ui_.Combo1 = new QComboBox(f);
  ui_.Combo1->setObjectName("Combo1");
  ui_.Combo1->setEditable(false);
  ui_.Combo1->setGeometry(Tw(120, 285, 2775, 315));
  for (const char* c : kFilterCaptions) ui_.Combo1->addItem(c);
  ui_.Combo1->setCurrentIndex(0);

  ui_.frRad = new QGroupBox(f);
  ui_.frRad->setObjectName("frRad");
  ui_.frRad->setGeometry(Tw(120, 630, 3780, 600));
  ui_.Label3 = new QLabel("Filter Radius", ui_.frRad);
  ui_.Label3->setObjectName("Label3");
  // The width is measured from the text, so the caption is not cut when the font differs.
  ui_.Label3->setGeometry(Px(120), Px(210), TextWidth(ui_.Label3, "Filter Radius"), 17);
  const char* radii[3] = {"&1", "&2", "&3"};
  for (int i = 0; i < 3; ++i) {
    auto* o = new QRadioButton(radii[i], ui_.frRad);
    o->setObjectName(QString("Opt_%1").arg(i));
    // The three buttons stand 720 twips apart, at 1560, 2280 and 3000.
    o->setGeometry(Tw(1560 + 720 * i, 180, 615, 315));
    // Connected to clicked, not toggled: setChecked in RadiusButtons therefore never comes back as
    // a user's choice.
    connect(o, &QRadioButton::clicked, this, [this, i] { Opt_Click(i); });
    ui_.Opt[static_cast<size_t>(i)] = o;
  }
  ui_.Opt[0]->setChecked(true);

  ui_.Label2 = new QLabel("Calculation Progress", f);
  ui_.Label2->setObjectName("Label2");
  ui_.Label2->setGeometry(Px(1200), Px(1365), TextWidth(ui_.Label2, "Calculation Progress"), 14);
  ui_.ProgressBar1 = new QProgressBar(f);
  ui_.ProgressBar1->setObjectName("ProgressBar1");
  ui_.ProgressBar1->setGeometry(Tw(135, 1575, 3780, 255));
  ui_.ProgressBar1->setRange(0, 100);
  ui_.ProgressBar1->setTextVisible(false);

  QWidget* s = cycle_->surface();
  ui_.lblMag = new QLabel("IMAGE MAGNIFIER", s);
  ui_.lblMag->setObjectName("lblMag");
  ui_.lblMag->setGeometry(Px(6480), Px(4275), TextWidth(ui_.lblMag, "IMAGE MAGNIFIER"), 15);
  ui_.picMag = new PictureBox(s);
  ui_.picMag->setObjectName("picMag");
  ui_.picMag->setGeometry(Tw(5880, 4500, 3420, 2565));
  ui_.picMag->SetBackground(MagBackground());
  // The bars get their places and ranges in MagSetUp, once the image size is known.
  ui_.VScroll = new QScrollBar(Qt::Vertical, s);
  ui_.VScroll->setObjectName("VScroll");
  ui_.HScroll = new QScrollBar(Qt::Horizontal, s);
  ui_.HScroll->setObjectName("HScroll");
  for (QScrollBar* b : {ui_.VScroll, ui_.HScroll}) b->setFocusPolicy(Qt::StrongFocus);

  // Connected after the list is filled and its first row chosen, so building the window does not
  // run Combo1_Click.
  connect(ui_.Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
  connect(ui_.cmdApply, &QPushButton::clicked, this, &frmFilter::cmdApply_Click);
  connect(ui_.cmdCancel, &QPushButton::clicked, this, &frmFilter::cmdCancel_Click);
  connect(ui_.cmdRedo, &QPushButton::clicked, this, &frmFilter::cmdRedo_Click);
  connect(ui_.cmdSave, &QPushButton::clicked, this, &frmFilter::cmdSave_Click);
  connect(ui_.HScroll, &QScrollBar::valueChanged, this, [this] { HScroll_Change(); });
  connect(ui_.VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });

  QWidget* order[] = {ui_.Combo1,    ui_.Opt[0],    ui_.Opt[1],  ui_.Opt[2],  ui_.cmdApply,
                      ui_.cmdCancel, ui_.cmdRedo,   ui_.cmdSave, ui_.VScroll, ui_.HScroll};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// Also checks the button of the present radius, 2 being Opt[1]; the range test keeps the index
// inside the array.
void frmFilter::RadiusButtons(bool enabled) {
  for (QRadioButton* o : ui_.Opt) o->setEnabled(enabled);
  if (FilterRadius >= 1 && FilterRadius <= 3) ui_.Opt[static_cast<size_t>(FilterRadius - 1)]->setChecked(true);
}

// --- choices --------------------------------------------------------------------

void frmFilter::Combo1_Click() {
  const int index = ui_.Combo1->currentIndex();
  // The index is -1 when no row is current. Choosing the same filter again returns here and so
  // leaves Redo as it is.
  if (index < 0 || index == FilterMode) return;
  FilterMode = static_cast<Integer>(index);
  {
    const QSignalBlocker quiet(ui_.Combo1);
    ui_.Combo1->setCurrentIndex(index);
  }
  RadiusButtons(FilterTakesRadius(FilterMode));
  // The kept result belongs to the former filter. Were it shown again, a 16-bit save would apply
  // the new choice to the full-depth data and no longer match the picture.
  cycle_->DisableRedo();
}

void frmFilter::Opt_Click(int index) {
  if (index < 0 || index > 2) return;
  // Button 0 stands for radius 1, button 2 for radius 3. As with the filter, a new radius makes
  // the kept result stale.
  FilterRadius = static_cast<Integer>(index + 1);
  cycle_->DisableRedo();
}

// --- the cycle ---------------------------------------------------------------------

void frmFilter::DiscardRun() {
  // Ends a run that gave no result. The state comes first and the radius buttons after it; the
  // grey levels are then counted afresh from the slot's block.
  cycle_->EnterState(PreviewState::Idle);
  RadiusButtons(FilterTakesRadius(FilterMode));
  // The block of the slot's image, as after Undo: the run worked on a copy,
  // so the block the window holds is that image still.
  CountGreyLevels(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                  static_cast<int64_t>(ModVT::ImageWidth), static_cast<int64_t>(ModVT::ImageHeight),
                  ModVT::RowStride, ModVT::LumHistogram);
}

// Reads the slot's file, filters its block under the lock, then takes one of three ends: out of
// memory changes nothing, a cancelled or refused run restores the idle state, and a finished one
// is shown as the pending result.
void frmFilter::cmdApply_Click() {
  if (running_ || ways_.leaving()) return;
  if (FilterMode < 0) {
    DeleteFile(ResultFilePath());
    return;
  }
  platform::PointerScope pointer(platform::Pointer::ArrowHourglass);
  // A request left over from an earlier moment must not stop this run.
  CancelFlag = 0;
  MagX = static_cast<Single>(ui_.HScroll->value());
  MagY = static_cast<Single>(ui_.VScroll->value());

  // The slot's image read whole before anything changes: a window that
  // cannot have it stays as it was, an earlier result kept for Redo.
  std::optional<PreviewCycle::SlotFile> file = cycle_->ReadSlotFile(true);
  if (!file) return;
  PixelBlock out;
  FilterResult result;
  {
    // The scope ends before the outcome is handled. The lock's destructor puts the old enabled
    // states back, and would overwrite those set by DiscardRun or ShowApplied if it ran after
    // them.
    RunLock lock(*this);
    const QPixmap cancel(QString::fromStdString(DataFilePath("cancel32.ico")));
    if (!cancel.isNull()) ui_.ProgressBar1->setCursor(QCursor(cancel, 16, 16));
    PixelBlock in;
    in.width = static_cast<int32_t>(ModVT::ImageWidth);
    in.height = static_cast<int32_t>(ModVT::ImageHeight);
    in.stride = ModVT::RowStride;
    // Swapped, not copied, so a large image is not held twice. The second swap below gives the
    // block back, since the cancelled path writes it to the result file.
    in.bytes.swap(file->block);
    FilterCallbacks cb;
    cb.progress = [this](Long k, Long d) { ui_.ProgressBar1->setValue(FilterProgressValue(k, d)); };
    // The yield is what lets the key press or click arrive that sets CancelFlag; the filter then
    // sees -1 through the next callback.
    cb.yield = [] { platform::YieldInLoop(); };
    cb.cancelled = [this] { return CancelFlag == -1; };
    result = RunFilter8(FilterMode, FilterRadius, in, out, cb);
    ui_.ProgressBar1->setValue(0);
    // The result is stored under the slot file's own header, so a block of another length would
    // not fit it and counts as refused.
    if (result.outcome != FilterOutcome::Refused && out.bytes.size() != in.bytes.size())
      result = FilterResult{FilterOutcome::Refused, "The filter gave a block of another size."};
    in.bytes.swap(file->block);
  }
  ui_.ProgressBar1->unsetCursor();

  if (result.noMemory) {
    // Nothing was written or shown: the window is as it was.
    ShowFailure(NoMemoryFailure(cycle_->Doing("apply"), ModVT::SlotNames[ModVT::CurrentSlot]));
    return;
  }
  // The flag is read again here, so a request that came after the filter's last check still counts
  // as a cancel.
  const bool cancelled = CancelFlag == -1 || result.outcome == FilterOutcome::Cancelled;
  if (cancelled || result.outcome == FilterOutcome::Refused) {
    // A run without a result leaves "temp.bmp" a whole copy of the slot's
    // image.
    out = PixelBlock();
    const std::string error = WriteFileReplacing(
        ResultFilePath(), {{file->header.data(), file->header.size()}, {file->block.data(), file->block.size()}});
    // The image is released before DiscardRun and the messages; a failed write was kept in error
    // and is reported after the window is back in its idle state.
    file.reset();
    DiscardRun();
    platform::SetPointer(platform::Pointer::Default);
    if (!error.empty()) ShowFailure({error, "DATA SAVE ERROR"});
    if (cancelled)
      platform::Message("Calculation cancelled !", "CANCEL CONFIRMATION");
    else
      platform::Message(result.problem.empty() ? "The filter could not be applied." : result.problem,
                        "FILTER ERROR");
    return;
  }
  // The slot's block goes before the result's picture is made.
  std::vector<uint8_t>().swap(file->block);
  // Takes the filtered block with the slot's header. On false the magnifier and the radius buttons
  // are left alone.
  if (!cycle_->ShowApplied(file->header, out.bytes)) return;
  MagRepaintFromBars();
  // The radius stays locked while a result is shown, because a 16-bit save runs the filter again
  // with the present mode and radius.
  RadiusButtons(false);
}

// This is the Undo of the cycle. The slot's picture is read first, so a failed read returns before
// anything on the window has changed.
void frmFilter::cmdCancel_Click() {
  if (running_) return;
  platform::PointerScope busy(platform::Pointer::Hourglass);
  std::optional<ShownImage> slot = cycle_->ReadSlotForUndo();
  if (!slot) return;
  cycle_->UndoShowSlot();
  MagX = static_cast<Single>(ui_.HScroll->value());
  MagY = static_cast<Single>(ui_.VScroll->value());
  ui_.picHist->ClearOverlay();
  cycle_->Graphscales();
  ui_.picHist->LoadPicture(QString::fromStdString(HistogramFilePath(1)));
  // Must come before MagPaint, which copies its part out of the picture shown in Image1.
  cycle_->ShowRead(*slot);
  MagPaint(MagX, MagY, true);
  RadiusButtons(FilterTakesRadius(FilterMode));
}

void frmFilter::cmdRedo_Click() {
  if (running_) return;
  platform::PointerScope busy(platform::Pointer::Hourglass);
  // When the result cannot be shown again, the rest is skipped and the radius buttons keep their
  // state.
  if (!cycle_->RedoShowResult()) return;
  cycle_->Graphscales();
  MagRepaintFromBars();
  RadiusButtons(false);
}

// Repeats the pending filter on the full-depth data, as the result on show has only 8 bits. With
// nothing pending the step inside returns true at once and the data go out unfiltered.
bool frmFilter::SixteenBitSave() {
  const bool pending = ModVT::ResultPending;
  // Copied before the first yield, so the whole run uses one pair of values.
  const Integer mode = FilterMode, radius = FilterRadius;
  FilterResult result;
  // Preset because the filter may not run at all; the problem text then stays empty and the
  // general sentence is used if the save fails.
  result.outcome = FilterOutcome::Done;
  bool ok;
  {
    // The filter yields once a row while the data block is half built: no
    // choice, Undo, Redo or way out may reach the window meanwhile.
    BusyScope busy(this, platform::Pointer::Hourglass);
    ok = TryRunSixteenBitSave([&] {
      if (!pending) return true;
      // No cancelled callback is set: this run is not stopped by CancelFlag.
      FilterCallbacks cb;
      cb.progress = [this](Long k, Long d) { ui_.ProgressBar1->setValue(FilterProgressValue(k, d)); };
      cb.yield = [] { platform::YieldInLoop(); };
      // Made at the first filtered 16-bit save and kept for later ones.
      if (!engine_) engine_ = std::make_unique<DeconvEngine>();
      result = ReapplyFilter16(ModVT::ImageData, mode, radius, ModVT::DataMax, cb, engine_.get());
      return result.ok();
    });
    ui_.ProgressBar1->setValue(0);
  }
  if (!ok)
    ReportSaveError((result.problem.empty() ? std::string("The filter could not be applied to the full-depth data.")
                                            : result.problem) +
                    " The file was not written.");
  return ok;
}

// Runs after a save whether or not a result was committed. The window is idle again, and the
// radius is free if the filter takes one.
void frmFilter::SaveClosing() {
  cycle_->EnterState(PreviewState::Idle);
  RadiusButtons(FilterTakesRadius(FilterMode));
  MagRepaintFromBars();
}

// --- the magnifier -------------------------------------------------------------------

void frmFilter::MagSetUp() {
  // The vt:: prefix picks the free function; without it the name would find this member, which
  // takes no arguments.
  mag_ = vt::MagSetUp(static_cast<Long>(ModVT::ImageWidth), static_cast<Long>(ModVT::ImageHeight));
  const QPoint at = ui_.picMag->pos();
  ui_.picMag->setGeometry(at.x(), at.y(), static_cast<int>(mag_.sw) + 1, static_cast<int>(mag_.sh));
  ui_.picMag->SetScale(0, 0, static_cast<double>(mag_.sw), static_cast<double>(mag_.sh));
  magCanvas_ = QImage(static_cast<int>(mag_.sw), static_cast<int>(mag_.sh), QImage::Format_RGB32);
  magCanvas_.fill(MagBackground());
  ui_.picMag->SetPicture(magCanvas_);
  const QRect m = ui_.picMag->geometry();
  // Centres the caption, counted as 96 pixels wide, over the picture: a width of 228 gives 114 -
  // 48 = 66. For pictures narrower than 96 the offset is held at 0.
  const int d = std::max(0, static_cast<int>(RoundHalfEven(m.width() / 2.0 - 48.0)));
  ui_.lblMag->move(m.left() + d, ui_.lblMag->y());
  const int barWidth = ui_.VScroll->sizeHint().width();
  ui_.VScroll->setGeometry(m.left() - 24, m.top(), barWidth, m.height());
  ui_.HScroll->setGeometry(m.left(), m.top() + m.height() + 10, m.width(), ui_.HScroll->sizeHint().height());
  auto setUp = [](QScrollBar* b, const MagBar& r) {
    // Without the blocker a change of value here would paint through the change handlers while the
    // bars are only half set up.
    const QSignalBlocker quiet(b);
    b->setRange(0, static_cast<int>(r.max));
    b->setPageStep(static_cast<int>(r.large));
    b->setSingleStep(static_cast<int>(r.small));
    b->setValue(0);
  };
  setUp(ui_.HScroll, mag_.h);
  setUp(ui_.VScroll, mag_.v);
}

// Cuts the visible region out of the shown picture and stretches it onto the canvas: 40 by 30
// pixels at factor 4 cover 160 by 120. With clear false the old canvas stays under the new part.
// Without a picture or a region the canvas is still handed over, as it stands.
void frmFilter::MagPaint(Single x, Single y, bool clear) {
  // Null until MagSetUp has made it.
  if (magCanvas_.isNull()) return;
  if (clear) magCanvas_.fill(MagBackground());
  const QImage& picture = ui_.Image1->picture();
  const MagRegion r = MagPaintRegion(mag_, x, y);
  if (!picture.isNull() && !r.empty()) {
    const int w = static_cast<int>(r.x1 - r.x0), h = static_cast<int>(r.y1 - r.y0);
    const QImage part = picture.copy(static_cast<int>(r.x0), static_cast<int>(r.y0), w, h);
    const double f = static_cast<double>(mag_.factor);
    QPainter p(&magCanvas_);
    p.drawImage(QRectF(r.left, r.top, w * f, h * f), part);
  }
  ui_.picMag->SetPicture(magCanvas_);
}

// Unlike the scroll handlers below, which only paint, this also stores the position in MagX and
// MagY.
void frmFilter::MagRepaintFromBars() {
  MagX = static_cast<Single>(ui_.HScroll->value());
  MagY = static_cast<Single>(ui_.VScroll->value());
  MagPaint(MagX, MagY, true);
}

void frmFilter::HScroll_Change() {
  MagPaint(static_cast<Single>(ui_.HScroll->value()), static_cast<Single>(ui_.VScroll->value()), true);
}

void frmFilter::VScroll_Change() {
  MagPaint(static_cast<Single>(ui_.HScroll->value()), static_cast<Single>(ui_.VScroll->value()), true);
}

void frmFilter::picMag_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  // Ctrl has to be held alone; with Shift or Alt added the click is ignored.
  if (held != Qt::ControlModifier) return;
  platform::PointerScope busy(platform::Pointer::Hourglass);
  // Left steps the zoom up, right steps it down; another button gives step 0.
  const int step = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? -1 : 0;
  const MagZoom z = ZoomMagnifier(mag_, step, ui_.HScroll->value(), ui_.VScroll->value());
  mag_ = z.geometry;
  for (auto [b, max] : {std::pair{ui_.HScroll, mag_.h.max}, std::pair{ui_.VScroll, mag_.v.max}}) {
    // A smaller maximum can pull the bar's value down and send valueChanged. Kept quiet, the
    // magnifier is painted once, at the position the zoom worked out.
    const QSignalBlocker quiet(b);
    b->setMaximum(static_cast<int>(max));
  }
  MagPaint(z.x, z.y, true);
}

void frmFilter::WindowRepaint() {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  cycle_->Graphscales();
  MagPaint(0, 0, false);
}

// --- events --------------------------------------------------------------------------

void frmFilter::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Only the first show paints from here. Later ones arrive as expose events, which the filter
  // below ignores until shown_ is set.
  if (!shown_) {
    shown_ = true;
    WindowRepaint();
  }
}

// Installed on the application: a key goes to the focused control first,
// and the window must see Esc and Pause wherever the focus is.
bool frmFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* w = qobject_cast<QWidget*>(watched);
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The cast drops objects that are not widgets, and the window test leaves the keys of
      // dialogs and other windows alone.
      if (w && w->window() == this && (key == Qt::Key_Escape || key == Qt::Key_Pause)) CancelRequest();
      break;
    }
    case QEvent::Expose:
      // The window system asks for a paint of the window (shown, restored,
      // uncovered): the window's repaint. Activation alone paints nothing.
      if (shown_ && watched == windowHandle() && windowHandle()->isExposed()) WindowRepaint();
      break;
    case QEvent::MouseButtonPress:
    // The second of two quick clicks arrives as a double click and has to cancel too; on the
    // magnifier it is ignored.
    case QEvent::MouseButtonDblClick:
      if (watched == ui_.ProgressBar1) {
        CancelRequest();
      } else if (watched == ui_.picMag && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        picMag_MouseDown(m->button(), m->modifiers());
      }
      break;
    default: break;
  }
  // The event is passed on, so a key or click seen here still reaches its own control.
  return QMainWindow::eventFilter(watched, event);
}

void frmFilter::closeEvent(QCloseEvent* e) {
  // A running filter still works on the window's block.
  if (running_) {
    // Refuses the close; the window stays open and the run goes on.
    e->ignore();
    return;
  }
  ways_.UnloadCleanup();
  e->accept();
}

}  // namespace vt
