#include "dialogs/frmAbout.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/twips.h"
#include "core/ModVT.h"

namespace vt {

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmAbout", "         About Vorell Tandry", 3960, 2835);
  QFont bold("MS Sans Serif");
  bold.setPointSizeF(9.75);
  bold.setBold(true);

  txbAbout = new QPlainTextEdit(this);
  txbAbout->setGeometry(720 / 15, 360 / 15, 2775 / 15, 1695 / 15);
  txbAbout->setFrameStyle(0);
  txbAbout->setReadOnly(true);
  txbAbout->setFont(bold);
  QPalette pal = txbAbout->palette();
  pal.setColor(QPalette::Base, palette().color(QPalette::Button));
  txbAbout->setPalette(pal);
  txbAbout->setPlainText(QString("Vorell Tandry Image Processor, version %1\n\n"
                                 "Image processing for astronomical images.\n\n"
                                 "Made by the Vorell Tandry developers.")
                             .arg(TANDRY_VERSION));

  cmdOK = new QPushButton("OK", this);
  cmdOK->setGeometry(1200 / 15, 2400 / 15, 1215 / 15, 375 / 15);
  cmdOK->setFont(bold);
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

  // Placed from the position stored last.
  PlaceFromWindowPosition(this, 4500, 500);
}

}  // namespace vt
