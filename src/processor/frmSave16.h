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

  // The window's controls, by their design names.
  struct Controls {
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
  };
  const Controls& ui() const { return ui_; }

 protected:
  void closeEvent(class QCloseEvent* e) override;

 private:
  Controls ui_;
};

}  // namespace vt
