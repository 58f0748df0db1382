// File > Open and File > Close of the RGB composite.
#include <QAction>
#include <QPushButton>

#include "app/image_list.h"
#include "app/image_view.h"
#include "app/picture_box.h"
#include "core/ModVT.h"
#include "core/slot_close.h"
#include "multi/frmColor.h"
#include "multi/multi_files.h"
#include "platform/platform.h"

namespace vt {

namespace {
// Index into mnuFileSel of the item that, like item 1, is enabled by an open and disabled again
// when the last image closes.
constexpr int kPrintMenuItem = 7;
}

void frmColor::OpenImageFile() {
  OpenSteps steps;
  steps.road.defaultExt = "FIT";
  steps.road.showOpen = [this](const platform::FileDialogRequest& r) {
    return CMDialog1_.ShowOpen(r);
  };
  steps.road.emptyPixelsAfterFitsHeader = true;
  steps.lists = {listR_, listG_, listB_};
  steps.show = [this](int n) {
    ui_.Picture1->SetBackground(MenuColour());
    ui_.picColor->SetBackground(LightGrey());
    // All three indexes move to the new slot before DisplayImage runs, so the old values are kept
    // here and put back if it refuses the image.
    const Integer red = RedIndex, green = GreenIndex, blue = BlueIndex;
    GreenIndex = BlueIndex = RedIndex = static_cast<Integer>(n);
    // Held true across all three selections, leaving the DisplayImage call below to show the new
    // image once for the three lists.
    SuppressComboEvents = true;
    listG_->Select(n);
    listB_->Select(n);
    listR_->Select(n);
    SuppressComboEvents = false;
    if (DisplayImage(n)) return true;
    RedIndex = red;
    GreenIndex = green;
    BlueIndex = blue;
    return false;
  };
  steps.items = {{ui_.mnuFileSel[1], true}, {ui_.mnuFileSel[kPrintMenuItem], true}};
  steps.controls = {{ui_.cmdCombine, true}, {ui_.cmdSave, false}, {ui_.cmdCancel, false}};
  // The view and the lists stay; the header values and the pixel block go
  // back to the image on show.
  steps.failureEnding = [] { RereadCurrentSlot(); };
  OpenIntoWindow(steps);
  SuppressComboEvents = false;
}

// CloseIndex must already name the current slot: the list entry goes by CloseIndex, the image by
// CurrentSlot, and lists and slots fall out of step if the two differ. CloseFile sets it just
// before the call.
void frmColor::ImageCloser() {
  const int n = ModVT::OpenImageCount > kSlotCount ? kSlotCount : ModVT::OpenImageCount;
  if (n <= 0 || ModVT::CurrentSlot < 0 || ModVT::CurrentSlot >= n) return;
  // Kept for the case where the last image goes, since CloseCurrentSlot works on CurrentSlot
  // itself.
  const Integer current = ModVT::CurrentSlot;
  RemoveListEntry({listR_, listG_, listB_}, CloseIndex);
  CloseCurrentSlot();
  // With no image left there is no slot to name: the current slot and the
  // three indexes stay as they were.
  if (ModVT::OpenImageCount > 0)
    RedIndex = GreenIndex = BlueIndex = ModVT::CurrentSlot;
  else
    ModVT::CurrentSlot = current;
  // The list entries were removed above, so the selections are set anew under the flag; -1 stands
  // for no selection.
  SuppressComboEvents = true;
  listR_->Select(ModVT::OpenImageCount > 0 ? RedIndex : -1);
  listG_->Select(ModVT::OpenImageCount > 0 ? GreenIndex : -1);
  listB_->Select(ModVT::OpenImageCount > 0 ? BlueIndex : -1);
  SuppressComboEvents = false;
}

void frmColor::CloseFile() {
  if (ModVT::OpenImageCount <= 0) return;
  CloseIndex = ModVT::CurrentSlot;
  ImageCloser();
  ui_.cmdSave->setEnabled(false);
  ui_.cmdCancel->setEnabled(false);
  SuppressComboEvents = false;
  if (ModVT::OpenImageCount > 0) {
    // Slots count from 0, so with three images left this shows slot 2.
    DisplayImage(ModVT::OpenImageCount - 1);
  } else {
    ui_.Picture1->SetBorder(false);
    ui_.picColor->SetBorder(false);
    ui_.Picture1->SetBackground(DarkGrey());
    ui_.picColor->SetBackground(DarkGrey());
    ui_.picColor->ClearPicture();
    view_->HideScrollBars();
    setWindowTitle("  Vorell Tandry RGB Composite:");
    ui_.mnuFileSel[1]->setEnabled(false);
    ui_.mnuFileSel[kPrintMenuItem]->setEnabled(false);
  }
  platform::SetPointer(platform::Pointer::Default);
}

}  // namespace vt
