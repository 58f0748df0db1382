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
  // The timer's first tick: the image processor has been shown.
  void finished();

 private:
  void Timer1_Timer();
  QElapsedTimer loaded_;
};

// Paints the program's emblem (a star field with a bright star) at a size.
QPixmap EmblemPixmap(int size);

}  // namespace vt
