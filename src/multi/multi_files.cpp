/*
 * Moves images between slot files and the shared state in two phases: a StagedSlot is read in full
 * first, and the shared header values and PixelBytes change once that read has succeeded or the
 * file has proved damaged. StageSlotFrom reads, CommitStagedPixels hands over, and ShowSlotPicture
 * joins the two around a picture box. OpenIntoWindow adds a slot and takes its own steps back when
 * the window cannot show it. A slot's number is also its index in SlotNames and in the lists, so a
 * change to one must be matched in the others.
 */
#include "multi/multi_files.h"

#include <QAction>
#include <QString>
#include <QWidget>

#include "app/image_list.h"
#include "app/picture_box.h"
#include "app/picture_file.h"
#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/slot_close.h"
#include "core/workfiles.h"
#include "formats/file_io.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"

namespace vt {

int OpenIntoWindow(const OpenSteps& steps) {
  std::optional<OpenedImageState> before;
  const int n = ReadImageIntoNewSlot(steps.road, &before);
  if (n < 0) {
    platform::SetPointer(platform::Pointer::Default);
    if (steps.failureEnding) steps.failureEnding();
    return -1;
  }
  // The lists and SlotNames stay parallel.
  ModVT::SlotNames[n] = ModVT::CurrentFileTitle;
  for (ImageList* list : steps.lists)
    list->InsertQuietly(n, QString::fromStdString(ModVT::CurrentFileTitle));
  // The count follows from the index: an image opened into slot 3 makes it 4, and a refused show
  // below sets it back to 3. This holds only while the new slot is the last one.
  ModVT::OpenImageCount = static_cast<Integer>(n + 1);
  if (steps.show && !steps.show(n)) {
    RemoveListEntry(steps.lists, n);
    CloseSlotAmong(n, n + 1);
    ModVT::OpenImageCount = static_cast<Integer>(n);
    // The shared state as before the open, and the block of the image on
    // show read again (the new image's block has gone).
    before->GiveBack();
    // The read goes by CurrentSlot and OpenImageCount, so it must come after both have their
    // earlier values again.
    RereadCurrentSlot();
    for (ImageList* list : steps.lists) list->SetIndexQuietly(ModVT::CurrentSlot);
    platform::SetPointer(platform::Pointer::Default);
    return -1;
  }
  for (const auto& [item, on] : steps.items) item->setEnabled(on);
  for (const auto& [control, on] : steps.controls) control->setEnabled(on);
  platform::SetPointer(platform::Pointer::Default);
  return n;
}

void RereadCurrentSlot() {
  const int s = ModVT::CurrentSlot;
  if (ModVT::OpenImageCount <= 0 || s < 0 || s >= ModVT::OpenImageCount || s >= kSlotCount) return;
  const std::string f = SlotFilePath(s);
  if (ReadBitmapHeader(f)) ReadWorkingPixels(f);
}

void RemoveListEntry(const std::vector<ImageList*>& lists, int entry) {
  for (ImageList* list : lists) list->RemoveQuietly(entry);
}

Outcome<StagedSlot> StageSlot(int n) { return StageSlotFrom(n, SlotFilePath(n)); }

Outcome<StagedSlot> StageSlotFrom(int n, const std::string& path) {
  StagedSlot staged;
  staged.file = path;
  const std::string& name = ModVT::SlotNames[static_cast<size_t>(n)];
  const BitmapHeader h = ReadBitmapHeaderOf(staged.file);
  // The reader checks the block against the file before it is asked for:
  // a damaged header is a damaged file, not a want of memory.
  if (!h.ok()) return UnreadablePicture(staged.file);
  WorkingPixels px = ReadWorkingPixelsOf(staged.file, h.pixelDataSize);
  if (px.noMemory) return NoMemoryFailure("show", name);
  if (!px.ok()) return UnreadablePicture(staged.file);
  staged.bytes = std::move(px.bytes);
  Outcome<QImage> picture = ReadPicture(staged.file, {name, "show", "Nothing was changed."});
  if (!picture) return picture.failure();
  staged.picture = picture.take();
  return staged;
}

bool PrepareCurrentSlot(const std::string& image, std::optional<StagedSlot>& read) {
  read.reset();
  if (ModVT::OpenImageCount <= 0) return true;
  platform::PointerScope busy(platform::Pointer::Hourglass);
  Outcome<StagedSlot> staged = StageSlotFrom(ModVT::CurrentSlot, image);
  if (staged) {
    read = staged.take();
  } else if (ShortOfMemory(staged.failure())) {
    ShowFailure(staged.failure());
    return false;
  }
  return true;
}

void CommitStagedPixels(StagedSlot& staged) {
  // The header is read from disk again under staged.file, so that name must already lead to the
  // image whose bytes were staged.
  ReadBitmapHeader(staged.file);
  // Swapping with an empty vector releases the old block's memory at once, where clear() would
  // keep its capacity.
  std::vector<uint8_t>().swap(ModVT::PixelBytes);
  ModVT::PixelBytes = std::move(staged.bytes);
}

SlotShow ShowSlotPicture(int n, PictureBox& box, const std::function<void()>& restore, std::string& shownFile) {
  return ShowSlotPicture(n, box, std::nullopt, restore, shownFile);
}

SlotShow ShowSlotPicture(int n, PictureBox& box, std::optional<StagedSlot> read,
                         const std::function<void()>& restore, std::string& shownFile) {
  Outcome<StagedSlot> staged = Failure{};
  if (read) {
    staged = std::move(*read);
  } else {
    // Only a read made here clears the box first; a read passed in already holds its picture.
    box.ClearPicture();
    staged = StageSlot(n);
  }
  if (!staged && ShortOfMemory(staged.failure())) {
    const Failure refusal = staged.failure();
    staged = Failure{};
    restore();
    ShowFailure(refusal);
    return SlotShow::Refused;
  }
  // A refusal has returned above, so there shownFile still names the earlier file. From here on it
  // stays empty unless the show succeeds.
  shownFile.clear();
  if (!staged) {
    const Failure refusal = staged.failure();
    ReadBitmapHeader(SlotFilePath(n));
    std::vector<uint8_t>().swap(ModVT::PixelBytes);
    ShowFailure(refusal);
    return SlotShow::Damaged;
  }
  // The bytes read are the slot's file's now.
  staged.value().file = SlotFilePath(n);
  CommitStagedPixels(staged.value());
  box.SetPicture(staged.value().picture);
  staged.value().picture = QImage();
  shownFile = SlotFilePath(n);
  return SlotShow::Shown;
}

}  // namespace vt
