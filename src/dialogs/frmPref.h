// The preferences dialog: default file type, magnification mode, raster
// cycles and pseudo-colour scheme, for this session or also stored.
#pragma once
#include <QDialog>

#include "pixels/numbers.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vt {

class UpDown;

class frmPref : public QDialog {
  Q_OBJECT
 public:
  explicit frmPref(QWidget* owner = nullptr);

  // The dialog's controls, by their design names.
  struct Controls {
    QGroupBox* Frame3 = nullptr;
    QLabel* Label3 = nullptr;
    QRadioButton* optFTS = nullptr;
    QRadioButton* optBMP = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* optInterp = nullptr;
    QRadioButton* optRep = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    UpDown* UpDown1 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QLabel* Label5 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;
  };
  const Controls& ui() const { return ui_; }

  // The pseudo-colour scheme chosen in the dialog.
  Integer schemeChoice() const { return SchemeChoice; }

  void cmdApply_Click();
  void cmdSave_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The four values from the dialog into the session.
  void ApplyValues();
  Controls ui_;
  Integer SchemeChoice = 0;
};

}  // namespace vt
