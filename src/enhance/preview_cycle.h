// What the enhancement windows share: the layout around their own
// controls (preview, histogram panel, transfer plot, grey ramp, the four
// buttons) and the preview cycle Apply / Undo / Redo with its three states.
// Each window composes one PreviewCycle and one EnhanceWays (its ways out,
// enhance/enhance_ways.h) and gives its differences as data.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QObject>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/histogram.h"
#include "enhance/ops/level_map.h"
#include "enhance/ops/plot_path.h"
#include "formats/outcome.h"
#include "formats/working_bitmap.h"
#include "pixels/numbers.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

namespace vt {

class PictureBox;

// Idle: nothing applied. Applied: a result is shown and pending. Undone:
// the slot's image is shown again and the last result can be redone. The
// enabled controls and ResultPending carry it; state() reads it back.
enum class PreviewState { Idle, Applied, Undone };

// The frame of the four buttons and their places, in twips (left, top,
// width, height), Frame2 in Frame1 and the buttons in Frame2.
struct ButtonPlaces {
  int frame2[4];
  int apply[4];
  int cancel[4];
  int redo[4];
  int save[4];
};

// The texts and sizes in which the windows' layouts differ.
struct CycleDesign {
  const char* objectName;
  const char* captionPrefix;  // followed by the slot's name
  const char* frameCaption;   // Frame1
  const char* plotCaption;    // Label3, above the transfer plot
  int plotCaptionLeft;        // twips
  const char* applyCaption;
  const char* saveCaption;
  const char* redoTooltip;
  int colourBarHeight;  // twips
  int frameHeight;      // twips, Frame1 with its controls and Frame2
  // The scaling and mask windows draw their level map beside the
  // histogram; the filter window has its magnifier there instead.
  bool transferPlot = true;
  const char* histLabelName = "lblHist";
  // The width (twips) in which the "HISTOGRAM" caption is centred; 0: the
  // label is as wide as its text.
  int histLabelWidth = 0;
  // The filter window's histogram panel has a single-line border.
  bool histBorder = false;
  int frameLeft = 5280;   // twips
  int frameWidth = 4215;  // twips
  const ButtonPlaces* buttons = nullptr;  // nullptr: the scaling and mask layout
  // The words of a refusal for lack of memory: the window ("luminance
  // scaling", in "open the luminance scaling window for") and its
  // operation ("mask", in "apply the mask to").
  const char* windowWords = "";
  const char* operationWords = "";
};

// A working bitmap read whole for showing, before anything of the window
// or of the shared state changes: its header values, its pixel block, the
// counts of its grey levels and its picture.
struct ShownImage {
  BitmapHeader header;
  std::vector<uint8_t> block;  // header.pixelDataSize bytes
  HistogramCounts counts{};
  QImage picture;
};

// The shared controls, by their design names.
struct CycleControls {
  QToolBar* Toolbar1 = nullptr;
  std::vector<QToolButton*> ToolButtons;  // in toolbar order; nullptr for separators
  PictureBox* Image1 = nullptr;
  PictureBox* picHist = nullptr;
  PictureBox* picStretch = nullptr;
  PictureBox* picCBar = nullptr;
  QLabel* lblHist = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* lblOrig = nullptr;
  QLabel* lblBright = nullptr;
  QGroupBox* Frame1 = nullptr;
  QGroupBox* Frame2 = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdRedo = nullptr;
  QPushButton* cmdSave = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuOpt = nullptr;
  QMenu* mnuHelp = nullptr;
  std::vector<QAction*> mnuFileSel;  // separators included, as indexed
  std::vector<QAction*> mnuOptSel;
  std::vector<QAction*> mnuHelpSel;
};

// The window surface: paints the axes that Graphscales lays out.
class PanelSurface : public QWidget {
  Q_OBJECT
 public:
  explicit PanelSurface(QWidget* parent) : QWidget(parent) {}
  PanelDrawing drawing;

 protected:
  void paintEvent(class QPaintEvent*) override;
};

class PreviewCycle : public QObject {
  Q_OBJECT
 public:
  // Builds the shared controls on window (its central surface, Frame1 for
  // the window's own controls). operationControls are the controls that
  // only Idle and Undone leave enabled (the list, the sliders).
  PreviewCycle(QMainWindow* window, CycleControls& controls, const CycleDesign& design);
  void SetOperationControls(std::vector<QWidget*> controls) { operation_ = std::move(controls); }

  PanelSurface* surface() const { return surface_; }
  PreviewState state() const;

  // --- set-up steps ---
  void SetCaption();
  void SetScales();
  // LumVect: the block of the bitmap file path (PixelDataSize bytes at
  // PixelDataOffset) into PixelBytes, its pixels added to LumHistogram.
  // A file that is short or unreadable, or too large for the memory at
  // hand, is refused; PixelBytes then stays.
  std::optional<Failure> LumVect(const std::string& path);
  // The bars of LumHistogram into picHist, then Graphscales.
  void Histogram();
  void Graphscales();
  // picHist's image saved as "hist1.bmp" and loaded back as its
  // background; the slot image's decades kept for Undo.
  void KeepSlotHistogram();
  // Red markers at 0 and 255 across the ramp, lines of the given height.
  void ResetLimitMarkers(int height = 13);
  void Markers(int high, int low);
  void DrawPlot(const PlotPath& path);
  // Initialize's common reading of the slot, in two steps so that a window
  // that cannot have its image does not open: PrepareOpening reads `path`
  // (the working bitmap that is, or is about to become, the current slot's)
  // whole, changing nothing; a refusal is reported and returns false.
  // AdoptOpening then makes it the window's: the slot's header values, its
  // block in PixelBytes, its counts added to LumHistogram, and the preview
  // fitted to the image with its picture.
  bool PrepareOpening(const std::string& path);
  void AdoptOpening();

  // Reads path whole for showing. Image1 gives up its picture first (two
  // pictures of the largest images need not fit in memory at once) and
  // shows `onShow` again when the read fails. A refusal for lack of memory
  // is the memory message, doing `doing` to the current slot's image; a
  // damaged file is refused as one. Nothing else changes.
  std::optional<Failure> ReadShown(const std::string& path, const std::string& doing, ShownImage& image,
                                   const std::string& onShow);
  // The image read becomes the one on show: its block PixelBytes (the old
  // block freed), its counts added to LumHistogram, its picture in Image1.
  void ShowRead(ShownImage& image);
  // The memory refusal's words for the window's ways: "open the ... window
  // for", "apply the ... to", "undo the ... of", "redo the ... of".
  std::string Doing(const char* verb) const;

  // --- the cycle ---
  // Apply's common steps with the window's table: the slot file's header
  // and block read whole, the block mapped (every byte, padding included),
  // "temp.bmp" written in one checked write, the result counted and shown
  // with its histogram. readHeader: the slot's header values read again
  // first. Any failure is reported and changes nothing (false).
  bool Apply(const LevelTable& table, bool readHeader);
  // The parts of Apply for a window that computes its result itself: the
  // slot's working bitmap read whole (nullopt, reported, when it cannot
  // be), and the result shown: the slot's header with `block` (the
  // result, PixelDataSize bytes) written as "temp.bmp" in one checked
  // write, `block` becoming PixelBytes, counted and shown with its
  // histogram, Applied. False, reported, and nothing changed when
  // "temp.bmp" is not written or there is not the memory for the result's
  // picture (an earlier "temp.bmp" then stays for Redo).
  struct SlotFile {
    std::vector<uint8_t> header;  // the PixelDataOffset bytes before the block
    std::vector<uint8_t> block;   // PixelDataSize bytes
  };
  std::optional<SlotFile> ReadSlotFile(bool readHeader);
  bool ShowApplied(const std::vector<uint8_t>& header, std::vector<uint8_t>& block);
  // Undo's and Redo's common steps (the window adds its own around them).
  void EnterState(PreviewState s);
  // Undo's read of the slot's image, before anything changes: nullopt,
  // reported, when it cannot be had (the result then stays on show).
  std::optional<ShownImage> ReadSlotForUndo();
  void UndoShowSlot();
  // Redo: false, reported and still Undone, when "temp.bmp" cannot be read
  // or there is not the memory for it.
  bool RedoShowResult();
  void DisableRedo();
  // A saved pending result made the slot's image: "temp.bmp" replaces the
  // slot file, the histogram pictures and the decades kept for Undo come to
  // describe it, and the window is Idle. sixteenBit: the slot's picture is
  // rebuilt from the saved full-depth values and counted anew. False, and
  // reported, when the result could not replace the slot file (it then
  // stays pending).
  bool CommitSaved(bool sixteenBit, bool clearDrawings);

  // --- window variables ---
  Integer pxPerDecade() const { return PxPerDecade; }
  Integer origPxPerDecade() const { return OrigPxPerDecade; }
  Integer origDecades() const { return OrigDecades; }
  Integer resultPxPerDecade() const { return ResultPxPerDecade; }
  Integer resultDecades() const { return ResultDecades; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  // The enabled controls of a state, ResultPending left as it is.
  void SetControls(PreviewState s);
  std::string SlotName() const;
  QMainWindow* window_;
  CycleControls& ui_;
  CycleDesign design_;
  PanelSurface* surface_ = nullptr;
  std::vector<QWidget*> operation_;
  std::optional<ShownImage> opening_;
  Integer PxPerDecade = 0;
  Integer OrigPxPerDecade = 0;
  Integer OrigDecades = 0;
  Integer ResultPxPerDecade = 0;
  Integer ResultDecades = 0;
};

}  // namespace vt
