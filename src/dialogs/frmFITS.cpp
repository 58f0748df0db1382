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

frmFITS::frmFITS(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmFITS", " Save Options", 3660, 2745);
  UseLayoutFont(this);

  ui_.Frame1 = new QFrame(this);
  ui_.Frame1->setObjectName("Frame1");
  ui_.Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  ui_.Frame1->setGeometry(Tw(120, 60, 3375, 555));
  ui_.Label1 = new QLabel("Bits Per Pixel", ui_.Frame1);
  ui_.Label1->setObjectName("Label1");
  ui_.Label1->setGeometry(Tw(180, 165, 1335, 255));
  ui_.Option1 = new QRadioButton("&8", ui_.Frame1);
  ui_.Option1->setObjectName("Option1");
  ui_.Option1->setGeometry(Tw(1680, 150, 615, 285));
  ui_.Option2 = new QRadioButton("&16", ui_.Frame1);
  ui_.Option2->setObjectName("Option2");
  ui_.Option2->setGeometry(Tw(2460, 150, 735, 285));

  ui_.Label4 = new QLabel(" Add a Comment to the Header   (68 Characters Maximum)", this);
  ui_.Label4->setObjectName("Label4");
  ui_.Label4->setTextFormat(Qt::PlainText);
  // The caption stays on one line: a second line would not line up with
  // the first and would push the comment box down. Where the font needs
  // more room than the label's place, the label and the dialog grow by just
  // that much, and the frame and the comment box with them so that their
  // margins stay; the button stays centred.
  QRect labelPlace = Tw(60, 705, 3540, 255);
  QRect boxPlace = Tw(120, 990, 3375, 735);
  QRect buttonPlace = Tw(1035, 1860, 1575, 420);
  const int extra = std::max(0, TextWidth(ui_.Label4, ui_.Label4->text()) - labelPlace.width());
  if (extra > 0) {
    setFixedSize(width() + extra, height());
    labelPlace.setWidth(labelPlace.width() + extra);
    boxPlace.setWidth(boxPlace.width() + extra);
    buttonPlace.translate(extra / 2, 0);
    QRect frame = ui_.Frame1->geometry();
    frame.setWidth(frame.width() + extra);
    ui_.Frame1->setGeometry(frame);
  }
  ui_.Label4->setGeometry(labelPlace);

  ui_.txbComment = new QPlainTextEdit(this);
  ui_.txbComment->setObjectName("txbComment");
  ui_.txbComment->setGeometry(boxPlace);
  ui_.txbComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ui_.txbComment->setTabChangesFocus(true);

  ui_.cmdClose = new QPushButton("&Finish Save", this);
  ui_.cmdClose->setObjectName("cmdClose");
  ui_.cmdClose->setGeometry(buttonPlace);
  QFont bold("MS Sans Serif");
  bold.setPointSizeF(9.75);
  bold.setBold(true);
  ui_.cmdClose->setFont(bold);
  ui_.cmdClose->setDefault(true);
  ui_.cmdClose->setAutoDefault(true);
  connect(ui_.cmdClose, &QPushButton::clicked, this, &frmFITS::cmdClose_Click);

  // Placed from the position the caller stored last.
  PlaceFromWindowPosition(this, 500, 305);
  Unfinished = true;
  // A processed image is written at 8 bits only.
  if (HasProcessedMark(ModVT::CurrentFileTitle)) ModVT::PixelType = 1;
  ui_.txbComment->clear();
  // 32-bit data (4, -4) can be brought to 16 bits, so "&16" stays
  // enabled for every type but 1.
  ui_.Option2->setEnabled(ModVT::PixelType != 1);
  ui_.Option1->setChecked(true);

  connect(ui_.Option1, &QRadioButton::clicked, this, [] { ModVT::PixelType = 1; });
  connect(ui_.Option2, &QRadioButton::clicked, this, [] { ModVT::PixelType = 2; });
  ui_.txbComment->setFocus();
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
  QString typed = ui_.txbComment->toPlainText();
  typed.replace(QChar('\n'), QStringLiteral("\r\n"));
  ModVT::FitsComment = MakeFitsComment(typed.toStdString());
  ModVT::PixelType = ui_.Option1->isChecked() ? 1 : 2;
}

}  // namespace vt
