// The ways out of the enhancement windows: the menus and the toolbar, the
// switches to the other windows, the save of the image on show and Exit.
#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "app/menu_table.h"
#include "enhance/preview_cycle.h"

class QMainWindow;
class QToolButton;

namespace vt {

enum class EnhanceKind { Scale, Mask, Filter };

// One toolbar button: a key and its tooltip; a null key is a separator.
struct ToolKey {
  const char* key;
  const char* tooltip;
  int menu;  // 0 File, 1 Options
  int item;
};

// What a window adds to the shared save.
struct SaveHooks {
  // The window's 16-bit save (normalise, size, its operation, pack); unset:
  // the plain steps with no operation. False: its operation failed and was
  // reported, and nothing is written.
  std::function<bool()> sixteenBitSave;
  // The window's closing part; committed: a pending result became the
  // slot's image.
  std::function<void(bool committed)> closing;
  // A bitmap saved with nothing pending makes the slot an 8-bit image.
  bool bitmapSetsType = true;
};

class EnhanceWays {
 public:
  EnhanceWays(QMainWindow* window, CycleControls& controls, EnhanceKind kind);

  static const MenuTable<EnhanceWays>& FileMenu();
  static const MenuTable<EnhanceWays>& OptionsMenu(EnhanceKind kind);
  static const MenuTable<EnhanceWays>& HelpMenu();
  static const std::vector<ToolKey>& Toolbar(EnhanceKind kind);

  void BuildMenus();
  void BuildToolbar();

  void mnuFileSel_Click(int index);
  void mnuOptSel_Click(int index);
  void mnuHelpSel_Click(int index);
  void ToolbarDispatch(const QString& key);
  QToolButton* ButtonByKey(const QString& key) const;

  void SetSave(PreviewCycle* cycle, SaveHooks hooks) {
    cycle_ = cycle;
    hooks_ = std::move(hooks);
  }
  // File item 0: the image on show (the pending result, else the slot's
  // image) saved as a bitmap or FITS file; a pending result then becomes
  // the slot's image, named after the file. A refused name or a failed
  // write changes nothing but SaveDir.
  void Save();
  // File items 2, 4 to 6 and Options 3, 4: commit and show target. Items
  // refused while pending return at once; a target that is not built yet
  // does nothing at all.
  void SwitchTo(const char* target, bool refusedWhilePending, bool storePosition);
  void Exit();
  void ShowInformation();
  void ShowHistogram();
  // The unload clean-up: "SaveDir" written, the slots' bitmaps deleted when
  // KeepWorkFiles is false; once.
  void UnloadCleanup();
  bool leaving() const { return leaving_; }
  // While set (a filter running in the window), no menu item, toolbar key
  // or save runs.
  void SetBlocked(bool on) { blocked_ = on; }

 private:
  void StorePosition();
  void CommitLocked();
  bool WriteFits(const std::string& path, const std::string& shown, bool pending, bool* sixteenBit);
  QMainWindow* window_;
  CycleControls& ui_;
  EnhanceKind kind_;
  PreviewCycle* cycle_ = nullptr;
  SaveHooks hooks_;
  bool saving_ = false;
  bool leaving_ = false;
  bool unloaded_ = false;
  bool blocked_ = false;
};

}  // namespace vt
