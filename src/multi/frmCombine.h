// The image combiner: two lists choose image #1 and image #2, each previewed
// fitted into 300 x 225 pixels; a method and two multipliers make the
// combined image, kept as a running stack or beside its sources.
#pragma once
#include <QMainWindow>
#include <string>
#include <vector>

#include "app/common_dialog.h"
#include "app/menu_table.h"
#include "app/window_registry.h"
#include "core/ModVT.h"
#include "multi/multi_files.h"
#include "multi/ops/combine_method.h"
#include "pixels/numbers.h"

class QAction;
class QComboBox;
class QKeyEvent;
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

class frmCombine : public QMainWindow, public ImageWindow {
  Q_OBJECT
 public:
  // Made directly, the window shows the current slot in both previews at
  // once and refuses to open (RefuseOpening) when it cannot.
  explicit frmCombine(QWidget* parent = nullptr, ImageRead read = ImageRead::AtOnce);
  ~frmCombine() override;

  // The current slot's image is read once, and its picture put into both
  // previews of the window not yet shown.
  bool PrepareImage(const std::string& image) override;
  void AdoptImage() override;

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
    QLabel* lblM1 = nullptr;
    QLineEdit* Text1 = nullptr;
    UpDown* UpDown1 = nullptr;
    QLabel* lblM2 = nullptr;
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
  // True when the working bitmaps of the slots chosen in Combo1 and Combo2
  // have the same width and height. Sets Selected1 and Selected2 from the
  // lists and leaves the header values as image #2's bitmap gives them.
  bool Compatibility();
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
  // The combination again on the two sources' full-depth data, each first
  // brought into 0..32767, with the method and multipliers of the result
  // on show: ImageData holds the result, FitsDataBuffer its 16-bit block.
  // False (nothing packed) when the data could not be combined.
  bool SixteenBitSave();
  // File > Close: closes the current slot and names the new last one.
  void CloseFile();
  // A method button (1 .. 6) chooses its MethodKey.
  void Option_Click(int index);
  // An up-down's change writes value / 20 into its box.
  void UpDown1_Change();
  void UpDown2_Change();
  // "&Combine Images": the two images by the method into "temp.bmp",
  // previewed in Image3 and pending until Save or Undo.
  void cmdCombine_Click();
  // "&Undo": drops the pending result.
  void cmdUndo_Click();
  // "&Save": the pending result into a bitmap or FITS file and a new slot.
  void cmdSave_Click();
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
  // The sources of the result on show (-1 once a source has been closed).
  Integer source1Index() const { return Source1Index; }
  Integer source2Index() const { return Source2Index; }
  CommonDialog& CMDialog1() { return CMDialog1_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Enter runs "&Combine Images" unless a command button has the focus.
  void keyPressEvent(QKeyEvent* e) override;
  // Focus on a multiplier box selects its whole text.
  bool eventFilter(QObject* watched, QEvent* e) override;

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
  // Loads the slot chosen in list 1 or 2 as image #1 or #2. False when its
  // block or picture did not fit in memory: the one message has been shown
  // and the list, the preview and the shared state are as they were.
  bool LoadPreview(int which);
  // Slot i's picture, read from file, into preview `which`, fitted from the
  // file's sizes. Without the memory for it the box keeps its size and
  // picture, and the refusal names the slot's image.
  std::optional<Failure> PutPreview(int which, int i, const std::string& file, QImage picture);
  std::vector<QRadioButton*> Options() const;
  // The states of a shown result (true) or of none (false): the command
  // buttons, the method buttons, the lists and the frame's locked items.
  void ShowResultState(bool shown);
  // Builds the combined image file "temp.bmp" from the blocks read; false
  // (reported) when a block or the file could not be read or written.
  bool CombineIntoResultFile(CombineMethod method, Single m1, Single m2);
  // A closed slot while a result is pending: the recorded sources follow
  // their slots down, a closed source is forgotten.
  void SourcesAfterClose(int closed);
  // Both sources open and holding full-depth data of their working
  // bitmaps' size, of the types the mode combines at 16 bits.
  bool SixteenBitsOffered() const;
  // The FITS write of the save into path for the new slot k.
  bool WriteFitsFile(const std::string& path, int k);
  // The saved image joins the open images as slot k under title.
  void AddNewSlot(int k, const std::string& title);

  Controls ui_;
  // The current slot's block read by PrepareImage (its picture is in the
  // previews), until AdoptImage makes it the shared one.
  std::optional<StagedSlot> prepared_;
  MultiFrame* frame_ = nullptr;
  ImageList* list1_ = nullptr;
  ImageList* list2_ = nullptr;
  CommonDialog CMDialog1_;

  bool SuppressComboEvents = false;
  Integer Selected1 = 0;
  Integer Selected2 = 0;
  Integer CombineMode = 0;
  std::string MethodKey;
  Integer Source1Index = 0;
  Integer Source2Index = 0;
  // What made the result on show, for the 16-bit save and the comment card:
  // later edits of the boxes and closes change none of it.
  struct KeptCombination {
    CombineMethod method = CombineMethod::Add;
    Single m1 = 1.0f;
    Single m2 = 1.0f;
    std::string name1, name2;
  } kept_;
};

}  // namespace vt
