#include "processor/frmDeConv.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <new>

#include "app/busy_scope.h"
#include "app/twips.h"
#include "app/up_down.h"
#include "core/ModVT.h"
#include "core/effect_state.h"
#include "formats/effect_files.h"
#include "platform/platform.h"
#include "processor/deconv_texts.h"
#include "processor/ops/deconv.h"

namespace vt {

namespace {

QLabel* Label(QWidget* parent, const char* text, QRect r) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  FitToText(l, r, l->sizeHint().width());
  return l;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

frmDeConv::frmDeConv(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmDeConv", "  Deconvolution", 4440, 3165);
  setWindowModality(Qt::ApplicationModal);
  UseLayoutFont(this);

  ui_.Label1 = Label(this, "Radius (HWHM) of PSF In Pixels", Tw(120, 210, 3135, 255));

  ui_.txbRad = new QLineEdit(this);
  ui_.txbRad->setObjectName("txbRad");
  ui_.txbRad->setGeometry(Tw(3480, 120, 615, 375));
  ui_.txbRad->setAlignment(Qt::AlignCenter);
  QFont boxFont("MS Sans Serif");
  boxFont.setPointSizeF(9.75);
  ui_.txbRad->setFont(boxFont);
  ui_.txbRad->installEventFilter(this);

  ui_.UpDown1 = new UpDown(this);
  ui_.UpDown1->setObjectName("UpDown1");
  ui_.UpDown1->setGeometry(Tw(4080, 120, 240, 375));
  ui_.UpDown1->SetRange(5, 200);
  ui_.UpDown1->SetStep(1);
  ui_.UpDown1->SetValue(20);
  connect(ui_.UpDown1, &UpDown::valueChanged, this, &frmDeConv::UpDown1_Change);

  ui_.Frame2 = new QGroupBox(this);
  ui_.Frame2->setObjectName("Frame2");
  ui_.Frame2->setGeometry(Tw(120, 555, 4215, 615));
  ui_.Option1 = new QRadioButton("Standard", ui_.Frame2);
  ui_.Option1->setObjectName("Option1");
  FitToText(ui_.Option1, Tw(240, 240, 975, 255), ui_.Option1->sizeHint().width());
  ui_.Option2 = new QRadioButton("Deep-Sky", ui_.Frame2);
  ui_.Option2->setObjectName("Option2");
  FitToText(ui_.Option2, Tw(2880, 240, 1095, 255), ui_.Option2->sizeHint().width());
  ui_.Option1->setChecked(true);
  // A selection, by a click or by the program, sets the mode at once.
  connect(ui_.Option1, &QRadioButton::toggled, this, [](bool on) {
    if (on) ModVT::DeconvMode = -1;
  });
  connect(ui_.Option2, &QRadioButton::toggled, this, [](bool on) {
    if (on) ModVT::DeconvMode = 0;
  });

  ui_.cmdApply = new QPushButton("&Apply", this);
  ui_.cmdApply->setObjectName("cmdApply");
  ui_.cmdApply->setGeometry(Tw(120, 1320, 1335, 375));
  ui_.cmdApply->setDefault(true);
  ui_.cmdCancel = new QPushButton("&Cancel", this);
  ui_.cmdCancel->setObjectName("cmdCancel");
  ui_.cmdCancel->setGeometry(Tw(3000, 1320, 1335, 375));
  ui_.cmdCancel->setAutoDefault(false);
  connect(ui_.cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(ui_.cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  // The progress frame takes no input; it stays readable rather than greyed.
  ui_.Frame1 = new QGroupBox(this);
  ui_.Frame1->setObjectName("Frame1");
  ui_.Frame1->setGeometry(Tw(120, 1920, 4215, 1215));
  ui_.Frame1->setAttribute(Qt::WA_TransparentForMouseEvents);
  ui_.Frame1->setFocusPolicy(Qt::NoFocus);
  ui_.Frame1->setVisible(false);
  ui_.Label3 = Label(ui_.Frame1, "Iteration Progress", Tw(1560, 195, 1455, 180));
  ui_.ProgressBar1 = new QProgressBar(ui_.Frame1);
  ui_.ProgressBar1->setObjectName("ProgressBar1");
  ui_.ProgressBar1->setGeometry(Tw(135, 435, 3930, 255));
  ui_.ProgressBar1->setRange(0, 100);
  ui_.ProgressBar1->setValue(0);
  ui_.ProgressBar1->setTextVisible(false);
  ui_.Label2 = Label(ui_.Frame1, "Iteration Number", Tw(135, 840, 1215, 255));
  ui_.lblIteration = new QLabel(ui_.Frame1);
  ui_.lblIteration->setObjectName("lblIteration");
  ui_.lblIteration->setTextFormat(Qt::PlainText);
  ui_.Label4 = Label(ui_.Frame1, "RMS Error", Tw(2400, 840, 735, 255));
  // Its place, moved right when the caption before it had to grow.
  QRect iterationPlace = Tw(1440, 840, 615, 255);
  iterationPlace.moveLeft(std::max(iterationPlace.x(), ui_.Label2->geometry().right() + 6));
  iterationPlace.setRight(std::min(iterationPlace.right(), ui_.Label4->x() - 4));
  ui_.lblIteration->setGeometry(iterationPlace);
  ui_.lblError = new QLabel(ui_.Frame1);
  ui_.lblError->setObjectName("lblError");
  ui_.lblError->setTextFormat(Qt::PlainText);
  ui_.lblError->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FitToText(ui_.lblError, Tw(3360, 840, 735, 255), ui_.lblError->fontMetrics().horizontalAdvance("100.00 %") + 2,
      true);

  // Creation: the radius held, in the box and (times 10) in the up-down
  // button, whose change writes its own form of the value into the box.
  ui_.txbRad->setText(Q(DeconvRadiusText(ModVT::DeconvRadius)));
  ui_.UpDown1->SetValue(DeconvUpDownValue(ModVT::DeconvRadius));
  Cancelled = -1;
  // Loading: the place beside the owner, and the mode held.
  PlaceFromWindowPosition(this, 5100, 305);
  if (ModVT::DeconvMode == -1)
    ui_.Option1->setChecked(true);
  else
    ui_.Option2->setChecked(true);
  ui_.txbRad->setFocus();
}

frmDeConv::~frmDeConv() = default;

bool frmDeConv::eventFilter(QObject* watched, QEvent* event) {
  // The radius box selects its whole text when it gets the focus.
  if (watched == ui_.txbRad && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, ui_.txbRad, [box = ui_.txbRad] { box->selectAll(); });
  return QDialog::eventFilter(watched, event);
}

void frmDeConv::UpDown1_Change(int value) { ui_.txbRad->setText(Q(DeconvUpDownText(value))); }

void frmDeConv::SetInputsEnabled(bool on) {
  ui_.cmdApply->setEnabled(on);
  ui_.txbRad->setEnabled(on);
  ui_.UpDown1->setEnabled(on);
  ui_.Frame2->setEnabled(on);
}

void frmDeConv::cmdApply_Click() {
  // A click that reaches Apply while its run is in progress does nothing.
  if (running_) return;
  const DeconvRadiusCheck check =
      CheckDeconvRadius(ui_.txbRad->text().toStdString(), ModVT::DeconvRadius);
  switch (check.outcome) {
    case DeconvRadiusCheck::Outcome::NotNumeric:
      platform::Message(check.message, check.caption);
      ui_.txbRad->setFocus();
      return;
    case DeconvRadiusCheck::Outcome::TooSmall:
    case DeconvRadiusCheck::Outcome::TooLarge:
      platform::Message(check.message, check.caption);
      ui_.txbRad->setText(Q(check.text));
      if (check.upDown) ui_.UpDown1->SetValue(*check.upDown);
      ModVT::DeconvRadius = check.radius;
      return;
    case DeconvRadiusCheck::Outcome::Accepted:
      break;
  }
  ModVT::DeconvRadius = check.radius;
  Cancelled = 0;
  ui_.txbRad->setText(Q(check.text));

  running_ = true;
  SetInputsEnabled(false);
  ui_.Frame1->setVisible(true);
  bool ran = false;
  {
    platform::PointerScope busy(platform::Pointer::ArrowHourglass);
    ran = RunDeconvolve();
  }
  running_ = false;
  SetInputsEnabled(true);
  ownerLock_.reset();

  if (!ran) {
    Cancelled = -1;
    done(QDialog::Rejected);
    return;
  }
  if (closeRequested_) {
    // Cancel or the close box during the run: the flag is set, the result
    // is left for the Tools handler to discard.
    done(QDialog::Rejected);
    return;
  }
  finished_ = true;
  accept();
}

bool frmDeConv::RunDeconvolve() {
  PixelBlock block;
  try {
    block = BlockFromState();
  } catch (const std::bad_alloc&) {
    shortOfMemory_ = true;
    return false;
  }
  const DeconvRule rule = ModVT::DeconvMode == 0 ? DeconvRule::DeepSky : DeconvRule::Standard;
  const DeconvParams params = DeconvParams::EightBit(ModVT::DeconvRadius, rule);
  DeconvCallbacks cb;
  cb.progress = [this](Long row, Long rowCount) {
    ModVT::DeconvRowCount = static_cast<Integer>(rowCount);
    ui_.ProgressBar1->setValue(DeconvProgressPercent(row, rowCount));
  };
  cb.yield = [] { platform::YieldInLoop(); };
  cb.cancelled = [] { return ModVT::DeconvCancel; };
  cb.passReport = [this](Integer pass, Single percent) {
    ui_.lblIteration->setText(Q(DeconvIterationText(pass)));
    ui_.lblError->setText(Q(DeconvErrorText(percent)));
  };
  const DeconvResult result = Deconvolve(block, params, cb);
  if (result.shortOfMemory) {
    shortOfMemory_ = true;
    return false;
  }
  if (result.end == DeconvEnd::Refused) {
    platform::Message(result.problem.empty() ? std::string("The image could not be deconvolved.")
                                             : result.problem,
                      "DECONVOLUTION ERROR");
    return false;
  }
  ModVT::PixelBytes = std::move(block.bytes);
  return true;
}

void frmDeConv::cmdCancel_Click() {
  Cancelled = -1;
  done(QDialog::Rejected);
}

void frmDeConv::done(int result) {
  if (result != QDialog::Accepted) Cancelled = -1;
  if (Cancelled == -1) ModVT::DeconvCancel = true;
  if (running_) {
    // The engine is still inside its pass; it sees the flag at the pass's
    // end. The dialog goes from the screen at once, but stays alive (the
    // loop writes its progress) until Apply ends it once the engine has
    // returned; meanwhile the owner takes no input, as it took none while
    // the modal dialog was up.
    closeRequested_ = true;
    ui_.cmdCancel->setEnabled(false);
    if (!ownerLock_ && parentWidget()) ownerLock_ = std::make_unique<WindowInputLock>(parentWidget());
    hide();
    return;
  }
  if (Cancelled == -1) platform::SetPointer(platform::Pointer::Default);
  QDialog::done(result);
}

}  // namespace vt
