// The image information dialog: name, file size and pixel size of the image
// on show and, for a FITS image, its header, which it can print.
#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vt {

class frmInfo : public QDialog {
  Q_OBJECT
 public:
  explicit frmInfo(QWidget* owner = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QPlainTextEdit* RichTextBox1;
  QPushButton* cmdPrint;
  QPushButton* cmdOK;

  // "&Print Header": the header, under a title line, to the printer.
  void cmdPrint_Click();
};

}  // namespace vt
