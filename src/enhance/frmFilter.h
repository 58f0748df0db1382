// The image filter window: one of seven filters (equalisation, median,
// average, Gaussian blur, sharpen, unsharp mask, grain reduction) applied to
// the current slot's image with a moving progress bar and a cancel, the
// result previewed with its histogram and a magnifier, undone and redone,
// and saved or committed on leaving.
#pragma once
#include <QMainWindow>
#include <array>
#include <memory>

#include "app/window_registry.h"
#include "enhance/enhance_ways.h"
#include "enhance/ops/filter_common.h"
#include "enhance/ops/magnifier_geometry.h"
#include "pixels/numbers.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QScrollBar;

namespace vt {

class DeconvEngine;

// The filters in the order of the list; FilterMode is the index.
inline constexpr std::array<const char*, 7> kFilterCaptions = {
    "Equalization", "Median", "Average", "Gaussian Blur", "Sharpen", "Unsharp Mask", "Reduce Grain"};
// Equalisation and grain reduction take no radius.
constexpr bool FilterTakesRadius(Integer mode) { return mode != 0 && mode != 6; }

class frmFilter : public QMainWindow, public ImageWindow {
  Q_OBJECT
 public:
  // Made directly, the window reads the current slot's image at once; a
  // refusal leaves it without one (refused()).
  explicit frmFilter(QWidget* parent = nullptr, ImageRead read = ImageRead::AtOnce);
  ~frmFilter() override;

  bool PrepareImage(const std::string& image) override;
  void AdoptImage() override;
  bool refused() const { return refused_; }

  struct Controls : CycleControls {
    QLabel* Label1 = nullptr;  // "HISTOGRAM"
    QComboBox* Combo1 = nullptr;
    QGroupBox* frRad = nullptr;
    std::array<QRadioButton*, 3> Opt{};
    QLabel* Label2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblMag = nullptr;
    PictureBox* picMag = nullptr;
    QScrollBar* VScroll = nullptr;
    QScrollBar* HScroll = nullptr;
  };
  const Controls& ui() const { return ui_; }
  PreviewState state() const { return cycle_->state(); }
  PreviewCycle& cycle() const { return *cycle_; }
  EnhanceWays& ways() { return ways_; }

  void cmdApply_Click();
  void cmdCancel_Click();
  void cmdRedo_Click();
  void cmdSave_Click() { ways_.mnuFileSel_Click(0); }
  void Combo1_Click();
  void Opt_Click(int index);
  // The FITS save's 16-bit data: the slot's full-depth data normalised
  // and, while a result is pending, filtered again by the chosen filter and
  // radius, packed. False, reported, when the filter could not run (the
  // save then writes nothing).
  bool SixteenBitSave();
  // A cancel request: Esc or Pause in the window, a press on the bar.
  void CancelRequest() { CancelFlag = -1; }

  // The magnifier.
  void HScroll_Change();
  void VScroll_Change();
  void picMag_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  // The window's repaint: the axes, and the magnifier from the image's
  // top-left corner without clearing it.
  void WindowRepaint();

  Integer filterMode() const { return FilterMode; }
  Integer filterRadius() const { return FilterRadius; }
  bool cancelFlag() const { return CancelFlag != 0; }
  bool running() const { return running_; }
  const MagGeometry& magnifier() const { return mag_; }
  Single magX() const { return MagX; }
  Single magY() const { return MagY; }

  static const MenuTable<EnhanceWays>& FileMenuTable() { return EnhanceWays::FileMenu(); }
  static const MenuTable<EnhanceWays>& OptMenuTable() {
    return EnhanceWays::OptionsMenu(EnhanceKind::Filter);
  }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class FilterProbe;
  class RunLock;
  void BuildControls();
  void MagSetUp();
  // Clears the box (when asked) and paints the region from (x, y).
  void MagPaint(Single x, Single y, bool clear);
  // The cycle's repaint: from the bars' values, cleared first.
  void MagRepaintFromBars();
  void RadiusButtons(bool enabled);
  void SaveClosing();
  // Apply's end without a result: Idle, the slot's image in the block.
  void DiscardRun();

  Controls ui_;
  PreviewCycle* cycle_ = nullptr;
  EnhanceWays ways_;
  std::unique_ptr<DeconvEngine> engine_;
  MagGeometry mag_;
  QImage magCanvas_;
  Single MagX = 0, MagY = 0;
  Integer FilterMode = 0;
  Integer FilterRadius = 1;
  Integer CancelFlag = 0;
  bool running_ = false;
  bool shown_ = false;
  bool refused_ = false;
};

}  // namespace vt
