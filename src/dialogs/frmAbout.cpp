#include "dialogs/frmAbout.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextDocument>
#include <algorithm>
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
                                 "Image processing for astronomical images.\n"
                                 "Made by the Vorell Tandry developers.")
                             .arg(TANDRY_VERSION));

  cmdOK = new QPushButton("OK", this);
  cmdOK->setGeometry(1200 / 15, 2400 / 15, 1215 / 15, 375 / 15);
  FitAboutText();
  cmdOK->setFont(bold);
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

  // Placed from the position stored last.
  PlaceFromWindowPosition(this, 4500, 500);
}

void frmAbout::FitAboutText() {
  // The text shown whole, without a scroll bar: where the font needs more
  // room than the design gives, the box grows down towards the button, then
  // to both sides, as little as it takes.
  const QString text = txbAbout->toPlainText();
  const QFontMetrics fm(txbAbout->font());
  const int margin = static_cast<int>(txbAbout->document()->documentMargin());
  auto needed = [&](int width) {
    const QRect r = fm.boundingRect(QRect(0, 0, width - 2 * margin - 4, 10000),
                                    Qt::TextWordWrap, text);
    // A line's worth more: the box scrolls as soon as its last line is not
    // wholly inside.
    return r.height() + 2 * margin + fm.lineSpacing();
  };
  QRect r = txbAbout->geometry();
  const int lowest = cmdOK->y() - 4;
  r.setHeight(std::max(r.height(), std::min(needed(r.width()), lowest - r.y())));
  while (needed(r.width()) > r.height() && r.left() > 4 && r.right() < width() - 5)
    r.adjust(-1, 0, 1, 0);
  txbAbout->setGeometry(r);
}

}  // namespace vt
