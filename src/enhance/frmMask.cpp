/*
 * Turns a low limit, a high limit and a colour, picked with three sliders, into a level table that
 * is applied to the current slot's image. The slider handlers keep the levels in HighMask, LowMask
 * and MaskColor, and settings() gathers them both for the plotted curve and for Apply, so the
 * curve follows the sliders before anything is applied. The preview cycle takes the table and
 * carries the undo and redo, while saving and leaving go through ways_. An image has to be
 * prepared before it is adopted, and adopting puts the limits and the preview back to their start.
 */
#include "enhance/frmMask.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/busy_scope.h"
#include "app/picture_box.h"
#include "app/twips.h"
#include "core/ModVT.h"
#include "core/histogram.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "enhance/ops/clip_limits.h"
#include "platform/platform.h"

namespace vt {

namespace {
// A lambda run once at start-up builds this, so the design can be const although two of its fields
// are assigned by name after the positional ones.
const CycleDesign kDesign = [] {
  CycleDesign d{"frmMask",
                "  Vorell Tandry Image Mask:  ",
                "Mask Controls",
                "TRANSFER FUNCTION",
                6450,
                "&Apply Mask",
                "&Save Mask",
                "Show the Stretched Image",
                300,
                3450};
  d.windowWords = "image mask";
  d.operationWords = "mask";
  return d;
}();

QSlider* MakeLevelSlider(QWidget* parent, const char* name, int left, int top) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(0, 255);
  s->setSingleStep(1);
  s->setPageStep(10);
  s->setGeometry(Tw(left, top, 2605, 315));
  s->setFocusPolicy(Qt::StrongFocus);
  return s;
}
}  // namespace

// The order matters: BuildControls hangs its sliders on Frame1 and connects the command buttons,
// which must already exist in ui_, and SetOperationControls needs the sliders that BuildControls
// makes.
frmMask::frmMask(QWidget* parent, ImageRead read)
    : QMainWindow(parent), ways_(this, ui_, EnhanceKind::Mask) {
  cycle_ = new PreviewCycle(this, ui_, kDesign);
  ways_.BuildMenus();
  ways_.BuildToolbar();
  BuildControls();
  cycle_->SetOperationControls({ui_.sldHigh, ui_.sldLow, ui_.sldClr});
  SaveHooks hooks;
  hooks.closing = [this](bool committed) { SaveClosing(committed); };
  hooks.bitmapSetsType = false;
  ways_.SetSave(cycle_, std::move(hooks));

  // The stored position is in twips, 15 to the pixel, so a WindowLeft of 1500 puts the window at x
  // = 100.
  move(static_cast<int>(ModVT::WindowLeft / 15), static_cast<int>(ModVT::WindowTop / 15));
  setFixedSize(Px(9660), Px(8205));
  if (read == ImageRead::AtOnce) refused_ = !TakeSlotImage(*this);
}

// Leaves the mask limits alone, so a refusal here does not disturb them; AdoptImage resets them.
bool frmMask::PrepareImage(const std::string& image) { return cycle_->PrepareOpening(image); }

void frmMask::AdoptImage() {
  cycle_->SetCaption();
  HighMask = 255;
  LowMask = 0;
  ModVT::ResultPending = false;
  cycle_->SetScales();
  cycle_->ResetLimitMarkers();
  ClearHistogramArrays();
  cycle_->AdoptOpening();
  cycle_->Histogram();
  // The straight diagonal maps each level to itself, the curve of an image not yet masked.
  ui_.picStretch->AddLine(QPointF(0, 0), QPointF(255, 255), QColor(255, 255, 255));
  cycle_->KeepSlotHistogram();
  cycle_->EnterState(PreviewState::Idle);
  ui_.sldHigh->setFocus();
}

frmMask::~frmMask() = default;

void frmMask::BuildControls() {
  QWidget* f = ui_.Frame1;
  auto label = [f](const char* name, const char* text, int left, int top, bool centred) {
    auto* l = new QLabel(text, f);
    l->setObjectName(name);
    // Each label reaches at least to the sliders' left edge at 1400 twips, which gives the centred
    // value labels a fixed width whatever number they show.
    l->setGeometry(Px(left), Px(top), std::max(TextWidth(l, text), Px(1400 - left)), 17);
    if (centred) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
  };
  ui_.Label2 = label("Label2", "High Mask", 120, 360, false);
  ui_.lblHigh = label("lblHigh", "255", 1005, 360, true);
  ui_.sldHigh = MakeLevelSlider(f, "sldHigh", 1400, 300);
  // Set before the signals are connected, so sldHigh_Change does not run while the window is half
  // built.
  ui_.sldHigh->setValue(255);
  ui_.Label1 = label("Label1", "Low Mask", 120, 930, false);
  ui_.lblLow = label("lblLow", "0", 1080, 930, true);
  ui_.sldLow = MakeLevelSlider(f, "sldLow", 1400, 900);
  ui_.Label4 = label("Label4", "Mask Color", 120, 1545, false);
  ui_.lblClr = label("lblClr", "0", 1080, 1545, true);
  ui_.sldClr = MakeLevelSlider(f, "sldClr", 1400, 1500);
  // The name labels are cut back to their text; at full width "High Mask", from 120 to 1400, would
  // overlap its value label at 1005.
  for (QLabel* l : {ui_.Label2, ui_.Label1, ui_.Label4}) l->resize(TextWidth(l, l->text()), l->height());

  connect(ui_.sldHigh, &QSlider::valueChanged, this, [this] { sldHigh_Change(); });
  connect(ui_.sldLow, &QSlider::valueChanged, this, [this] { sldLow_Change(); });
  connect(ui_.sldClr, &QSlider::valueChanged, this, [this] { sldClr_Change(); });
  connect(ui_.cmdApply, &QPushButton::clicked, this, &frmMask::cmdApply_Click);
  connect(ui_.cmdCancel, &QPushButton::clicked, this, &frmMask::cmdCancel_Click);
  connect(ui_.cmdRedo, &QPushButton::clicked, this, &frmMask::cmdRedo_Click);
  connect(ui_.cmdSave, &QPushButton::clicked, this, &frmMask::cmdSave_Click);
  setTabOrder(ui_.sldHigh, ui_.sldLow);
  setTabOrder(ui_.sldLow, ui_.sldClr);
  setTabOrder(ui_.sldClr, ui_.cmdApply);
  setTabOrder(ui_.cmdApply, ui_.cmdCancel);
  setTabOrder(ui_.cmdCancel, ui_.cmdRedo);
  setTabOrder(ui_.cmdRedo, ui_.cmdSave);
}

void frmMask::stretchline() { cycle_->DrawPlot(MaskMapPath(settings())); }

// Does nothing while a run is on, while the window is being left, or when the settings give no
// table. The settings and table are fixed before the yield, so the run uses the levels that stood
// at the click.
void frmMask::cmdApply_Click() {
  const MaskSettings s = settings();
  if (!MaskApplies(s) || applying_ || ways_.leaving()) return;
  const std::optional<LevelTable> table = MaskTable(s);
  if (!table) return;
  // The yield lets the cleared panel paint; the window takes no input
  // meanwhile, so Apply cannot run twice nor the window be left under it.
  applying_ = true;
  {
    BusyScope busy(this, platform::Pointer::Hourglass);
    ui_.picHist->ClearOverlay();
    platform::Yield();
    cycle_->Apply(*table, false);
  }
  // The busy scope has ended by now, so Apply stays barred until after its clean-up.
  applying_ = false;
}

void frmMask::cmdCancel_Click() {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  // The slot is read before anything on screen changes, so a failed read leaves the result
  // showing.
  std::optional<ShownImage> slot = cycle_->ReadSlotForUndo();
  if (!slot) return;
  cycle_->UndoShowSlot();
  ui_.picHist->ClearOverlay();
  cycle_->Graphscales();
  ui_.picHist->LoadPicture(QString::fromStdString(HistogramFilePath(1)));
  cycle_->ShowRead(*slot);
  // Drawn again from the sliders because the overlay was cleared above; undo does not move the
  // sliders.
  cycle_->Markers(ui_.sldHigh->value(), ui_.sldLow->value());
}

void frmMask::cmdRedo_Click() {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  if (!cycle_->RedoShowResult()) return;
  cycle_->Graphscales();
}

// Markers are drawn on overlays, so both are emptied first or the marks of the former limits would
// stay beside the new ones.
void frmMask::LimitsChanged() {
  ui_.picCBar->ClearOverlay();
  ui_.picHist->ClearOverlay();
  cycle_->Markers(ui_.sldHigh->value(), ui_.sldLow->value());
  stretchline();
}

// Any move disables redo, since the undone result would no longer match the sliders. The new level
// is checked against the low limit, and the level that comes back is the one kept.
void frmMask::sldHigh_Change() {
  cycle_->DisableRedo();
  const LimitMove m = MoveHighLimit(ui_.sldHigh->value(), LowMask);
  HighMask = m.level;
  // setValue runs this handler again before it returns, so HighMask is stored first; the label and
  // plot below then repeat with the settled level.
  if (m.pushedBack) ui_.sldHigh->setValue(m.level);
  ui_.lblHigh->setText(QString::number(HighMask));
  LimitsChanged();
}

void frmMask::sldLow_Change() {
  cycle_->DisableRedo();
  const LimitMove m = MoveLowLimit(ui_.sldLow->value(), HighMask);
  LowMask = m.level;
  if (m.pushedBack) ui_.sldLow->setValue(m.level);
  ui_.lblLow->setText(QString::number(LowMask));
  LimitsChanged();
}

// The colour has no marker on the histogram, so redrawing the curve is enough.
void frmMask::sldClr_Change() {
  cycle_->DisableRedo();
  MaskColor = static_cast<Integer>(ui_.sldClr->value());
  ui_.lblClr->setText(QString::number(MaskColor));
  stretchline();
}

void frmMask::SaveClosing(bool committed) {
  // A save with nothing pending leaves the limits and the buttons (an
  // undone result can still be redone).
  if (!committed) return;
  ui_.lblHigh->setText("255");
  ui_.lblLow->setText("0");
  ui_.lblClr->setText("0");
  // High goes up before low comes down, each moving away from the other limit. These calls run the
  // change handlers, but a slider already at its target emits nothing, so the labels and fields
  // are also set directly.
  ui_.sldHigh->setValue(255);
  ui_.sldLow->setValue(0);
  ui_.sldClr->setValue(0);
  MaskColor = 0;
  HighMask = 255;
  LowMask = 0;
  stretchline();
  cycle_->EnterState(PreviewState::Idle);
  // Comes after the slider moves, whose handlers draw markers of their own.
  cycle_->ResetLimitMarkers(15);
}

// The close is accepted whatever the clean-up does; it cannot be refused here.
void frmMask::closeEvent(QCloseEvent* e) {
  ways_.UnloadCleanup();
  e->accept();
}

}  // namespace vt
