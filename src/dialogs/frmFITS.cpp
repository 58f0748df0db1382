#include "dialogs/frmFITS.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "app/twips.h"
#include "core/ModVT.h"
#include "core/slots.h"
#include "formats/fits_output.h"

namespace vt {

using namespace ModVT;

frmFITS::frmFITS(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmFITS", " Save Options", 3660, 2745);
  UseLayoutFont(this);

  Frame1 = new QFrame(this);
  Frame1->setObjectName("Frame1");
  Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Frame1->setGeometry(Tw(120, 60, 3375, 555));
  Label1 = new QLabel("Bits Per Pixel", Frame1);
  Label1->setObjectName("Label1");
  Label1->setGeometry(Tw(180, 165, 1335, 255));
  Option1 = new QRadioButton("&8", Frame1);
  Option1->setObjectName("Option1");
  Option1->setGeometry(Tw(1680, 150, 615, 285));
  Option2 = new QRadioButton("&16", Frame1);
  Option2->setObjectName("Option2");
  Option2->setGeometry(Tw(2460, 150, 735, 285));

  Label4 = new QLabel(" Add a Comment to the Header   (68 Characters Maximum)", this);
  Label4->setObjectName("Label4");
  Label4->setTextFormat(Qt::PlainText);
  // One line where the font allows it; otherwise the text wraps onto a
  // second line, and the comment box moves down and gets shorter, so the
  // caption is always shown whole.
  const QRect labelPlace = Tw(60, 705, 3540, 255);
  QRect boxPlace = Tw(120, 990, 3375, 735);
  const QRect buttonPlace = Tw(1035, 1860, 1575, 420);
  if (Label4->fontMetrics().horizontalAdvance(Label4->text()) + 2 <= labelPlace.width()) {
    Label4->setGeometry(labelPlace);
  } else {
    Label4->setWordWrap(true);
    const int h = std::max(labelPlace.height(), Label4->heightForWidth(labelPlace.width()));
    Label4->setGeometry(labelPlace.x(), labelPlace.y(), labelPlace.width(), h);
    const int top = std::max(boxPlace.y(), labelPlace.y() + h + 2);
    boxPlace.setTop(top);
    boxPlace.setBottom(std::min(boxPlace.bottom(), buttonPlace.y() - 5));
  }

  txbComment = new QPlainTextEdit(this);
  txbComment->setObjectName("txbComment");
  txbComment->setGeometry(boxPlace);
  txbComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txbComment->setTabChangesFocus(true);

  cmdClose = new QPushButton("&Finish Save", this);
  cmdClose->setObjectName("cmdClose");
  cmdClose->setGeometry(buttonPlace);
  QFont bold("MS Sans Serif");
  bold.setPointSizeF(9.75);
  bold.setBold(true);
  cmdClose->setFont(bold);
  cmdClose->setDefault(true);
  cmdClose->setAutoDefault(true);
  connect(cmdClose, &QPushButton::clicked, this, &frmFITS::cmdClose_Click);

  // Opening.
  // 1. Placed from the position the caller stored last.
  PlaceFromWindowPosition(this, 500, 305);
  // 2.
  Unfinished = true;
  // 3. A processed image is written at 8 bits only.
  if (HasProcessedMark(CurrentFileTitle)) PixelType = 1;
  // 4.
  txbComment->clear();
  // 5. 32-bit data (4, -4) can be brought to 16 bits, so "&16" stays
  // enabled for every type but 1.
  Option2->setEnabled(PixelType != 1);
  Option1->setChecked(true);

  connect(Option1, &QRadioButton::clicked, this, [] { PixelType = 1; });
  connect(Option2, &QRadioButton::clicked, this, [] { PixelType = 2; });
  txbComment->setFocus();
}

void frmFITS::cmdClose_Click() {
  Unfinished = false;
  FinishSave();
  accept();
}

void frmFITS::done(int result) {
  if (Unfinished) {
    Unfinished = false;
    FinishSave();
  }
  QDialog::done(result);
}

void frmFITS::FinishSave() {
  // The comment card's value: the text in quotes, cut at 68 characters,
  // one byte per character. A line break in the box counts as the two
  // characters (carriage return, line feed) it is in the text box the
  // 68-character rule was made for; both become blanks in the card.
  QString typed = txbComment->toPlainText();
  typed.replace(QChar('\n'), QStringLiteral("\r\n"));
  FitsComment = MakeFitsComment(typed.toStdString());
  PixelType = Option1->isChecked() ? 1 : 2;
}

}  // namespace vt
