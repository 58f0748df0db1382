// The image mask window: every level of the current slot's image at or
// below the low mask or at or above the high mask becomes the mask colour,
// previewed with its histogram, undone and redone.
#pragma once
#include <QMainWindow>

#include "app/window_registry.h"
#include "enhance/enhance_ways.h"
#include "enhance/ops/mask.h"
#include "pixels/numbers.h"

class QLabel;
class QSlider;

namespace vt {

class frmMask : public QMainWindow, public ImageWindow {
  Q_OBJECT
 public:
  // Made directly, the window reads the current slot's image at once; a
  // refusal leaves it without one (refused()).
  explicit frmMask(QWidget* parent = nullptr, ImageRead read = ImageRead::AtOnce);
  ~frmMask() override;

  bool PrepareImage(const std::string& image) override;
  void AdoptImage() override;
  bool refused() const { return refused_; }

  struct Controls : CycleControls {
    QLabel* Label2 = nullptr;
    QLabel* lblHigh = nullptr;
    QSlider* sldHigh = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblLow = nullptr;
    QSlider* sldLow = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblClr = nullptr;
    QSlider* sldClr = nullptr;
  };
  const Controls& ui() const { return ui_; }
  PreviewState state() const { return cycle_->state(); }
  PreviewCycle& cycle() const { return *cycle_; }
  EnhanceWays& ways() { return ways_; }

  void cmdApply_Click();
  void cmdCancel_Click();
  void cmdRedo_Click();
  void cmdSave_Click() { ways_.mnuFileSel_Click(0); }
  void sldHigh_Change();
  void sldLow_Change();
  void sldClr_Change();
  void stretchline();

  Integer highMask() const { return HighMask; }
  Integer lowMask() const { return LowMask; }
  Integer maskColor() const { return MaskColor; }
  MaskSettings settings() const { return {LowMask, HighMask, MaskColor}; }

  static const MenuTable<EnhanceWays>& FileMenuTable() { return EnhanceWays::FileMenu(); }
  static const MenuTable<EnhanceWays>& OptMenuTable() {
    return EnhanceWays::OptionsMenu(EnhanceKind::Mask);
  }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  friend class MaskProbe;
  void BuildControls();
  void LimitsChanged();
  void SaveClosing(bool committed);

  Controls ui_;
  PreviewCycle* cycle_ = nullptr;
  EnhanceWays ways_;
  Integer HighMask = 0;
  Integer LowMask = 0;
  Integer MaskColor = 0;
  bool applying_ = false;
  bool refused_ = false;
};

}  // namespace vt
