// The FITS save options dialog: the depth of the data (8 or 16 bits per
// pixel) and a comment for the header. It has no Cancel: however it is
// closed (the "&Finish Save" button, the close box, Esc), it returns a depth
// in PixelType and a comment in FitsComment.
#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vt {

class frmFITS : public QDialog {
  Q_OBJECT
 public:
  // Reads WindowLeft, WindowTop, PixelType (the type of the data about to be
  // written) and CurrentFileTitle (a leading "~" forces 8 bits).
  explicit frmFITS(QWidget* owner = nullptr);

  QFrame* Frame1;
  QLabel* Label1;
  QRadioButton* Option1;
  QRadioButton* Option2;
  QLabel* Label4;
  QPlainTextEdit* txbComment;
  QPushButton* cmdClose;

  // True until the finishing work has been done.
  bool Unfinished = true;

  void cmdClose_Click();

 protected:
  // Every way of closing runs the finishing work once.
  void done(int result) override;

 private:
  void FinishSave();
};

}  // namespace vt
