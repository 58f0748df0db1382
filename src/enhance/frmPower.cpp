/*
 * Lets the user type one number in a dialog and keeps it in a global that the scaling code reads.
 * The constructor fills the box from ModVT::ScaleExponent, cmdOK_Click checks the text and writes
 * the number back, and Cancel leaves the global as it was. The caller learns the outcome from that
 * global, and must bring the window position globals up to date before constructing the dialog.
 */
#include "enhance/frmPower.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/twips.h"
#include "core/ModVT.h"
#include "enhance/ops/exponent_entry.h"
#include "platform/platform.h"

namespace vt {

frmPower::frmPower(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmPower", "  Scale Exponent Selection", 4005, 1950);
  QFont bold = font();
  bold.setBold(true);
  bold.setPointSizeF(9.75);

  ui_.Label1 = new QLabel("Select Exponent", this);
  ui_.Label1->setObjectName("Label1");
  ui_.Label1->setFont(bold);
  FitToText(ui_.Label1, Tw(240, 525, 1935, 255), TextWidth(ui_.Label1, ui_.Label1->text()));
  ui_.txbExp = new QLineEdit(this);
  ui_.txbExp->setObjectName("txbExp");
  ui_.txbExp->setFont(bold);
  ui_.txbExp->setAlignment(Qt::AlignCenter);
  ui_.txbExp->setGeometry(Tw(2640, 480, 1095, 375));
  ui_.txbExp->installEventFilter(this);
  ui_.cmdOK = new QPushButton("&OK", this);
  ui_.cmdOK->setObjectName("cmdOK");
  ui_.cmdOK->setFont(bold);
  ui_.cmdOK->setGeometry(Tw(240, 1320, 1095, 375));
  ui_.cmdOK->setDefault(true);
  ui_.cmdCancel = new QPushButton("&Cancel", this);
  ui_.cmdCancel->setObjectName("cmdCancel");
  ui_.cmdCancel->setFont(bold);
  ui_.cmdCancel->setGeometry(Tw(2640, 1320, 1095, 375));
  // Esc rejects a dialog by itself; the cancel button does the same.
  connect(ui_.cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_.cmdOK, &QPushButton::clicked, this, &frmPower::cmdOK_Click);
  setTabOrder(ui_.txbExp, ui_.cmdOK);
  setTabOrder(ui_.cmdOK, ui_.cmdCancel);

  PlaceFromWindowPosition(this, 5325, 600);
  ui_.txbExp->setText(QString::fromStdString(ExponentText(ModVT::ScaleExponent)));
  ui_.txbExp->setFocus();
  ui_.txbExp->selectAll();
}

// An empty entry.exponent means the text was refused: the message is shown and the dialog stays
// open with the text selected for retyping. The global is written before accept(), so the new
// value is in place when the modal call returns.
void frmPower::cmdOK_Click() {
  const ExponentEntry entry = CheckExponentEntry(ui_.txbExp->text().toStdString());
  if (!entry.exponent) {
    platform::Message(entry.message, entry.caption);
    ui_.txbExp->setFocus();
    ui_.txbExp->selectAll();
    return;
  }
  ModVT::ScaleExponent = *entry.exponent;
  accept();
}

bool frmPower::eventFilter(QObject* watched, QEvent* event) {
  // Typing replaces the whole entry: it is selected whenever the box gets
  // the focus (after the click that gave it, which would place the cursor).
  if (watched == ui_.txbExp && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, ui_.txbExp, [box = ui_.txbExp] { box->selectAll(); });
  // The event is passed on rather than consumed, so the box still does its own focus handling
  // before the queued selection runs.
  return QDialog::eventFilter(watched, event);
}

}  // namespace vt
