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

  // The dialog's controls, by their design names.
  struct Controls {
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QPlainTextEdit* RichTextBox1 = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdOK = nullptr;
  };
  const Controls& ui() const { return ui_; }

  // "&Print Header": the header, under a title line, to the printer.
  void cmdPrint_Click();

 private:
  Controls ui_;
};

}  // namespace vt
