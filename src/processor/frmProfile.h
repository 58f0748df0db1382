// The XY profile: bar charts of the marked row and column, 100 pixels
// around the marked pixel.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace vt {

class PictureBox;

class frmProfile : public QDialog {
  Q_OBJECT
 public:
  explicit frmProfile(QWidget* owner = nullptr);
  // The dialog's controls, by their design names.
  struct Controls {
    PictureBox* picXP = nullptr;
    PictureBox* picYP = nullptr;
    QPushButton* cmdRefresh = nullptr;  // "&Remove Grid"
    QPushButton* cmdGrid = nullptr;     // "&Show Grid"
    QPushButton* cmdClose = nullptr;
  };
  const Controls& ui() const { return ui_; }

  void cmdRefresh_Click();
  void cmdGrid_Click();

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // The axes' ticks and texts beside both plots, drawn on the window.
  void ProfileScale(class QPainter& p, const PictureBox* box, bool yPlot);
  Controls ui_;
};

}  // namespace vt
