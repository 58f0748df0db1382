// File > Open and File > Close of the aligner.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "app/image_list.h"
#include "app/image_view.h"
#include "app/picture_box.h"
#include "core/ModVT.h"
#include "core/slot_close.h"
#include "multi/frmAlign.h"
#include "multi/multi_files.h"
#include "platform/platform.h"

namespace vt {

void frmAlign::OpenImageFile() {
  OpenSteps steps;
  steps.road.defaultExt = "FIT";
  steps.road.showOpen = [this](const platform::FileDialogRequest& r) {
    return CMDialog1_.ShowOpen(r);
  };
  steps.lists = {list_};
  steps.show = [this](int n) {
    ui_.Picture1->SetBackground(MenuColour());
    ui_.picMark->SetBackground(LightGrey());
    ui_.picMark->setCursor(Qt::CrossCursor);
    ui_.txbXX->clear();
    ui_.txbYY->clear();
    ui_.txbLum->clear();
    // A slot past the open ones carries no mark.
    Marked[static_cast<size_t>(n)] = false;
    Marks[static_cast<size_t>(n)] = SlotMark{};
    const Integer before = ShownSlot;
    ShownSlot = static_cast<Integer>(n);
    // By index: two images of one title are two entries.
    list_->Select(n);
    if (DisplayImage(n)) return true;
    ShownSlot = before;
    return false;
  };
  steps.items = {{ui_.mnuFileSel[1], true}};
  steps.controls = {{ui_.cmdSave, false}, {ui_.cmdCancel, false}};
  steps.failureEnding = [this] {
    SuppressComboEvents = false;
    if (ModVT::OpenImageCount > 0) DisplayImage(ModVT::CurrentSlot);
  };
  OpenIntoWindow(steps);
  SuppressComboEvents = false;
}

void frmAlign::ImageCloser() {
  const int n = ModVT::OpenImageCount > kSlotCount ? kSlotCount : ModVT::OpenImageCount;
  const int s = ModVT::CurrentSlot;
  if (n <= 0 || s < 0 || s >= n) return;
  SuppressComboEvents = true;
  RemoveListEntry({list_}, s);
  SuppressComboEvents = false;
  // The marks move down with their slots; the vacated slot keeps none.
  for (int i = s; i + 1 < n; ++i) {
    Marked[static_cast<size_t>(i)] = Marked[static_cast<size_t>(i + 1)];
    Marks[static_cast<size_t>(i)] = Marks[static_cast<size_t>(i + 1)];
  }
  Marked[static_cast<size_t>(n - 1)] = false;
  Marks[static_cast<size_t>(n - 1)] = SlotMark{};
  CloseCurrentSlot();
  ShownSlot = ModVT::CurrentSlot;
  SuppressComboEvents = true;
  list_->SetIndexQuietly(ModVT::CurrentSlot);
  SuppressComboEvents = false;
  // An arrow key would otherwise move the new slot's mark to a cursor
  // position taken on the closed image.
  MarkActive = false;
}

void frmAlign::CloseFile() {
  if (ModVT::OpenImageCount <= 0) return;
  ImageCloser();
  if (ModVT::OpenImageCount > 0) {
    DisplayImage(ModVT::OpenImageCount - 1);
  } else {
    ui_.Picture1->SetBorder(false);
    ui_.picMark->SetBorder(false);
    ui_.Picture1->SetBackground(DarkGrey());
    ui_.picMark->SetBackground(DarkGrey());
    ui_.picMark->ClearPicture();
    ui_.picMark->unsetCursor();
    view_->HideScrollBars();
    for (QLineEdit* t : {ui_.txbX, ui_.txbY, ui_.txbXX, ui_.txbYY, ui_.txbLum}) t->clear();
    ui_.mnuFileSel[1]->setEnabled(false);
  }
  ui_.cmdSave->setEnabled(false);
  ui_.cmdCancel->setEnabled(false);
  platform::SetPointer(platform::Pointer::Default);
  SuppressComboEvents = false;
}

}  // namespace vt
