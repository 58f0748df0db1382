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

  // The dialog's controls, by their design names.
  struct Controls {
    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* txbComment = nullptr;
    QPushButton* cmdClose = nullptr;
  };
  const Controls& ui() const { return ui_; }

  // True until the finishing work has been done.
  bool unfinished() const { return Unfinished; }

  void cmdClose_Click();

 protected:
  // Every way of closing runs the finishing work once.
  void done(int result) override;

 private:
  void FinishSave();
  Controls ui_;
  bool Unfinished = true;
};

}  // namespace vt
