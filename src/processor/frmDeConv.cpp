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

using namespace ModVT;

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

  Label1 = Label(this, "Radius (HWHM) of PSF In Pixels", Tw(120, 210, 3135, 255));

  txbRad = new QLineEdit(this);
  txbRad->setObjectName("txbRad");
  txbRad->setGeometry(Tw(3480, 120, 615, 375));
  txbRad->setAlignment(Qt::AlignCenter);
  QFont boxFont("MS Sans Serif");
  boxFont.setPointSizeF(9.75);
  txbRad->setFont(boxFont);
  txbRad->installEventFilter(this);

  UpDown1 = new UpDown(this);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setGeometry(Tw(4080, 120, 240, 375));
  UpDown1->SetRange(5, 200);
  UpDown1->SetStep(1);
  UpDown1->SetValue(20);
  connect(UpDown1, &UpDown::valueChanged, this, &frmDeConv::UpDown1_Change);

  Frame2 = new QGroupBox(this);
  Frame2->setObjectName("Frame2");
  Frame2->setGeometry(Tw(120, 555, 4215, 615));
  Option1 = new QRadioButton("Standard", Frame2);
  Option1->setObjectName("Option1");
  FitToText(Option1, Tw(240, 240, 975, 255), Option1->sizeHint().width());
  Option2 = new QRadioButton("Deep-Sky", Frame2);
  Option2->setObjectName("Option2");
  FitToText(Option2, Tw(2880, 240, 1095, 255), Option2->sizeHint().width());
  Option1->setChecked(true);
  // A selection, by a click or by the program, sets the mode at once.
  connect(Option1, &QRadioButton::toggled, this, [](bool on) {
    if (on) DeconvMode = -1;
  });
  connect(Option2, &QRadioButton::toggled, this, [](bool on) {
    if (on) DeconvMode = 0;
  });

  cmdApply = new QPushButton("&Apply", this);
  cmdApply->setObjectName("cmdApply");
  cmdApply->setGeometry(Tw(120, 1320, 1335, 375));
  cmdApply->setDefault(true);
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdCancel->setGeometry(Tw(3000, 1320, 1335, 375));
  cmdCancel->setAutoDefault(false);
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  // The progress frame takes no input; it stays readable rather than greyed.
  Frame1 = new QGroupBox(this);
  Frame1->setObjectName("Frame1");
  Frame1->setGeometry(Tw(120, 1920, 4215, 1215));
  Frame1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Frame1->setFocusPolicy(Qt::NoFocus);
  Frame1->setVisible(false);
  Label3 = Label(Frame1, "Iteration Progress", Tw(1560, 195, 1455, 180));
  ProgressBar1 = new QProgressBar(Frame1);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(Tw(135, 435, 3930, 255));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  Label2 = Label(Frame1, "Iteration Number", Tw(135, 840, 1215, 255));
  lblIteration = new QLabel(Frame1);
  lblIteration->setObjectName("lblIteration");
  lblIteration->setTextFormat(Qt::PlainText);
  Label4 = Label(Frame1, "RMS Error", Tw(2400, 840, 735, 255));
  // Its place, moved right when the caption before it had to grow.
  QRect iterationPlace = Tw(1440, 840, 615, 255);
  iterationPlace.moveLeft(std::max(iterationPlace.x(), Label2->geometry().right() + 6));
  iterationPlace.setRight(std::min(iterationPlace.right(), Label4->x() - 4));
  lblIteration->setGeometry(iterationPlace);
  lblError = new QLabel(Frame1);
  lblError->setObjectName("lblError");
  lblError->setTextFormat(Qt::PlainText);
  lblError->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FitToText(lblError, Tw(3360, 840, 735, 255), lblError->fontMetrics().horizontalAdvance("100.00 %") + 2,
      true);

  // 1. Creation: the radius held, in the box and (times 10) in the up-down
  // button, whose change writes its own form of the value into the box.
  txbRad->setText(Q(DeconvRadiusText(DeconvRadius)));
  UpDown1->SetValue(DeconvUpDownValue(DeconvRadius));
  Cancelled = -1;
  // Loading: the place beside the owner, and the mode held.
  PlaceFromWindowPosition(this, 5100, 305);
  if (DeconvMode == -1)
    Option1->setChecked(true);
  else
    Option2->setChecked(true);
  txbRad->setFocus();
}

frmDeConv::~frmDeConv() = default;

bool frmDeConv::eventFilter(QObject* watched, QEvent* event) {
  // The radius box selects its whole text when it gets the focus.
  if (watched == txbRad && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, txbRad, [box = txbRad] { box->selectAll(); });
  return QDialog::eventFilter(watched, event);
}

void frmDeConv::UpDown1_Change(int value) { txbRad->setText(Q(DeconvUpDownText(value))); }

void frmDeConv::SetInputsEnabled(bool on) {
  cmdApply->setEnabled(on);
  txbRad->setEnabled(on);
  UpDown1->setEnabled(on);
  Frame2->setEnabled(on);
}

void frmDeConv::cmdApply_Click() {
  // A click that reaches Apply while its run is in progress does nothing.
  if (running_) return;
  const DeconvRadiusCheck check = CheckDeconvRadius(txbRad->text().toStdString(), DeconvRadius);
  switch (check.outcome) {
    case DeconvRadiusCheck::Outcome::NotNumeric:
      platform::Message(check.message, check.caption);
      txbRad->setFocus();
      return;
    case DeconvRadiusCheck::Outcome::TooSmall:
    case DeconvRadiusCheck::Outcome::TooLarge:
      platform::Message(check.message, check.caption);
      txbRad->setText(Q(check.text));
      if (check.upDown) UpDown1->SetValue(*check.upDown);
      DeconvRadius = check.radius;
      return;
    case DeconvRadiusCheck::Outcome::Accepted:
      break;
  }
  DeconvRadius = check.radius;
  Cancelled = 0;
  txbRad->setText(Q(check.text));

  running_ = true;
  SetInputsEnabled(false);
  Frame1->setVisible(true);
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
  PixelBlock block = BlockFromState();
  const DeconvRule rule = DeconvMode == 0 ? DeconvRule::DeepSky : DeconvRule::Standard;
  const DeconvParams params = DeconvParams::EightBit(DeconvRadius, rule);
  DeconvCallbacks cb;
  cb.progress = [this](Long row, Long rowCount) {
    DeconvRowCount = static_cast<Integer>(rowCount);
    ProgressBar1->setValue(DeconvProgressPercent(row, rowCount));
  };
  cb.yield = [] { platform::YieldInLoop(); };
  cb.cancelled = [] { return DeconvCancel; };
  cb.passReport = [this](Integer pass, Single percent) {
    lblIteration->setText(Q(DeconvIterationText(pass)));
    lblError->setText(Q(DeconvErrorText(percent)));
  };
  const DeconvResult result = Deconvolve(block, params, cb);
  if (result.end == DeconvEnd::Refused) {
    platform::Message(result.problem.empty() ? std::string("The image could not be deconvolved.")
                                             : result.problem,
                      "DECONVOLUTION ERROR");
    return false;
  }
  PixelBytes = std::move(block.bytes);
  return true;
}

void frmDeConv::cmdCancel_Click() {
  Cancelled = -1;
  done(QDialog::Rejected);
}

void frmDeConv::done(int result) {
  if (result != QDialog::Accepted) Cancelled = -1;
  if (Cancelled == -1) DeconvCancel = true;
  if (running_) {
    // The engine is still inside its pass; it sees the flag at the pass's
    // end. The dialog goes from the screen at once, but stays alive (the
    // loop writes its progress) until Apply ends it once the engine has
    // returned; meanwhile the owner takes no input, as it took none while
    // the modal dialog was up.
    closeRequested_ = true;
    cmdCancel->setEnabled(false);
    if (!ownerLock_ && parentWidget()) ownerLock_ = std::make_unique<WindowInputLock>(parentWidget());
    hide();
    return;
  }
  if (Cancelled == -1) platform::SetPointer(platform::Pointer::Default);
  QDialog::done(result);
}

}  // namespace vt
