// The image processor: the program's first main window. It shows the current
// slot's working bitmap in a scrollable view with read-outs of size,
// luminance and position, lists the open images, and carries the File, Tools
// and Help menus and the toolbar that reach every operation and window.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/menu_table.h"
#include "formats/outcome.h"
#include "pixels/numbers.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QToolBar;
class QToolButton;

namespace vt {

class ImageList;
class ImageView;
class PictureBox;
enum class TemplateStatus;
namespace examine_detail {
struct StagedView;
}

// One toolbar button: its 1-based number, key, tooltip and kind. What a key
// runs is the menu item whose row in a menu table names it.
struct ToolbarButtonInfo {
  int number;
  const char* key;
  const char* tooltip;
  enum Kind { Placeholder, Plain, TwoState, Separator } kind;
};
const std::vector<ToolbarButtonInfo>& ExamineToolbarTable();

class frmExamine : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmExamine(QWidget* parent = nullptr);
  ~frmExamine() override;

  // The window's controls, by their design names.
  struct Controls {
    QToolBar* Toolbar1 = nullptr;
    std::vector<QToolButton*> ToolButtons;  // index = button number (0 unused); nullptr for separators
    QFrame* frImage = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* lblWidth = nullptr;
    QLineEdit* txbWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QLineEdit* txbHeight = nullptr;
    QFrame* frPixel = nullptr;
    QLabel* lblLum = nullptr;
    QLineEdit* txbLum = nullptr;
    QLabel* lblXPos = nullptr;
    QLineEdit* txbXPos = nullptr;
    QLabel* lblYPos = nullptr;
    QLineEdit* txbYPos = nullptr;
    PictureBox* Picture1 = nullptr;
    PictureBox* picMark = nullptr;
    QScrollBar* hsbHor = nullptr;
    QScrollBar* vsbVert = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuTool = nullptr;
    QMenu* mnuHelp = nullptr;
    std::vector<QAction*> mnuFileSel;  // separators included, as indexed
    std::vector<QAction*> mnuToolSel;
    std::vector<QAction*> mnuHelpSel;
  };
  const Controls& ui() const { return ui_; }

  // --- behaviours ---
  void DisplayImage(int n);
  void SizeCheck();
  // A toolbar button's click: runs the menu item its key names (with no
  // image open, only an item that acts without images).
  void ToolbarDispatch(const QString& key);
  QToolButton* ButtonByKey(const QString& key) const;
  void mnuFileSel_Click(int index);
  void mnuToolSel_Click(int index);
  void mnuHelpSel_Click(int index);
  void Combo1_Click();
  // Sets Combo1's selection from code and runs its click handler, even when
  // the index does not change.
  void SelectComboIndex(int index);
  // Releases every toggled effect, its check mark and its button.
  void ClearCheck();
  // Clears the pixel mark and the three read-outs.
  void ClearMark();
  void ClearReadouts();
  void UnloadCleanup();

  // The common end of the File handler and its recovery step.
  void FileHandlerEnd();
  void RestoreShownSlot();

  // --- File > Open (examine_open.cpp) ---
  // A bitmap or FITS file into the next slot.
  void OpenImageFile();
  // The success steps of an open into slot n.
  // Lists, counts and shows the new slot n; false (the message shown) when
  // there is no memory to show it.
  bool AppendOpenedSlot(int n);
  // After the open of slot n is taken back: slot `shownBefore` on show
  // again, or the look without images when n was the first.
  void TakeBackOpenedSlot(int n, int shownBefore);
  // The window's look without images.
  void ShowNoImage();

  // --- File > Save (examine_save.cpp) ---
  void SaveImageAs();
  // The FITS branch from the save-options dialog to the storing of the
  // slot; path is the chosen file. False when nothing was saved.
  bool WriteFitsFile(const std::string& path);
  // The 16-bit data block: the slot's full-depth data normalised, the
  // checked tool or the magnification re-applied, packed.
  void SixteenBitSave();
  // The deconvolution of the full-depth data, with its progress window.
  void Deconv16();
  // The progress window while Deconv16 runs (null otherwise, or once the
  // user closed it).
  class frmSave16* Save16Window() const;
  // Steps of the save: the bitmap branch, the commit of what the view
  // shows onto the slot after a successful write, and the shared tail.
  bool SaveBitmapCopy(const std::string& path, const std::string& shownFile);
  bool CommitShownImage();
  void SaveTail();

  // --- File > Close, Print, the window switch (examine_close.cpp) ---
  void CloseImage();
  // Removes slot CurrentSlot from the list and the open-image list.
  void ImageCloser();
  void PrintImage();
  // Switches to another main window: menu 0 (File) items 4 to 6, menu 1
  // (Tools) items 18 to 20. A target window that is not registered
  // (app/window_registry.h) makes the item do nothing.
  void SwitchWindow(int menu, int item);
  // The toggled effect or the magnification on show becomes the slot's image.
  void CommitEdits();
  // File > Exit: the slots' working files go and the program ends.
  void ExitProgram();

  // --- Tools menu, toggled effects (examine_tools.cpp) ---
  // The toggled effect on show: the one model of the toggles. The check
  // marks of the Tools items, the pressed state of their toolbar buttons
  // and EffectActive are only mirrors of it, set by SetActiveEffect.
  enum class ToolEffect {
    None,
    Raster,
    Edge,
    Negative,
    PseudoColor,
    Deconvolution,
    Rotate90,
    Rotate180,
    FlipVert,
    FlipHor
  };
  // Makes e the active effect and mirrors it into the check marks, the
  // toolbar buttons and EffectActive (True unless e is None).
  void SetActiveEffect(ToolEffect e);
  // Sets the check marks and buttons from activeEffect_ again (a checkable
  // item or button flips itself when clicked; the model decides).
  void MirrorActiveEffect();
  // The toggle of a Tools item (4 to 7, 13 to 16) and its routine.
  static ToolEffect EffectOfToolItem(int index);
  void ToggleEffect(int index);
  // The slot file back on show: its header values, its pixel block, the
  // picture and the view (the path of an effect switched off).
  void ShowSlotFile();
  // An effect that could not be switched on: the message, no effect checked,
  // the effect file removed and the slot shown again.
  void EffectFailed(const std::string& text, const std::string& caption);
  // Why the slot file could not be copied for an effect (the slot file
  // unreadable, or the effect file not written), reported through EffectFailed.
  void CopyToDummyFailed();
  // "dummy.bmp" could not be written, reported through EffectFailed.
  void EffectNotWritten();
  // A staged effect (its file under the staging name, its block and its
  // picture) becomes the effect on show: the file renamed onto "dummy.bmp",
  // the block and header values (the turned image's after the quarter turn,
  // else the slot's) and the picture. A refusal is reported as StagingFailed.
  void ShowStagedEffect(Outcome<examine_detail::StagedView> staged, bool turned);
  // The staged slot view on show: its header values, block and picture.
  void ShowStagedSlot(examine_detail::StagedView& view);
  // A refusal while an effect was being made: for lack of memory
  // RefuseForMemory, any other through EffectFailed.
  void StagingFailed(const Failure& f);
  // Keeps what a Tools click may change before it asks for memory, and puts
  // it back with the message when the memory is refused: the toggles, the
  // magnification and the mark. The picture, the pixel block and the header
  // values are only replaced once the new ones are all made.
  void BeginClick();
  void RefuseForMemory(const Failure& f);
  // An effect switched off: the slot file on show again.
  void SwitchOff();
  void Raster();
  void Edge();
  void Negative();
  void PseudoColor();
  void Rotate90();
  void Rotate180();
  void FlipVert();
  void FlipHor();

  // --- magnification (examine_magnify.cpp) ---
  void ReSizeImage();
  // Makes "expand.bmp" the slot's working bitmap in one atomic replace, only
  // when it exists; false when nothing was committed (the slot's file is
  // then as it was).
  bool CommitMagnified();
  // Whether the current slot can be shown enlarged by factor: its working
  // bitmap is readable and the enlargement has at most 10,000,000 pixels.
  // Reports a refusal; leaves the shared header values as they are.
  bool EnlargementAllowed(Single factor);
  // An enlargement that could not be made, written (written false) or read
  // back: reported (text and caption, when given, else by the template's
  // status), and the slot shown 1:1 again.
  void EnlargementFailed(bool written, TemplateStatus status,
                         const std::string& text = {}, const std::string& caption = {});

  // --- pixel marking and the XY profile (examine_mark.cpp) ---
  void Profile();
  void picMark_MouseDown(QPoint pos, Qt::MouseButton button);
  void picMark_MouseMove(QPoint pos);
  void picMark_KeyDown(int key);
  // Tools item 2: the profile window, only while a pixel is marked.
  void ShowProfile();

  // --- deconvolution toggle (examine_deconv.cpp) ---
  // Tools item 8: switched off, the slot file comes back; switched on, the
  // deconvolution dialog runs on a copy of the slot's block, and a finished
  // run is shown as the effect file "dummy.bmp".
  void ToggleDeconvolution();
  // A run refused for lack of memory: the view before the click read back
  // from its file (the toggles, the magnification and the mark with it),
  // then the message.
  void RestoreAfterRun(const Failure& f);

  // --- dialogs of the Tools menu (examine_dialogs.cpp) ---
  void ShowImageInformation();
  void ShowHistogram();
  void ShowPreferences();

  // --- the window variables, read ---
  Single magnification() const { return Magnification; }
  Integer shownSlot() const { return ShownSlot; }
  bool effectActive() const { return EffectActive; }
  bool markActive() const { return MarkActive; }
  bool suppressComboEvents() const;
  ToolEffect activeEffect() const { return activeEffect_; }
  Integer magModeShown() const { return magModeShown_; }
  const std::vector<uint8_t>& workBytes() const { return WorkBytes; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Window tests set a variable directly to reach a state quickly.
  friend class ExamineProbe;

  // The menus, one table each: index (separators counted), caption,
  // shortcut, check mark, handler, for a switch its target window, the
  // toolbar key that runs the item and whether it acts with no image open.
  static const MenuTable<frmExamine>& FileMenuTable();
  static const MenuTable<frmExamine>& ToolMenuTable();
  static const MenuTable<frmExamine>& HelpMenuTable();
  // The File items that need an image (Save, Close and Print: items 1, 2
  // and 8), as the File table marks them.
  void EnableImageItems(bool on);
  // Tools items 10 and 11: one step up or down.
  void StepMagnification(int step);

  void BuildMenus();
  void BuildToolbar();
  void BuildControls();
  // The Tools items that compute an effect over a copy of the slot file.
  template <typename Op>
  void ComputeOverCopy(Op op);
  void ShowMarkReadouts();

  Controls ui_;
  ImageView* view_ = nullptr;
  ImageList* list_ = nullptr;

  Single Magnification = 1;
  Integer ShownSlot = 0;
  bool EffectActive = false;
  bool MarkActive = false;
  std::vector<uint8_t> WorkBytes;
  // The toggled effect on show (see SetActiveEffect).
  ToolEffect activeEffect_ = ToolEffect::None;
  // The mode (MagMode) of the enlargement on show: a 16-bit save re-applies
  // the enlargement the way it was shown, even if the preference changed.
  Integer magModeShown_ = 1;
  QPointer<QWidget> save16_;
  bool unloaded_ = false;
  // True while the deconvolution toggle has its dialog open.
  bool deconvBusy_ = false;
  // What the Tools click in progress found (see BeginClick).
  struct ClickState {
    ToolEffect effect = ToolEffect::None;
    Single magnification = 1;
    bool markActive = false;
  };
  ClickState beforeClick_;
};

}  // namespace vt
