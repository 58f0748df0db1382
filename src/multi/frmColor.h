// The RGB composite: three lists choose the red, green and blue images, each
// with its multiplier; the slot of the list changed last, or the composite,
// is shown 1:1 in a scrolling viewport and can be printed.
#pragma once
#include <QMainWindow>
#include <vector>

#include "app/common_dialog.h"
#include "app/menu_table.h"
#include "app/window_registry.h"
#include "core/ModVT.h"
#include "multi/multi_files.h"
#include "pixels/numbers.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QToolBar;
class QToolButton;

namespace vt {

class ImageList;
class ImageView;
class MultiFrame;
class PictureBox;
class UpDown;
struct ToolbarRow;

class frmColor : public QMainWindow, public ImageWindow {
  Q_OBJECT
 public:
  // Made directly, the window shows the current slot at once and refuses
  // to open (RefuseOpening) when it cannot.
  explicit frmColor(QWidget* parent = nullptr, ImageRead read = ImageRead::AtOnce);
  ~frmColor() override;

  bool PrepareImage(const std::string& image) override;
  void AdoptImage() override;

  struct Controls {
    QToolBar* Toolbar1 = nullptr;
    std::vector<QToolButton*> ToolButtons;
    QGroupBox* frColor = nullptr;
    QLabel* lblRed = nullptr;
    QComboBox* ComboR = nullptr;
    QLabel* lblGreen = nullptr;
    QComboBox* ComboG = nullptr;
    QLabel* lblBlue = nullptr;
    QComboBox* ComboB = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txbRed = nullptr;
    UpDown* udRed = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txbGreen = nullptr;
    UpDown* udGreen = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txbBlue = nullptr;
    UpDown* udBlue = nullptr;
    QGroupBox* frCmd = nullptr;
    QPushButton* cmdCombine = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdSave = nullptr;
    PictureBox* Picture1 = nullptr;
    PictureBox* picColor = nullptr;
    QScrollBar* hsbHor = nullptr;
    QScrollBar* vsbVert = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuTool = nullptr;
    QMenu* mnuHelp = nullptr;
    std::vector<QAction*> mnuFileSel;
    std::vector<QAction*> mnuToolSel;
    std::vector<QAction*> mnuHelpSel;
  };
  const Controls& ui() const { return ui_; }

  static const std::vector<ToolbarRow>& ToolbarTable();

  // True when the slots chosen in the three lists have working bitmaps of
  // one width and one height. Sets RedIndex, GreenIndex and BlueIndex from
  // the lists and leaves the header values the blue image's.
  bool Compatibility();

  void ComboR_Click();
  void ComboG_Click();
  void ComboB_Click();
  // The up-down buttons write value / 20 into their boxes.
  void udRed_Change();
  void udGreen_Change();
  void udBlue_Change();
  // Combine: the three sources, each times its factor, into the 24-bit
  // "temp.bmp", shown 1:1 until it is saved or undone.
  void cmdCombine_Click();
  // Save: the composite copied to a bitmap file of the user's choice; the
  // red source is shown again.
  void cmdSave_Click();
  // Undo: the composite dropped; the red source is shown again.
  void cmdCancel_Click();
  // Shows slot n 1:1 and names it in the caption.
  // False when memory for the slot's block or picture ran short: the one
  // message has been shown and the window shows what it showed before.
  // read: slot n's image read already (PrepareCurrentSlot).
  bool DisplayImage(int n, std::optional<StagedSlot> read = std::nullopt);
  void SizeCheck();
  // File > Open: a bitmap or FITS file into the next slot, chosen as red,
  // green and blue at once and shown.
  void OpenImageFile();
  // Removes slot CurrentSlot and list entry CloseIndex; the three indexes
  // then name the new last slot, selected but not shown.
  void ImageCloser();
  // File > Close: closes the current slot and shows the new last one.
  void CloseFile();
  void mnuFileSel_Click(int index);
  void mnuToolSel_Click(int index);
  void mnuHelpSel_Click(int index);
  void Toolbar1_ButtonClick(const QString& key);
  // File > Print: the picture on show; Cancel or a failure prints nothing
  // and shows nothing.
  void PrintPicture();
  void SetUnsavedResult(bool on);

  bool unsavedResult() const;
  bool suppressComboEvents() const { return SuppressComboEvents; }
  Integer redIndex() const { return RedIndex; }
  Integer greenIndex() const { return GreenIndex; }
  Integer blueIndex() const { return BlueIndex; }
  Integer closeIndex() const { return CloseIndex; }
  Integer restoreIndex() const { return RestoreIndex; }
  CommonDialog& CMDialog1() { return CMDialog1_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MultiProbe;
  static const MenuTable<frmColor>& FileMenuTable();
  static const MenuTable<frmColor>& ToolMenuTable();
  static const MenuTable<frmColor>& HelpMenuTable();
  void BuildControls(QWidget* central);
  // A list's choice: the slot becomes the list's index and is shown, unless
  // it is that index already.
  void ListChoice(QComboBox* list, Integer& index);
  // Back from a composite to no composite (Save and Undo alike): the
  // controls Combine locked, then the red source of the last Combine shown.
  void LeaveComposite();

  // After a refused show or composite: the picture that was on show back
  // from its file.
  void RestoreShownPicture();
  Controls ui_;
  // The bitmap whose picture picColor shows; empty for none.
  std::string shownFile_;
  // The current slot's image read by PrepareImage, until AdoptImage shows it.
  std::optional<StagedSlot> prepared_;
  MultiFrame* frame_ = nullptr;
  ImageView* view_ = nullptr;
  ImageList* listR_ = nullptr;
  ImageList* listG_ = nullptr;
  ImageList* listB_ = nullptr;
  CommonDialog CMDialog1_;

  bool SuppressComboEvents = false;
  Integer RedIndex = 0;
  Integer GreenIndex = 0;
  Integer BlueIndex = 0;
  Integer CloseIndex = 0;
  Integer RestoreIndex = 0;
};

}  // namespace vt
