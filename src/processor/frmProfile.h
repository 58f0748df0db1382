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
  PictureBox* picXP;
  PictureBox* picYP;
  QPushButton* cmdRefresh;  // "&Remove Grid"
  QPushButton* cmdGrid;     // "&Show Grid"
  QPushButton* cmdClose;

  void cmdRefresh_Click();
  void cmdGrid_Click();

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // The axes' ticks and texts beside both plots, drawn on the window.
  void ProfileScale(class QPainter& p, const PictureBox* box, bool yPlot);
};

}  // namespace vt
