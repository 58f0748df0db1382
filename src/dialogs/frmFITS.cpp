#include "dialogs/frmFITS.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/ModVT.h"
#include "formats/fits_output.h"

namespace vt {

using namespace ModVT;

namespace {
// 15 twips make one pixel.
QRect Tw(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}
}  // namespace

frmFITS::frmFITS(QWidget* owner) : QDialog(owner) {
  setObjectName("frmFITS");
  setWindowTitle(" Save Options");
  // Fixed single border, no minimise or maximise button.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(3660 / 15, 2745 / 15);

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
  Label4->setGeometry(Tw(60, 705, 3540, 255));
  Label4->setWordWrap(false);

  txbComment = new QPlainTextEdit(this);
  txbComment->setObjectName("txbComment");
  txbComment->setGeometry(Tw(120, 990, 3375, 735));
  txbComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txbComment->setTabChangesFocus(true);

  cmdClose = new QPushButton("&Finish Save", this);
  cmdClose->setObjectName("cmdClose");
  cmdClose->setGeometry(Tw(1035, 1860, 1575, 420));
  QFont bold("MS Sans Serif");
  bold.setPointSizeF(9.75);
  bold.setBold(true);
  cmdClose->setFont(bold);
  cmdClose->setDefault(true);
  cmdClose->setAutoDefault(true);
  connect(cmdClose, &QPushButton::clicked, this, &frmFITS::cmdClose_Click);

  // Opening.
  // 1. Placed from the position the caller stored last.
  move(static_cast<int>((WindowLeft + 500) / 15), static_cast<int>((WindowTop + 305) / 15));
  // 2.
  Unfinished = true;
  // 3. A processed image is written at 8 bits only.
  if (!CurrentFileTitle.empty() && CurrentFileTitle[0] == '~') PixelType = 1;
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
  // one byte per character.
  FitsComment = MakeFitsComment(txbComment->toPlainText().toStdString());
  PixelType = Option1->isChecked() ? 1 : 2;
}

}  // namespace vt
