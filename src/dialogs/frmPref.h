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

  // The pseudo-colour scheme chosen in the dialog.
  Integer SchemeChoice = 0;

  QGroupBox* Frame3;
  QLabel* Label3;
  QRadioButton* optFTS;
  QRadioButton* optBMP;
  QGroupBox* Frame1;
  QLabel* Label1;
  QRadioButton* optInterp;
  QRadioButton* optRep;
  QGroupBox* Frame2;
  QLabel* Label4;
  QLabel* Label2;
  QLineEdit* Text1;
  UpDown* UpDown1;
  QGroupBox* Frame5;
  QLabel* Label5;
  QRadioButton* Option1;
  QRadioButton* Option2;
  QRadioButton* Option3;
  QPushButton* cmdSave;
  QPushButton* cmdApply;
  QPushButton* cmdCancel;

  void cmdApply_Click();
  void cmdSave_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The four values from the dialog into the session.
  void ApplyValues();
};

}  // namespace vt
