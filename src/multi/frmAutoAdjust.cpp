/*
 * Builds the small modal dialog that sets the radius and threshold for star centring, and checks
 * both entries. The settings live in ModVT's AutoAdjustRadius, AutoAdjustThreshold and
 * AutoAdjustOn: the constructor fills the boxes and up-downs from the first two and clears the
 * third. An up-down writes its box, but a typed number is not sent back to the up-down.
 * cmdApply_Click therefore reads only the boxes, and sets AutoAdjustOn and closes the dialog once
 * both numbers pass in the same click.
 */
#include "multi/frmAutoAdjust.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "app/twips.h"
#include "app/up_down.h"
#include "core/ModVT.h"
#include "platform/platform.h"

namespace vt {

namespace {

QLabel* Label(QWidget* parent, const char* name, const char* text, QRect r) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  FitToText(l, r, l->sizeHint().width());
  return l;
}

QLineEdit* Box(QWidget* parent, const char* name, QRect r) {
  auto* b = new QLineEdit(parent);
  b->setObjectName(name);
  b->setGeometry(r);
  b->setAlignment(Qt::AlignCenter);
  return b;
}

// The constructor connects the change handlers after creating both up-downs, so the start value
// given here writes nothing into a box.
UpDown* Spinner(QWidget* parent, const char* name, QRect r, int lo, int hi, int value) {
  auto* u = new UpDown(parent);
  u->setObjectName(name);
  u->setGeometry(r);
  u->SetRange(lo, hi);
  u->SetStep(1);
  u->SetValue(value);
  return u;
}

// An entry rounded half to even; a value beyond 16 bits is kept as it is,
// so that it falls on its side of the limits instead of wrapping.
double Rounded(double v) { return std::nearbyint(v); }

}  // namespace

frmAutoAdjust::frmAutoAdjust(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmAutoAdjust", "  Auto-Adjust", 3930, 1920);
  setWindowModality(Qt::ApplicationModal);
  UseLayoutFont(this);

  ui_.Label1 = Label(this, "Label1", "Capture Radius", Tw(120, 210, 2055, 255));
  ui_.txbRad = Box(this, "txbRad", Tw(2280, 150, 855, 315));
  ui_.UpDown1 = Spinner(this, "UpDown1", Tw(3135, 150, 255, 315), 1, 10, 5);
  ui_.Label2 = Label(this, "Label2", "Background Threshold", Tw(120, 690, 2055, 255));
  ui_.txbThresh = Box(this, "txbThresh", Tw(2280, 630, 855, 315));
  ui_.UpDown2 = Spinner(this, "UpDown2", Tw(3135, 630, 255, 315), 0, 50, 10);
  ui_.cmdApply = new QPushButton("&Apply", this);
  ui_.cmdApply->setObjectName("cmdApply");
  ui_.cmdApply->setGeometry(Tw(120, 1200, 1455, 375));
  ui_.cmdApply->setDefault(true);
  ui_.cmdCancel = new QPushButton("&Cancel", this);
  ui_.cmdCancel->setObjectName("cmdCancel");
  ui_.cmdCancel->setGeometry(Tw(2160, 1200, 1455, 375));
  // Keeps Cancel from taking over as the default button when it gets the focus, which Qt would
  // otherwise allow inside a dialog.
  ui_.cmdCancel->setAutoDefault(false);

  connect(ui_.UpDown1, &UpDown::valueChanged, this, &frmAutoAdjust::UpDown1_Change);
  connect(ui_.UpDown2, &UpDown::valueChanged, this, &frmAutoAdjust::UpDown2_Change);
  connect(ui_.cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(ui_.cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  ui_.txbRad->installEventFilter(this);
  ui_.txbThresh->installEventFilter(this);

  // Centring stays off unless Apply accepts both entries.
  ui_.txbRad->setText(QString::number(ModVT::AutoAdjustRadius));
  ui_.txbThresh->setText(QString::number(ModVT::AutoAdjustThreshold));
  ui_.UpDown1->SetValue(ModVT::AutoAdjustRadius);
  ui_.UpDown2->SetValue(ModVT::AutoAdjustThreshold);
  // Esc and the close box end the dialog without passing through cmdCancel_Click, so the flag has
  // to be down from the start. This also drops the centring left on by an earlier Apply.
  ModVT::AutoAdjustOn = false;
  PlaceFromWindowPosition(this, 2595, 300);
}

frmAutoAdjust::~frmAutoAdjust() = default;

// Selects the whole entry when a box gains the focus, so that typing replaces the old number. The
// event is passed on, not consumed, because the box still needs it for its own focus handling.
bool frmAutoAdjust::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == ui_.txbRad || watched == ui_.txbThresh)) {
    auto* box = static_cast<QLineEdit*>(watched);
    // After the focus change has placed the cursor, or the click would undo it.
    QTimer::singleShot(0, box, [box] { box->selectAll(); });
  }
  return QDialog::eventFilter(watched, event);
}

// Overwrites whatever was typed. With the up-down at 5 and 8 typed in the box, one step up shows
// 6, not 9.
void frmAutoAdjust::UpDown1_Change(int value) { ui_.txbRad->setText(QString::number(value)); }

void frmAutoAdjust::UpDown2_Change(int value) { ui_.txbThresh->setText(QString::number(value)); }

void frmAutoAdjust::cmdApply_Click() {
  const std::optional<double> rad = ParseNumber(ui_.txbRad->text().toStdString());
  if (!rad) {
    platform::Message("Non-Numeric Input!", "DATA ENTRY ERROR");
    ui_.txbRad->setFocus();
    return;
  }
  // The sign is dropped before rounding, so -3 counts as 3. Halves go to the even neighbour: 10.5
  // becomes 10 and passes, while 0.5 becomes 0 and is raised to the minimum.
  const double r = Rounded(std::fabs(*rad));
  if (r >= 11) {
    platform::Message("The maximum radius is 10 pixels!", "MAXIMUM VALUE");
    // An entry out of range is replaced by the nearest limit and the dialog stays open, so the
    // user sees the corrected number and has to press Apply again.
    ModVT::AutoAdjustRadius = 10;
    ui_.UpDown1->SetValue(10);
    ui_.txbRad->setText("10");
    ui_.txbRad->setFocus();
    return;
  }
  if (r < 1) {
    platform::Message("The minimum radius is 1 pixel.", "MINIMUM VALUE");
    ModVT::AutoAdjustRadius = 1;
    ui_.UpDown1->SetValue(1);
    ui_.txbRad->setText("1");
    ui_.txbRad->setFocus();
    return;
  }
  // Stored before the threshold is looked at, so a rejected threshold still leaves the new radius
  // in ModVT, with centring off.
  ModVT::AutoAdjustRadius = static_cast<Integer>(r);

  const std::optional<double> th = ParseNumber(ui_.txbThresh->text().toStdString());
  if (!th) {
    platform::Message("Non-Numeric Input!", "DATA ENTRY ERROR");
    ui_.txbThresh->setFocus();
    return;
  }
  // The sign is kept here, unlike the radius, so -3 is answered with the minimum message. An entry
  // of 50.5 rounds to 50 and passes; 50.6 rounds to 51 and is cut to 50.
  const double t = Rounded(*th);
  if (t >= 51) {
    platform::Message("The maximum luminance background is 50!", "MAXIMUM VALUE");
    ModVT::AutoAdjustThreshold = 50;
    ui_.UpDown2->SetValue(50);
    ui_.txbThresh->setText("50");
    ui_.txbThresh->setFocus();
    return;
  }
  if (t < 0) {
    platform::Message("The minimum luminance background is 0.", "MINIMUM VALUE");
    ModVT::AutoAdjustThreshold = 0;
    ui_.UpDown2->SetValue(0);
    ui_.txbThresh->setText("0");
    ui_.txbThresh->setFocus();
    return;
  }
  ModVT::AutoAdjustThreshold = static_cast<Integer>(t);
  ModVT::AutoAdjustOn = true;
  accept();
}

void frmAutoAdjust::cmdCancel_Click() {
  ModVT::AutoAdjustOn = false;
  reject();
}

}  // namespace vt
