// The aligner's Auto-Adjust dialog: the capture radius and the background
// threshold of the star centring; Apply checks both and switches centring
// on, Cancel, Esc and the close box leave it off.
#pragma once
#include <QDialog>

#include "pixels/numbers.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vt {

class UpDown;

class frmAutoAdjust : public QDialog {
  Q_OBJECT
 public:
  explicit frmAutoAdjust(QWidget* owner = nullptr);
  ~frmAutoAdjust() override;

  struct Controls {
    QLabel* Label1 = nullptr;
    QLineEdit* txbRad = nullptr;
    UpDown* UpDown1 = nullptr;  // 1..10, not bound to txbRad
    QLabel* Label2 = nullptr;
    QLineEdit* txbThresh = nullptr;
    UpDown* UpDown2 = nullptr;  // 0..50, not bound to txbThresh
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;
  };
  const Controls& ui() const { return ui_; }

  void cmdApply_Click();
  void cmdCancel_Click();
  void UpDown1_Change(int value);
  void UpDown2_Change(int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Controls ui_;
};

}  // namespace vt
