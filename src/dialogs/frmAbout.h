// The About box: the program's name, version and maker.
#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vt {

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* owner = nullptr);
  QPlainTextEdit* txbAbout;
  QPushButton* cmdOK;

 private:
  void FitAboutText();
};

}  // namespace vt
