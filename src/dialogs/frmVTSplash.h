// The splash window shown while the program starts.
#pragma once
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QTimer;

namespace vt {

class frmVTSplash : public QWidget {
  Q_OBJECT
 public:
  explicit frmVTSplash(QWidget* parent = nullptr);
  // The window's controls, by their design names.
  struct Controls {
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;
  };
  const Controls& ui() const { return ui_; }

 signals:
  // The 1500 ms are up: start-up shows the first main window on it, then
  // the splash closes.
  void timeUp();

 private:
  void Timer1_Timer();
  QElapsedTimer loaded_;
  Controls ui_;
};

// Paints the program's emblem (a star field with a bright star) at a size.
QPixmap EmblemPixmap(int size);

}  // namespace vt
