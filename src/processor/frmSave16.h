// The small modeless progress window of a 16-bit FITS save that deconvolves
// the full-depth data.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace vt {

class frmSave16 : public QWidget {
  Q_OBJECT
 public:
  // Placed at (WindowLeft + 5070, WindowTop + 305) twips. A window of its
  // own, owned by nobody, so that locking the image processor leaves it
  // live; it deletes itself when closed.
  frmSave16();

  QProgressBar* ProgressBar1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;

 protected:
  void closeEvent(class QCloseEvent* e) override;
};

}  // namespace vt
