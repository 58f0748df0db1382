// The exponent dialog of the luminance scaling window: the user types the
// exponent of the scaling type "Select Exponent...". It changes nothing but
// ModVT::ScaleExponent, and only when the entry is accepted.
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vt {

class frmPower : public QDialog {
  Q_OBJECT
 public:
  // Placed at (WindowLeft + 5325, WindowTop + 600) twips, the text box
  // showing the exponent in force.
  explicit frmPower(QWidget* owner = nullptr);

  struct Controls {
    QLabel* Label1 = nullptr;
    QLineEdit* txbExp = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
  };
  const Controls& ui() const { return ui_; }

  void cmdOK_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Controls ui_;
};

}  // namespace vt
