#include "dialogs/frmInfo.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>

#include "app/twips.h"
#include "core/ModVT.h"
#include "core/file_types.h"
#include "core/slots.h"
#include "platform/platform.h"

namespace vt {

using namespace ModVT;

namespace {

bool SlotInUse(int s) { return s >= 0 && s < kSlotCount && s < OpenImageCount; }

// The box shows plain lines: the stored CR LF become line breaks.
QString BoxText(const std::string& text) {
  QString t = QString::fromStdString(text);
  t.replace("\r\n", "\n");
  if (t.endsWith('\n')) t.chop(1);
  return t;
}

std::string SlotHeaderText() { return SlotInUse(CurrentSlot) ? HeaderText(CurrentSlot) : std::string(); }
}  // namespace

frmInfo::frmInfo(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmInfo", "  File Information", 7005, 3885);

  QFont readout("MS Sans Serif");
  readout.setPointSizeF(9.75);
  auto caption = [this](const char* text, QRect r) {
    auto* l = new QLabel(text, this);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(r);
    return l;
  };
  auto readOut = [this, &readout](QRect r) {
    auto* l = new QLabel(this);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    l->setFont(readout);
    return l;
  };
  Label1 = caption("File Name", QRect(8, 6, 220, 16));
  Label2 = readOut(QRect(8, 24, 220, 22));
  Label3 = caption("File Size", QRect(238, 6, 104, 16));
  Label4 = readOut(QRect(238, 24, 104, 22));
  Label5 = caption("Pixels", QRect(352, 6, 107, 16));
  Label6 = readOut(QRect(352, 24, 107, 22));
  Label7 = caption("TEXT HEADER", QRect(8, 54, 200, 16));

  RichTextBox1 = new QPlainTextEdit(this);
  RichTextBox1->setObjectName("RichTextBox1");
  RichTextBox1->setGeometry(8, 72, 451, 138);
  RichTextBox1->setReadOnly(true);
  RichTextBox1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichTextBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  QFont bold = font();
  bold.setBold(true);
  cmdPrint = new QPushButton("&Print Header", this);
  cmdPrint->setGeometry(110, 218, 110, 32);
  cmdPrint->setFont(bold);
  cmdPrint->setAutoDefault(false);
  cmdPrint->setEnabled(false);
  cmdOK = new QPushButton("&Close", this);
  cmdOK->setGeometry(247, 218, 110, 32);
  cmdOK->setFont(bold);
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });

  // 1. A name that does not end in "bmp" or "BMP" shows the slot's header.
  if (!IsBitmapTitle(CurrentImageName)) {
    Label4->setText(SlotInUse(CurrentSlot) ? QString::fromStdString(SlotFileSizes[CurrentSlot])
                                           : QString());
    RichTextBox1->setEnabled(true);
    Label7->setEnabled(true);
    cmdPrint->setEnabled(true);
    RichTextBox1->setPlainText(BoxText(SlotHeaderText()));
  } else {
    // The size of the working bitmap on show, not of the user's file.
    RichTextBox1->setPlainText("There is no text header for a Windows bitmap.");
    RichTextBox1->setEnabled(false);
    Label7->setEnabled(false);
    cmdPrint->setEnabled(false);
    Label4->setText(QString::number(static_cast<long long>(BmpFileSize)));
  }
  // 2, 3.
  Label2->setText(QString::fromStdString(CurrentImageName));
  Label6->setText(QString("%1  X  %2")
                      .arg(static_cast<long long>(ImageWidth))
                      .arg(static_cast<long long>(ImageHeight)));
  // 4.
  PlaceFromWindowPosition(this, 4800, 1125);
  cmdOK->setFocus();
}

void frmInfo::cmdPrint_Click() {
  // 1.
  if (!RichTextBox1->isEnabled()) return;
  // 2, 3. A cancel ends the command silently.
  QPrinter printer(QPrinter::HighResolution);
  if (!platform::Current().PrinterDialog(printer, this)) return;
  // 4. A title line and a line of 80 blanks over the cards.
  const std::string name = SlotInUse(CurrentSlot) ? SlotNames[CurrentSlot] : std::string();
  const QString previous = RichTextBox1->toPlainText();
  RichTextBox1->setPlainText(QString::fromStdString("FILE HEADER:  " + name) + "\n" +
                             QString(80, ' ') + "\n" + previous);
  // 5.
  bool printed = printer.isValid();
  if (printed) {
    RichTextBox1->print(&printer);
    printed = printer.printerState() != QPrinter::Error;
  }
  // 6. The header comes back whether or not the print went through.
  RichTextBox1->setPlainText(BoxText(SlotHeaderText()));
  if (!printed)
    platform::Message("The header could not be printed: the printer or its page is not usable.",
                      "PRINT ERROR");
}

}  // namespace vt
