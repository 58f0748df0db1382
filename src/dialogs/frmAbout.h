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
  // The dialog's controls, by their design names.
  struct Controls {
    QPlainTextEdit* txbAbout = nullptr;
    QPushButton* cmdOK = nullptr;
  };
  const Controls& ui() const { return ui_; }

 private:
  void FitAboutText();
  Controls ui_;
};

}  // namespace vt
