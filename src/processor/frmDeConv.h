// The deconvolution dialog: the radius of the point-spread function, the
// update rule, Apply and Cancel, and the progress of a run. Apply runs the
// deconvolution engine on the shared pixel block inside its click handler,
// yielding to the event loop after every row and every pass, so that the
// dialog repaints and Cancel or the close box can stop the run after the pass
// in progress.
#pragma once
#include <QDialog>
#include <memory>

#include "pixels/numbers.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace vt {

class UpDown;
class WindowInputLock;

class frmDeConv : public QDialog {
  Q_OBJECT
 public:
  explicit frmDeConv(QWidget* owner = nullptr);
  ~frmDeConv() override;

  // -1 from the dialog's creation until Apply starts a run; -1 again when
  // Cancel or the close box ends the dialog.
  Integer cancelled() const { return Cancelled; }

  // The dialog's controls, by their design names.
  struct Controls {
    QLabel* Label1 = nullptr;
    QLineEdit* txbRad = nullptr;
    UpDown* UpDown1 = nullptr;  // the radius times 10, 5..200; not bound to txbRad
    QGroupBox* Frame2 = nullptr;
    QRadioButton* Option1 = nullptr;  // "Standard"
    QRadioButton* Option2 = nullptr;  // "Deep-Sky"
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;
    QGroupBox* Frame1 = nullptr;  // the progress frame, shown when a run starts
    QLabel* Label3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblIteration = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblError = nullptr;
  };
  const Controls& ui() const { return ui_; }

  void cmdApply_Click();
  void cmdCancel_Click();
  void UpDown1_Change(int value);

  // True while Apply's run is in progress.
  bool Running() const { return running_; }
  // True when a run went to its end (pass limit or stop rule) and the
  // dialog then closed without a cancel: the pixel block holds the result.
  bool RunFinished() const { return finished_; }
  // True when Apply's run was refused for lack of memory (for the copy of
  // the pixel block or the engine's work buffers): nothing was changed and
  // the dialog closed; the owner says so.
  bool RanShortOfMemory() const { return shortOfMemory_; }

  // Every way of closing (Cancel, Esc, the close box, accept) ends here.
  // During a run the close is only requested: the cancel flag is set and
  // the dialog closes when the engine has returned from the pass in
  // progress, so nothing the loop still uses goes away under it.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The engine on the shared pixel block, with this dialog's progress.
  // False when the engine refused the block.
  bool RunDeconvolve();
  // While a run is in progress only Cancel takes input.
  void SetInputsEnabled(bool on);

  // The owner's lock from a cancel during a run until the run has ended.
  std::unique_ptr<WindowInputLock> ownerLock_;
  bool running_ = false;
  bool closeRequested_ = false;
  bool finished_ = false;
  bool shortOfMemory_ = false;
  Controls ui_;
  Integer Cancelled = -1;
};

}  // namespace vt
