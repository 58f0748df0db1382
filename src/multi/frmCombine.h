// The image combiner: two lists choose image #1 and image #2, each previewed
// fitted into 300 x 225 pixels; a method and two multipliers make the
// combined image, kept as a running stack or beside its sources.
#pragma once
#include <QMainWindow>
#include <string>
#include <vector>

#include "app/common_dialog.h"
#include "app/menu_table.h"
#include "core/ModVT.h"
#include "pixels/numbers.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;

namespace vt {

class ImageList;
class MultiFrame;
class UpDown;
struct ToolbarRow;

class frmCombine : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmCombine(QWidget* parent = nullptr);
  ~frmCombine() override;

  struct Controls {
    QToolBar* Toolbar1 = nullptr;
    std::vector<QToolButton*> ToolButtons;
    QLabel* Image1 = nullptr;  // stretching image boxes with a single border
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* frArith = nullptr;
    QLabel* lblImage1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* lblImage2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* lblMult1 = nullptr;
    QLineEdit* Text1 = nullptr;
    UpDown* UpDown1 = nullptr;
    QLabel* lblMult2 = nullptr;
    QLineEdit* Text2 = nullptr;
    UpDown* UpDown2 = nullptr;
    QGroupBox* frFunction = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QRadioButton* Option5 = nullptr;
    QRadioButton* Option6 = nullptr;
    QPushButton* cmdCombine = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdUndo = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuTool = nullptr;
    QMenu* mnuConf = nullptr;
    QMenu* mnuHelp = nullptr;
    std::vector<QAction*> mnuFileSel;
    std::vector<QAction*> mnuToolSel;
    std::vector<QAction*> mnuConfSel;
    std::vector<QAction*> mnuHelpSel;
  };
  const Controls& ui() const { return ui_; }

  static const std::vector<ToolbarRow>& ToolbarTable();

  void Combo1_Click();
  void Combo2_Click();
  // Fit Image1 or Image2 to the header values just read.
  void ImageSize1();
  void ImageSize2();
  // File > Open: a bitmap or FITS file into the next slot, loaded as image
  // #1 and image #2.
  void OpenImageFile();
  // Removes slot CurrentSlot with its entries; both previews then show the
  // new last slot.
  void ImageCloser();
  // The Stacker save's closer: removes slot CurrentSlot among the open
  // slots and the combined image after them, which moves down too;
  // CurrentSlot and the selections are the caller's.
  void ImageCloserStackMode();
  // File > Close: closes the current slot and names the new last one.
  void CloseFile();
  void mnuFileSel_Click(int index);
  void mnuToolSel_Click(int index);
  void mnuConfSel_Click(int index);
  void mnuHelpSel_Click(int index);
  void Toolbar1_ButtonClick(const QString& key);
  void SetUnsavedResult(bool on);

  bool unsavedResult() const;
  bool suppressComboEvents() const { return SuppressComboEvents; }
  Integer selected1() const { return Selected1; }
  Integer selected2() const { return Selected2; }
  Integer combineMode() const { return CombineMode; }
  const std::string& methodKey() const { return MethodKey; }
  CommonDialog& CMDialog1() { return CMDialog1_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  friend class MultiProbe;
  static const MenuTable<frmCombine>& FileMenuTable();
  static const MenuTable<frmCombine>& ToolMenuTable();
  static const MenuTable<frmCombine>& ConfMenuTable();
  static const MenuTable<frmCombine>& HelpMenuTable();
  void BuildControls(QWidget* central);
  // Stacker (0) or Combine and Preserve (1): the check marks and buttons 10
  // and 11 mirror it.
  void SetCombineMode(Integer mode);
  // A list's choice loads its preview: which is 1 or 2.
  void LoadPreview(int which);

  Controls ui_;
  MultiFrame* frame_ = nullptr;
  ImageList* list1_ = nullptr;
  ImageList* list2_ = nullptr;
  CommonDialog CMDialog1_;

  bool SuppressComboEvents = false;
  Integer Selected1 = 0;
  Integer Selected2 = 0;
  Integer CombineMode = 0;
  std::string MethodKey;
};

}  // namespace vt
