// File > Open and File > Close of the combiner, and the closer its Stacker
// save uses.
#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/image_list.h"
#include "core/ModVT.h"
#include "core/slot_close.h"
#include "multi/frmCombine.h"
#include "multi/multi_files.h"
#include "multi/multi_frame.h"
#include "platform/platform.h"

namespace vt {

void frmCombine::OpenImageFile() {
  OpenSteps steps;
  steps.road.defaultExt = "FIT";
  steps.road.showOpen = [this](const platform::FileDialogRequest& r) {
    return CMDialog1_.ShowOpen(r);
  };
  steps.road.emptyPixelsAfterBitmapCheck = true;
  steps.lists = {list1_, list2_};
  steps.show = [this](int n) {
    // What a refused show puts back: the labels, the previews and the
    // slots they hold, the caption and the current image.
    const QString label1 = ui_.Label1->text(), label2 = ui_.Label2->text(), caption = windowTitle();
    const QPixmap image1 = ui_.Image1->pixmap();
    const QSize size1 = ui_.Image1->size();
    const bool stretch1 = ui_.Image1->hasScaledContents();
    const Integer selected1 = Selected1, selected2 = Selected2, current = ModVT::CurrentSlot;
    const std::string currentName = ModVT::CurrentImageName;
    const QString name = QString::fromStdString(ModVT::SlotNames[static_cast<size_t>(n)]);
    ui_.Label1->setText("Image #1: " + name);
    ui_.Label2->setText("Image #2: " + name);
    // Nothing counts as loaded: both selections load the new image.
    Selected1 = 10;
    Selected2 = 10;
    list1_->Select(n);
    if (Selected1 != 10) list2_->Select(n);
    if (Selected1 != 10 && Selected2 != 10) return true;
    if (Selected1 != 10) {
      // Image #1 took the new image before image #2 was refused.
      ui_.Image1->setScaledContents(stretch1);
      ui_.Image1->resize(size1);
      ui_.Image1->setPixmap(image1);
    }
    ui_.Label1->setText(label1);
    ui_.Label2->setText(label2);
    setWindowTitle(caption);
    Selected1 = selected1;
    Selected2 = selected2;
    ModVT::CurrentSlot = current;
    ModVT::CurrentImageName = currentName;
    // The header values and the pixel block of the image last loaded.
    RereadCurrentSlot();
    return false;
  };
  steps.items = {{ui_.mnuFileSel[1], true}};
  steps.controls = {{ui_.cmdCombine, true}, {ui_.cmdSave, false}, {ui_.cmdUndo, false}};
  // The previews and the lists stay; the header values and the pixel block
  // go back to the current image.
  steps.failureEnding = [] { RereadCurrentSlot(); };
  OpenIntoWindow(steps);
  SuppressComboEvents = false;
}

void frmCombine::ImageCloser() {
  const int n = ModVT::OpenImageCount > kSlotCount ? kSlotCount : ModVT::OpenImageCount;
  if (n <= 0 || ModVT::CurrentSlot < 0 || ModVT::CurrentSlot >= n) return;
  // A close while a result is pending (after the save's file-limit
  // refusal): the sources of the result follow their slots.
  if (frame_->UnsavedResult()) SourcesAfterClose(ModVT::CurrentSlot);
  RemoveListEntry({list1_, list2_}, ModVT::CurrentSlot);
  Selected1 = 10;
  Selected2 = 10;
  CloseCurrentSlot();
  // The handlers load the new last slot into both previews; with no image
  // left they do nothing.
  list1_->Select(ModVT::CurrentSlot);
  list2_->Select(ModVT::CurrentSlot);
}

void frmCombine::ImageCloserStackMode() {
  const int n = ModVT::OpenImageCount;
  const int s = ModVT::CurrentSlot;
  if (n <= 0 || s < 0 || s >= n) return;
  RemoveListEntry({list1_, list2_}, s);
  // The combined image at index n moves down with the open slots.
  CloseSlotAmong(s, n + 1);
  ModVT::OpenImageCount = static_cast<Integer>(n - 1);
}

void frmCombine::CloseFile() {
  if (ModVT::OpenImageCount <= 0) return;
  ImageCloser();
  if (ModVT::OpenImageCount > 0) {
    const QString name =
        QString::fromStdString(ModVT::SlotNames[static_cast<size_t>(ModVT::OpenImageCount - 1)]);
    ui_.Label1->setText("Image #1: " + name);
    ui_.Label2->setText("Image #2: " + name);
  } else {
    ui_.Image1->clear();
    ui_.Image2->clear();
    ui_.Label1->setText("Image #1");
    ui_.Label2->setText("Image #2");
    ui_.Image3->resize(300, 225);
    ui_.mnuFileSel[1]->setEnabled(false);
  }
  platform::SetPointer(platform::Pointer::Default);
  SuppressComboEvents = false;
}

}  // namespace vt
