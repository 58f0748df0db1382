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

  ui_.txbAbout = new QPlainTextEdit(this);
  ui_.txbAbout->setGeometry(720 / 15, 360 / 15, 2775 / 15, 1695 / 15);
  ui_.txbAbout->setFrameStyle(0);
  ui_.txbAbout->setReadOnly(true);
  ui_.txbAbout->setFont(bold);
  QPalette pal = ui_.txbAbout->palette();
  pal.setColor(QPalette::Base, palette().color(QPalette::Button));
  ui_.txbAbout->setPalette(pal);
  ui_.txbAbout->setPlainText(QString("Vorell Tandry Image Processor, version %1\n\n"
                                 "Image processing for astronomical images.\n"
                                 "Made by the Vorell Tandry developers.")
                             .arg(TANDRY_VERSION));

  ui_.cmdOK = new QPushButton("OK", this);
  ui_.cmdOK->setGeometry(1200 / 15, 2400 / 15, 1215 / 15, 375 / 15);
  FitAboutText();
  ui_.cmdOK->setFont(bold);
  ui_.cmdOK->setDefault(true);
  connect(ui_.cmdOK, &QPushButton::clicked, this, &QDialog::accept);

  // Placed from the position stored last.
  PlaceFromWindowPosition(this, 4500, 500);
}

void frmAbout::FitAboutText() {
  // The text shown whole, without a scroll bar: where the font needs more
  // room than the design gives, the box grows down towards the button, then
  // to both sides, as little as it takes.
  const QString text = ui_.txbAbout->toPlainText();
  const QFontMetrics fm(ui_.txbAbout->font());
  const int margin = static_cast<int>(ui_.txbAbout->document()->documentMargin());
  auto needed = [&](int width) {
    const QRect r = fm.boundingRect(QRect(0, 0, width - 2 * margin - 4, 10000),
                                    Qt::TextWordWrap, text);
    // A line's worth more: the box scrolls as soon as its last line is not
    // wholly inside.
    return r.height() + 2 * margin + fm.lineSpacing();
  };
  QRect r = ui_.txbAbout->geometry();
  const int lowest = ui_.cmdOK->y() - 4;
  r.setHeight(std::max(r.height(), std::min(needed(r.width()), lowest - r.y())));
  while (needed(r.width()) > r.height() && r.left() > 4 && r.right() < width() - 5)
    r.adjust(-1, 0, 1, 0);
  ui_.txbAbout->setGeometry(r);
}

}  // namespace vt
