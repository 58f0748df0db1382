// The luminance scaling window: every grey level of the current slot's
// image mapped through one of eight scaling types between a low and a high
// clip level, previewed with its histogram, undone and redone.
#pragma once
#include <QMainWindow>

#include "app/window_registry.h"
#include "enhance/enhance_ways.h"
#include "enhance/ops/scaling.h"
#include "pixels/numbers.h"

class QComboBox;
class QLabel;
class QSlider;

namespace vt {

class frmScale : public QMainWindow, public ImageWindow {
  Q_OBJECT
 public:
  // Made directly, the window reads the current slot's image at once; a
  // refusal leaves it without one (refused()).
  explicit frmScale(QWidget* parent = nullptr, ImageRead read = ImageRead::AtOnce);
  ~frmScale() override;

  bool PrepareImage(const std::string& image) override;
  void AdoptImage() override;
  bool refused() const { return refused_; }

  struct Controls : CycleControls {
    QComboBox* Combo1 = nullptr;
    QLabel* lblH = nullptr;
    QLabel* lblHVal = nullptr;
    QSlider* sldHigh = nullptr;
    QLabel* lblL = nullptr;
    QLabel* lblLVal = nullptr;
    QSlider* sldLow = nullptr;
  };
  const Controls& ui() const { return ui_; }
  PreviewState state() const { return cycle_->state(); }
  PreviewCycle& cycle() const { return *cycle_; }
  EnhanceWays& ways() { return ways_; }

  void cmdApply_Click();
  void cmdCancel_Click();
  void cmdRedo_Click();
  // Runs the File menu's save.
  void cmdSave_Click() { ways_.mnuFileSel_Click(0); }
  void Combo1_Click();
  // Combo1's selection set from code; its click handler runs even when the
  // index does not change.
  void SelectCombo(int index);
  void sldHigh_Change();
  void sldLow_Change();
  void stretchline();
  // The FITS save's 16-bit data: the slot's full-depth data normalised
  // and, while a result is pending, scaled as the preview was, packed.
  void SixteenBitSave();

  Integer highClip() const { return HighClip; }
  Integer lowClip() const { return LowClip; }
  Integer scaleType() const { return ScaleType; }
  double scaleGain() const { return ScaleGain; }
  Integer appliedScaleType() const { return AppliedScaleType; }
  ScaleSettings settings() const;

  static const MenuTable<EnhanceWays>& FileMenuTable() { return EnhanceWays::FileMenu(); }
  static const MenuTable<EnhanceWays>& OptMenuTable() {
    return EnhanceWays::OptionsMenu(EnhanceKind::Scale);
  }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  friend class ScaleProbe;
  void BuildControls();
  void AskExponent();
  void ClipsChanged();
  void SaveClosing();

  Controls ui_;
  PreviewCycle* cycle_ = nullptr;
  EnhanceWays ways_;
  Integer HighClip = 0;
  Integer LowClip = 0;
  Integer ScaleType = 0;
  double ScaleGain = 0;
  Integer AppliedScaleType = 0;
  bool refused_ = false;
};

}  // namespace vt
