/*
 * Maps the image's levels through a curve chosen from a list of scaling types, between a low and a
 * high clip set by sliders. Each change of the list or a slider updates ScaleType, LowClip or
 * HighClip and redraws the curve; settings() joins these with the global ModVT::ScaleExponent for
 * the plot, Apply and the 16-bit save. Apply notes the type it used in AppliedScaleType, which
 * undo and redo later bring back. The preview cycle holds the shown result, and the exponent
 * dialog opens when the type needing one is chosen or undone.
 */
#include "enhance/frmScale.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "app/picture_box.h"
#include "app/twips.h"
#include "core/ModVT.h"
#include "core/histogram.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "enhance/frmPower.h"
#include "core/fits_save.h"
#include "enhance/ops/clip_limits.h"
#include "enhance/ops/scaling16.h"
#include "platform/platform.h"

namespace vt {

namespace {
const CycleDesign kDesign = [] {
  CycleDesign d{"frmScale",
                "  Vorell Tandry Luminance Scaling:  ",
                "Luminance Scaling",
                "SCALING MAP",
                6720,
                "&Apply Scaling",
                "&Save Scaling",
                "Show the Scaled  Image",
                225,
                3450};
  d.windowWords = "luminance scaling";
  d.operationWords = "luminance scaling";
  return d;
}();

// Takes a rectangle already converted to pixels. A new slider stands at 0, so the high one needs
// its 255 set by the caller.
QSlider* MakeLevelSlider(QWidget* parent, const char* name, QRect r) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(0, 255);
  s->setSingleStep(1);
  s->setPageStep(10);
  s->setGeometry(r);
  s->setFocusPolicy(Qt::StrongFocus);
  return s;
}
}  // namespace

frmScale::frmScale(QWidget* parent, ImageRead read)
    : QMainWindow(parent), ways_(this, ui_, EnhanceKind::Scale) {
  cycle_ = new PreviewCycle(this, ui_, kDesign);
  ways_.BuildMenus();
  ways_.BuildToolbar();
  BuildControls();
  cycle_->SetOperationControls({ui_.Combo1, ui_.sldHigh, ui_.sldLow});
  SaveHooks hooks;
  // SixteenBitSave returns nothing, so the hook reports success each time.
  hooks.sixteenBitSave = [this] {
    SixteenBitSave();
    return true;
  };
  // The committed flag is ignored: the clips go back to 0 and 255 even when the save had nothing
  // pending.
  hooks.closing = [this](bool) { SaveClosing(); };
  ways_.SetSave(cycle_, std::move(hooks));

  move(static_cast<int>(ModVT::WindowLeft / 15), static_cast<int>(ModVT::WindowTop / 15));
  setFixedSize(Px(9660), Px(8205));
  if (read == ImageRead::AtOnce) refused_ = !TakeSlotImage(*this);
}

bool frmScale::PrepareImage(const std::string& image) { return cycle_->PrepareOpening(image); }

void frmScale::AdoptImage() {
  cycle_->SetCaption();
  cycle_->SetScales();
  HighClip = 255;
  ScaleType = kScaleLinear;
  LowClip = 0;
  ModVT::ResultPending = false;
  // Combo1_Click compares the list index with ScaleType, so the type has to be set before this
  // call; when the two agree it returns without redrawing.
  SelectCombo(0);
  ClearHistogramArrays();
  cycle_->AdoptOpening();
  cycle_->ResetLimitMarkers();
  ui_.picStretch->AddLine(QPointF(0, 0), QPointF(255, 255), QColor(255, 255, 255));
  cycle_->Histogram();
  cycle_->KeepSlotHistogram();
  cycle_->EnterState(PreviewState::Idle);
  ui_.Combo1->setFocus();
}

frmScale::~frmScale() = default;

void frmScale::BuildControls() {
  QWidget* f = ui_.Frame1;
  ui_.Combo1 = new QComboBox(f);
  ui_.Combo1->setObjectName("Combo1");
  ui_.Combo1->setEditable(false);
  ui_.Combo1->setGeometry(Tw(120, 240, 2775, 315));
  // The captions' order gives each scaling type its number, because the list index is stored as
  // ScaleType. The length is passed since a string_view need not end in a null. Adding the first
  // item changes the current index, which is harmless before the signal is connected.
  for (std::string_view c : kScaleTypeCaptions)
    ui_.Combo1->addItem(QString::fromUtf8(c.data(), static_cast<int>(c.size())));
  auto label = [f](const char* name, const char* text, int left, int top) {
    auto* l = new QLabel(text, f);
    l->setObjectName(name);
    // Room for "Brightness" is kept in each label because Combo1_Click can later give lblL a
    // different text without resizing it.
    l->setGeometry(Px(left), Px(top), std::max(TextWidth(l, "Brightness"), TextWidth(l, text)), 17);
    return l;
  };
  ui_.lblH = label("lblH", "High Clip", 120, 780);
  ui_.lblHVal = label("lblHVal", "255", 1080, 780);
  ui_.sldHigh = MakeLevelSlider(f, "sldHigh", Tw(1470, 720, 2565, 330));
  ui_.sldHigh->setValue(255);
  ui_.lblL = label("lblL", "Low Clip", 120, 1485);
  ui_.lblLVal = label("lblLVal", "0", 1080, 1485);
  ui_.sldLow = MakeLevelSlider(f, "sldLow", Tw(1470, 1440, 2565, 330));
  ui_.sldLow->setValue(0);
  // The value labels stand left of the sliders, in the gap after the names.
  ui_.lblHVal->resize(Px(1470 - 1080), ui_.lblHVal->height());
  ui_.lblLVal->resize(Px(1470 - 1080), ui_.lblLVal->height());

  connect(ui_.Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
  connect(ui_.sldHigh, &QSlider::valueChanged, this, [this] { sldHigh_Change(); });
  connect(ui_.sldLow, &QSlider::valueChanged, this, [this] { sldLow_Change(); });
  connect(ui_.cmdApply, &QPushButton::clicked, this, &frmScale::cmdApply_Click);
  connect(ui_.cmdCancel, &QPushButton::clicked, this, &frmScale::cmdCancel_Click);
  connect(ui_.cmdRedo, &QPushButton::clicked, this, &frmScale::cmdRedo_Click);
  connect(ui_.cmdSave, &QPushButton::clicked, this, &frmScale::cmdSave_Click);
  setTabOrder(ui_.Combo1, ui_.sldHigh);
  setTabOrder(ui_.sldHigh, ui_.sldLow);
  setTabOrder(ui_.sldLow, ui_.cmdApply);
  setTabOrder(ui_.cmdApply, ui_.cmdCancel);
  setTabOrder(ui_.cmdCancel, ui_.cmdRedo);
  setTabOrder(ui_.cmdRedo, ui_.cmdSave);
}

// The exponent is read from the global at each call, so a value accepted in the dialog takes
// effect at the next plot, Apply or save.
ScaleSettings frmScale::settings() const {
  return ScaleSettings{ScaleType, LowClip, HighClip, ModVT::ScaleExponent};
}

void frmScale::stretchline() { cycle_->DrawPlot(ScaleMapPath(settings())); }

void frmScale::cmdApply_Click() {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  const ScaleSettings s = settings();
  const std::optional<LevelTable> table = ScaleTable(s);
  if (!table) return;
  // Kept apart from ScaleType, which follows the list and may change before the result is undone.
  AppliedScaleType = ScaleType;
  // The vt:: is needed because the member of the same name hides the function.
  ScaleGain = *vt::ScaleGain(s);
  cycle_->Apply(*table, true);
}

void frmScale::cmdCancel_Click() {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  // Reading the slot first means a failure leaves both the result and the controls as they were.
  std::optional<ShownImage> slot = cycle_->ReadSlotForUndo();
  if (!slot) return;
  cycle_->UndoShowSlot();
  SelectCombo(AppliedScaleType);
  ui_.picCBar->ClearOverlay();
  ui_.picHist->ClearOverlay();
  // Drawn here as well because SelectCombo returns early, without a plot, when the list still
  // shows the applied type.
  stretchline();
  cycle_->Graphscales();
  ui_.picHist->LoadPicture(QString::fromStdString(HistogramFilePath(1)));
  cycle_->ShowRead(*slot);
  cycle_->Markers(ui_.sldHigh->value(), ui_.sldLow->value());
  if (ScaleType == kScaleSelectExponent) {
    AskExponent();
    // An exponent of 1 gives a straight line, so the type falls back to linear and the redo is
    // dropped. SelectCombo has then already drawn the curve, hence the return.
    if (ModVT::ScaleExponent == 1.0f) {
      cycle_->DisableRedo();
      SelectCombo(kScaleLinear);
      return;
    }
    // Redo still shows the result of the exponent used at Apply.
    stretchline();
  }
}

void frmScale::cmdRedo_Click() {
  platform::PointerScope busy(platform::Pointer::Hourglass);
  if (!cycle_->RedoShowResult()) return;
  // Set directly, not through the list, so a redo does not open the exponent dialog.
  ScaleType = AppliedScaleType;
  stretchline();
  cycle_->Graphscales();
}

// frmPower places itself from the stored window position, so that is refreshed in twips before the
// dialog is made: a window at x = 100 gives 1500, and the dialog opens at 1500 + 5325 = 6825. The
// pointer is reset because undo calls this under an hourglass. The callers read the answer from
// ModVT::ScaleExponent.
void frmScale::AskExponent() {
  ModVT::WindowLeft = static_cast<Single>(x() * 15);
  ModVT::WindowTop = static_cast<Single>(y() * 15);
  platform::SetPointer(platform::Pointer::Default);
  frmPower dialog(this);
  platform::Current().RunModal(dialog);
}

void frmScale::Combo1_Click() {
  const int index = ui_.Combo1->currentIndex();
  // Index -1 means no selection. Choosing the current type again changes nothing, so it keeps the
  // redo and asks for no exponent.
  if (index < 0 || index == ScaleType) return;
  ScaleType = static_cast<Integer>(index);
  cycle_->DisableRedo();
  if (ScaleType == kScaleSelectExponent) {
    AskExponent();
    if (ModVT::ScaleExponent == 1.0f) {
      // The nested call sees a type different from ScaleType, so it sets the label and draws the
      // plot itself; this call must stop here.
      SelectCombo(kScaleLinear);
      return;
    }
  }
  ui_.lblL->setText(QString::fromUtf8(LowClipLabel(ScaleType).data(),
                                      static_cast<int>(LowClipLabel(ScaleType).size())));
  stretchline();
}

void frmScale::SelectCombo(int index) {
  {
    // With the signal blocked, Combo1_Click runs exactly once, by the call below, whether or not
    // the index changed.
    const QSignalBlocker quiet(ui_.Combo1);
    ui_.Combo1->setCurrentIndex(index);
  }
  Combo1_Click();
}

void frmScale::ClipsChanged() {
  ui_.picCBar->ClearOverlay();
  ui_.picHist->ClearOverlay();
  cycle_->Markers(ui_.sldHigh->value(), ui_.sldLow->value());
  stretchline();
}

void frmScale::sldHigh_Change() {
  cycle_->DisableRedo();
  const LimitMove m = MoveHighLimit(ui_.sldHigh->value(), LowClip);
  HighClip = m.level;
  // This re-enters the handler with the corrected level, so HighClip has to be stored beforehand.
  if (m.pushedBack) ui_.sldHigh->setValue(m.level);
  ui_.lblHVal->setText(QString::number(HighClip));
  ClipsChanged();
}

void frmScale::sldLow_Change() {
  cycle_->DisableRedo();
  const LimitMove m = MoveLowLimit(ui_.sldLow->value(), HighClip);
  LowClip = m.level;
  if (m.pushedBack) ui_.sldLow->setValue(m.level);
  ui_.lblLVal->setText(QString::number(LowClip));
  ClipsChanged();
}

// The settings and the pending flag are taken before the save starts, while DataMin and DataMax
// are read only when the callback runs. With no result pending the callback leaves the data
// unscaled. The scaling follows the controls as they stand now, not as they stood at Apply.
void frmScale::SixteenBitSave() {
  const ScaleSettings s = settings();
  const bool pending = ModVT::ResultPending;
  RunSixteenBitSave([&] {
    if (pending) ScaleSixteenBitInPlace(ModVT::ImageData, s, ModVT::DataMin, ModVT::DataMax);
  });
}

void frmScale::SaveClosing() {
  cycle_->EnterState(PreviewState::Idle);
  // With clips of 60 and 120, this handler checks 255 against 60, then the next checks 0 against
  // 255. The fields and labels are set again below because a slider already in place emits no
  // signal. The scaling type stays as chosen.
  ui_.sldHigh->setValue(255);
  ui_.sldLow->setValue(0);
  HighClip = 255;
  LowClip = 0;
  ui_.lblHVal->setText("255");
  ui_.lblLVal->setText("0");
  cycle_->ResetLimitMarkers(15);
  stretchline();
}

// Clean-up runs before the close is accepted, and nothing here can keep the window open.
void frmScale::closeEvent(QCloseEvent* e) {
  ways_.UnloadCleanup();
  e->accept();
}

}  // namespace vt
