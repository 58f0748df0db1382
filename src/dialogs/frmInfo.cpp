/*
 * Shows the name, size, pixel dimensions and text header of the current image, and prints that
 * header. The constructor builds the controls and then fills them from ModVT globals, choosing by
 * the image's title between a bitmap, which has no header, and another file, whose header comes
 * from the current slot. The enabled state of RichTextBox1 records that choice, and cmdPrint_Click
 * relies on it. Printing borrows the same text box: its content is replaced by the print layout,
 * printed, and then rebuilt from the slot.
 */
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

namespace {

// Checked before each index into the slot arrays in this dialog: with OpenImageCount 3, slots 0 to
// 2 pass, while 3 and -1 fail.
bool SlotInUse(int s) { return s >= 0 && s < kSlotCount && s < ModVT::OpenImageCount; }

// The box shows plain lines: the stored CR LF become line breaks.
QString BoxText(const std::string& text) {
  QString t = QString::fromStdString(text);
  t.replace("\r\n", "\n");
  // Drops one final break, so the box gets no empty last line: A CR LF B CR LF shows as two lines,
  // not three.
  if (t.endsWith('\n')) t.chop(1);
  return t;
}

std::string SlotHeaderText() {
  return SlotInUse(ModVT::CurrentSlot) ? HeaderText(ModVT::CurrentSlot) : std::string();
}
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
    // A label paints its Window colour only with auto-fill on; without it the white set below
    // would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    l->setFont(readout);
    return l;
  };
  ui_.Label1 = caption("File Name", QRect(8, 6, 220, 16));
  ui_.Label2 = readOut(QRect(8, 24, 220, 22));
  ui_.Label3 = caption("File Size", QRect(238, 6, 104, 16));
  ui_.Label4 = readOut(QRect(238, 24, 104, 22));
  ui_.Label5 = caption("Pixels", QRect(352, 6, 107, 16));
  ui_.Label6 = readOut(QRect(352, 24, 107, 22));
  ui_.Label7 = caption("TEXT HEADER", QRect(8, 54, 200, 16));

  ui_.RichTextBox1 = new QPlainTextEdit(this);
  ui_.RichTextBox1->setObjectName("RichTextBox1");
  ui_.RichTextBox1->setGeometry(8, 72, 451, 138);
  ui_.RichTextBox1->setReadOnly(true);
  // FITS header cards are 80 characters each. Without wrapping, and in a fixed-width font, a card
  // keeps to one line and the columns line up.
  ui_.RichTextBox1->setLineWrapMode(QPlainTextEdit::NoWrap);
  ui_.RichTextBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  QFont bold = font();
  bold.setBold(true);
  ui_.cmdPrint = new QPushButton("&Print Header", this);
  ui_.cmdPrint->setGeometry(110, 218, 110, 32);
  ui_.cmdPrint->setFont(bold);
  // Keeps Enter on Close: an auto-default button would take over as the default while it has the
  // focus.
  ui_.cmdPrint->setAutoDefault(false);
  ui_.cmdPrint->setEnabled(false);
  ui_.cmdOK = new QPushButton("&Close", this);
  ui_.cmdOK->setGeometry(247, 218, 110, 32);
  ui_.cmdOK->setFont(bold);
  ui_.cmdOK->setDefault(true);
  connect(ui_.cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_.cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });

  // A name that does not end in "bmp" or "BMP" shows the slot's header.
  if (!IsBitmapTitle(ModVT::CurrentImageName)) {
    ui_.Label4->setText(SlotInUse(ModVT::CurrentSlot)
                        ? QString::fromStdString(ModVT::SlotFileSizes[ModVT::CurrentSlot])
                        : QString());
    ui_.RichTextBox1->setEnabled(true);
    ui_.Label7->setEnabled(true);
    ui_.cmdPrint->setEnabled(true);
    ui_.RichTextBox1->setPlainText(BoxText(SlotHeaderText()));
  } else {
    // The size of the working bitmap on show, not of the user's file.
    ui_.RichTextBox1->setPlainText("There is no text header for a Windows bitmap.");
    ui_.RichTextBox1->setEnabled(false);
    ui_.Label7->setEnabled(false);
    ui_.cmdPrint->setEnabled(false);
    ui_.Label4->setText(QString::number(static_cast<long long>(ModVT::BmpFileSize)));
  }
  ui_.Label2->setText(QString::fromStdString(ModVT::CurrentImageName));
  ui_.Label6->setText(QString("%1  X  %2")
                      .arg(static_cast<long long>(ModVT::ImageWidth))
                      .arg(static_cast<long long>(ModVT::ImageHeight)));
  PlaceFromWindowPosition(this, 4800, 1125);
  ui_.cmdOK->setFocus();
}

void frmInfo::cmdPrint_Click() {
  // The constructor disables the box for a bitmap, so its notice is not printed as if it were a
  // header, even when this is called directly.
  if (!ui_.RichTextBox1->isEnabled()) return;
  // A cancel ends the command silently.
  QPrinter printer(QPrinter::HighResolution);
  if (!platform::Current().PrinterDialog(printer, this)) return;
  // A title line and a line of 80 blanks over the cards.
  const std::string name =
      SlotInUse(ModVT::CurrentSlot) ? ModVT::SlotNames[ModVT::CurrentSlot] : std::string();
  const QString previous = ui_.RichTextBox1->toPlainText();
  ui_.RichTextBox1->setPlainText(QString::fromStdString("FILE HEADER:  " + name) + "\n" +
                             QString(80, ' ') + "\n" + previous);
  // An unusable printer skips the print; otherwise the printer's state afterwards decides. Both
  // kinds of failure lead to the one message at the end.
  bool printed = printer.isValid();
  if (printed) {
    ui_.RichTextBox1->print(&printer);
    printed = printer.printerState() != QPrinter::Error;
  }
  // The header comes back whether or not the print went through.
  ui_.RichTextBox1->setPlainText(BoxText(SlotHeaderText()));
  // Reported only once the header is back, so the print layout is not left on show behind the
  // message.
  if (!printed)
    platform::Message("The header could not be printed: the printer or its page is not usable.",
                      "PRINT ERROR");
}

}  // namespace vt
