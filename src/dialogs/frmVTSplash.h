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
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Image1;
  QTimer* Timer1;

 signals:
  // The 1500 ms are up: start-up shows the first main window on it, then
  // the splash closes.
  void timeUp();

 private:
  void Timer1_Timer();
  QElapsedTimer loaded_;
};

// Paints the program's emblem (a star field with a bright star) at a size.
QPixmap EmblemPixmap(int size);

}  // namespace vt
