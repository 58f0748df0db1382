// The image aligner: lists the open images, shows the chosen slot's working
// bitmap 1:1 in a scrolling viewport with its size and mark read-outs, and
// keeps each slot's mark for the alignment by cropping or by mosaic.
#pragma once
#include <QMainWindow>
#include <QPoint>
#include <array>
#include <optional>
#include <vector>

#include "app/common_dialog.h"
#include "app/menu_table.h"
#include "app/window_registry.h"
#include "core/ModVT.h"
#include "core/save_target.h"
#include "multi/multi_files.h"
#include "multi/ops/crop_extents.h"
#include "multi/ops/mosaic_extents.h"
#include "multi/ops/slot_mark.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"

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
struct ToolbarRow;

class frmAlign : public QMainWindow, public ImageWindow {
  Q_OBJECT
 public:
  // Made directly, the window shows the current slot at once and refuses
  // to open (RefuseOpening) when it cannot.
  explicit frmAlign(QWidget* parent = nullptr, ImageRead read = ImageRead::AtOnce);
  ~frmAlign() override;

  bool PrepareImage(const std::string& image) override;
  void AdoptImage() override;

  struct Controls {
    QToolBar* Toolbar1 = nullptr;
    std::vector<QToolButton*> ToolButtons;  // index = button number; nullptr for separators
    QGroupBox* frAlign = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* lblX = nullptr;
    QLineEdit* txbX = nullptr;
    QLabel* lblY = nullptr;
    QLineEdit* txbY = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* lblLum = nullptr;
    QLineEdit* txbLum = nullptr;
    QLabel* lblXX = nullptr;
    QLineEdit* txbXX = nullptr;
    QLabel* lblYY = nullptr;
    QLineEdit* txbYY = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* cmdAlign = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    PictureBox* Picture1 = nullptr;
    PictureBox* picMark = nullptr;
    QScrollBar* hsbHor = nullptr;
    QScrollBar* vsbVert = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuTool = nullptr;
    QMenu* mnuMode = nullptr;
    QMenu* mnuHelp = nullptr;
    std::vector<QAction*> mnuFileSel;  // separators included, as indexed
    std::vector<QAction*> mnuToolSel;
    std::vector<QAction*> mnuModeSel;
    std::vector<QAction*> mnuHelpSel;
  };
  const Controls& ui() const { return ui_; }

  static const std::vector<ToolbarRow>& ToolbarTable();

  // --- behaviours ---
  void Combo1_Click();
  // Shows slot n: its header values and size read-outs, its pixel block,
  // the picture and the view; a marked slot gets its read-outs and cross
  // unless a result is shown. False when memory for the slot's block or
  // picture ran short: the one message has been shown and the window shows
  // what it showed before, with the shared state as it was.
  // read: slot n's image read already (PrepareCurrentSlot).
  bool DisplayImage(int n, std::optional<StagedSlot> read = std::nullopt);
  void SizeCheck();
  // The mark cross of the slot on show.
  void DrawCross();
  // File > Open: a bitmap or FITS file into the next slot, shown unmarked.
  void OpenImageFile();
  // Removes slot CurrentSlot with its list entry and mark; the later slots
  // and marks move down, and the new last slot is selected, not shown.
  void ImageCloser();
  // File > Close: closes the current slot and shows the new last one.
  void CloseFile();
  // Marking on the picture: a left press marks the pixel under the pointer
  // (re-centred on the star when centring is on), a right press unmarks the
  // shown slot, the arrow keys nudge an active mark, a move shows the pixel
  // under the pointer.
  void picMark_MouseDown(QPoint pos, Qt::MouseButton button);
  void picMark_MouseMove(QPoint pos);
  void picMark_KeyDown(int key);
  void mnuFileSel_Click(int index);
  void mnuToolSel_Click(int index);
  void mnuModeSel_Click(int index);
  void mnuHelpSel_Click(int index);
  void Toolbar1_ButtonClick(const QString& key);
  // Sets UnsavedResult and locks or frees the items a shown result locks;
  // the operations set their own buttons after it.
  void SetUnsavedResult(bool on);
  // "&Align and Resize": with two or more marked images, crops them to
  // their common area (Crop) or pastes them into a new slot (Mosaic), and
  // keeps the result pending until Save or Undo.
  void cmdAlign_Click();
  // "&Save": each crop in slot order, or the mosaic, to a file the user
  // chooses; a cancel keeps the rest pending for the next Save.
  void cmdSave_Click();
  // "&Undo": the crops' previous pictures and names back, or the mosaic's
  // slot removed; every mark cleared and the window unlocked.
  void cmdCancel_Click();

  // --- window variables, read ---
  bool unsavedResult() const;
  bool suppressComboEvents() const { return SuppressComboEvents; }
  Integer shownSlot() const { return ShownSlot; }
  bool markActive() const { return MarkActive; }
  Integer alignMode() const { return AlignMode; }
  bool keep16() const { return Keep16; }
  bool marked(int slot) const { return slot >= 0 && slot < kSlotCount && Marked[slot]; }
  SlotMark marks(int slot) const { return slot >= 0 && slot < kSlotCount ? Marks[slot] : SlotMark{}; }
  CommonDialog& CMDialog1() { return CMDialog1_; }
  Integer lastAligned() const { return LastAligned; }
  const CropExtents& cropExtents() const { return Crop; }
  const MosaicExtents& mosaicExtents() const { return Mosaic; }
  // CropData(n): slot n's full-depth data cropped like its bitmap (FITS
  // rows, top row first); empty for a slot without full-depth data.
  const SingleArray2D& cropData(int slot) const;
  // The pending mosaic's full-depth canvas (FITS rows), kept while Keep16.
  const SingleArray2D& mosaicData() const { return MosaicData; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MultiProbe;
  static const MenuTable<frmAlign>& FileMenuTable();
  static const MenuTable<frmAlign>& ToolMenuTable();
  static const MenuTable<frmAlign>& ModeMenuTable();
  static const MenuTable<frmAlign>& HelpMenuTable();
  void BuildControls(QWidget* central);
  // After a refused show: the picture that was on show back from its file,
  // with the shown slot's cross.
  void RestoreShownPicture();
  // Crop (0) or Mosaic (1): the menu's check marks and buttons 8 and 9
  // mirror it.
  void SetAlignMode(Integer mode);
  void AutoAdjust();
  // CursorX/CursorY held on the shown image.
  static void ClampCursor();
  // The mark's read-outs for the pixel at CursorX, CursorY.
  void ShowCursorReadouts();
  // Marks(ShownSlot) from CursorX, CursorY and the image's size.
  void StoreCursorMark();
  // The slots marked among the open ones, ascending.
  std::vector<int> MarkedSlots() const;
  void CropImages(const std::vector<int>& marked);
  void MosaicImages(const std::vector<int>& marked);
  // The lock of the window while a result is pending, and its end.
  void LockForResult();
  void UnlockAfterResult();
  // One save dialog; nullopt when the save is to end (cancel, a refused
  // name or a dialog error, each reported as its kind asks).
  std::optional<SaveTarget> AskAlignSaveTarget();
  // Writes slot s to target as a bitmap or a FITS file; offered is the
  // PixelType the options dialog starts from, data the full-depth data a
  // 16-bit file is made from. False (reported) when nothing was written.
  bool WriteSlotFile(int s, const SaveTarget& target, Integer offered, const SingleArray2D* data);
  bool WriteFitsFile(int s, const std::string& path, Integer offered, const SingleArray2D* data);
  // Crop mode: each marked slot in turn; false when the save ended early.
  bool SaveCrops();
  bool SaveMosaic();
  void SaveEnd();

  Controls ui_;
  // The working bitmap whose picture picMark shows; empty for none.
  std::string shownFile_;
  // The current slot's image read by PrepareImage, until AdoptImage shows
  // it; none for a damaged file, which AdoptImage reads again to say so.
  std::optional<StagedSlot> prepared_;
  MultiFrame* frame_ = nullptr;
  ImageView* view_ = nullptr;
  ImageList* list_ = nullptr;
  CommonDialog CMDialog1_;

  bool SuppressComboEvents = false;
  Integer ShownSlot = 0;
  bool MarkActive = false;
  std::array<SlotMark, kSlotCount> Marks{};
  std::array<bool, kSlotCount> Marked{};
  Integer AlignMode = 0;
  bool Keep16 = false;
  CropExtents Crop;
  MosaicExtents Mosaic;
  Integer LastAligned = 0;
  std::array<SingleArray2D, kSlotCount> CropData;
  SingleArray2D MosaicData;
};

}  // namespace vt
