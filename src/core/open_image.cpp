/*
 * Takes one image from the file dialog to a working bitmap in the next slot, undoing the shared
 * state when a reader refuses. ReadImageIntoNewSlot takes a snapshot in an OpenedImageState just
 * before the first reader runs, lets the readers write straight into the ModVT globals, and after
 * each step tests OpenFailed, FitsHeaderValid or the returned list. A refusal by a reader leaves
 * through GiveBack, while one that comes before any reader leaves through Refuse. On success the
 * snapshot is handed to the caller if it asked for it.
 */
#include "core/open_image.h"

#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/file_types.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "formats/file_io.h"
#include "platform/platform.h"

namespace vt {

namespace {
// For refusals where no reader has touched the shared state, so there is nothing to give back. The
// -1 lets a caller write return Refuse(...).
int Refuse(const std::string& text, const char* caption) {
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(text, caption);
  return -1;
}

// A reader's refusal as the user is to see it: one for lack of memory names
// the file being opened (it is in no list yet).
std::optional<Failure> AsShown(std::optional<Failure> failure, const std::string& title,
                               const char* outcome) {
  // Only the text changes, so the caller's test of OpenFailed still holds; other failures, and
  // none at all, pass through as they are.
  if (failure && failure->outOfMemory) return NoMemoryFailure("open", title, outcome);
  return failure;
}
}  // namespace

// The slot indexes SlotPixelType unchecked, so it must be a valid one. Of the pixel block only
// address and size are noted, for comparison in GiveBack; the address is not read through.
OpenedImageState::OpenedImageState(int slot)
    : slot_(slot),
      data_(ModVT::ImageData),
      dataMin_(ModVT::DataMin),
      dataMax_(ModVT::DataMax),
      displayScale_(ModVT::DisplayScale),
      pixelType_(ModVT::PixelType),
      slotPixelType_(ModVT::SlotPixelType[static_cast<size_t>(slot)]),
      cards_(ModVT::FitsHeaderCards),
      cardCount_(ModVT::FitsCardCount),
      headerValid_(ModVT::FitsHeaderValid),
      fileSizeText_(ModVT::FitsFileSizeText),
      width_(ModVT::ImageWidth),
      height_(ModVT::ImageHeight),
      rowStride_(ModVT::RowStride),
      pixelDataOffset_(ModVT::PixelDataOffset),
      bmpFileSize_(ModVT::BmpFileSize),
      pixelDataSize_(ModVT::PixelDataSize),
      aspectRatio_(ModVT::AspectRatio),
      bitsPerPixel_(ModVT::BitsPerPixel),
      infoHeaderSize_(ModVT::BmpInfoHeaderSize),
      pixels_(ModVT::PixelBytes.data()),
      pixelCount_(ModVT::PixelBytes.size()) {}

// Call at most once for a snapshot: data, cards and size text are moved out of it. OpenFailed, the
// file title and the dialog's folder and path are not part of it and stay as the open left them.
int OpenedImageState::GiveBack() {
  ModVT::ImageData = std::move(data_);
  ModVT::DataMin = dataMin_;
  ModVT::DataMax = dataMax_;
  ModVT::DisplayScale = displayScale_;
  ModVT::PixelType = pixelType_;
  ModVT::SlotPixelType[static_cast<size_t>(slot_)] = slotPixelType_;
  ModVT::FitsHeaderCards = std::move(cards_);
  ModVT::FitsCardCount = cardCount_;
  ModVT::FitsHeaderValid = headerValid_;
  ModVT::FitsFileSizeText = std::move(fileSizeText_);
  ModVT::ImageWidth = width_;
  ModVT::ImageHeight = height_;
  ModVT::RowStride = rowStride_;
  ModVT::PixelDataOffset = pixelDataOffset_;
  ModVT::BmpFileSize = bmpFileSize_;
  ModVT::PixelDataSize = pixelDataSize_;
  ModVT::AspectRatio = aspectRatio_;
  ModVT::BitsPerPixel = bitsPerPixel_;
  ModVT::BmpInfoHeaderSize = infoHeaderSize_;
  std::vector<uint8_t>().swap(ModVT::SourcePixelBytes);
  // A block the refused image may have written over or replaced goes; an
  // emptied block that no reader touched stays as it was.
  const bool untouchedEmpty =
      pixelCount_ <= 1 && ModVT::PixelBytes.size() == pixelCount_ && ModVT::PixelBytes.data() == pixels_;
  // Without PixelsMayChange the block is kept at any size. With it, a one-byte block still at its
  // old address stays, while a block that held 307200 bytes before the open is freed even if its
  // contents did not change.
  if (pixelsMayChange_ && !untouchedEmpty) std::vector<uint8_t>().swap(ModVT::PixelBytes);
  // Also reached by refusals that come before any working bitmap was written, so the file need not
  // exist.
  DeleteFile(SlotFilePath(slot_));
  return -1;
}

int ReadImageIntoNewSlot(const OpenRoadOptions& options, std::optional<OpenedImageState>* kept) {
  // Keeps the new slot number within 0 to 9.
  if (ModVT::OpenImageCount >= 10) return Refuse("Only 10 files may be open at once.", "FILE LIMIT");
  // The readers only ever set this flag, so one left from an earlier refusal would make a good
  // file look refused.
  ModVT::OpenFailed = false;
  // Linux filters are case-sensitive: the upper-case patterns are offered too.
  platform::FileDialogRequest request;
  request.title = "File to View";
  request.filters = {{"Bitmaps (*.bmp)", {"*.bmp", "*.BMP"}},
                     {" FITS ( *.fit )( *.fts )( *.ftz )",
                      {"*.fit", "*.fts", "*.ftz", "*.FIT", "*.FTS", "*.FTZ"}}};
  request.filterIndex = ModVT::FileTypeIndex;
  request.initialDir = ModVT::DefaultDir;
  request.fileMustExist = true;
  request.defaultExt = options.defaultExt;
  const platform::FileDialogResult chosen = options.showOpen
                                                ? options.showOpen(request)
                                                : platform::Current().OpenFileDialog(request);
  // Tested ahead of the general error, so that Cancel ends without a message box.
  if (chosen.error == platform::kCancelError) {
    platform::SetPointer(platform::Pointer::Default);
    return -1;
  }
  if (chosen.error != 0)
    return Refuse("Error Number " + std::to_string(chosen.error), "FILE OPEN ERROR");
  ModVT::CurrentFileTitle = chosen.title;
  ModVT::DefaultDir = chosen.folder;
  ModVT::OpenFilePath = chosen.path;
  // A reader never creates a file: a name typed into the dialog that does
  // not exist is refused before any reader runs.
  if (!FileExists(ModVT::OpenFilePath))
    return Refuse("The file " + ModVT::OpenFilePath + " does not exist.", "FILE OPEN ERROR");
  // A copy, because a refused bitmap empties CurrentFileTitle before the memory message that names
  // the file is made.
  const std::string title = ModVT::CurrentFileTitle;
  const std::string ext = LastThree(title);
  // Slots count from 0, so with three images open the new one is slot 3. The count itself is not
  // raised here.
  const int n = ModVT::OpenImageCount;
  // Must come before CheckBitmapFormat, which already overwrites BmpInfoHeaderSize.
  OpenedImageState before(n);
  if (IsBitmapExtension(ext)) {
    const std::vector<Failure> refused = CheckBitmapFormat(ModVT::OpenFilePath);
    ShowFailures(refused);
    // Any failed test ends the open, including those that leave OpenFailed unset.
    if (!refused.empty()) return before.GiveBack();
    if (options.emptyPixelsAfterBitmapCheck) ModVT::PixelBytes.assign(1, 0);
    // OpenBitmap may replace the pixel block even when it then refuses. Without this mark GiveBack
    // would leave that block beside the restored header values of the earlier image.
    before.PixelsMayChange();
    ShowIfFailed(AsShown(OpenBitmap(ModVT::OpenFilePath), title, "Can't open file."));
    if (ModVT::OpenFailed) return before.GiveBack();
  } else if (IsFitsExtension(ext)) {
    ShowIfFailed(ReadFitsHeader(ModVT::OpenFilePath));
    // A warning may just have been shown for a header that is still valid, and then the open goes
    // on.
    if (!ModVT::FitsHeaderValid) return before.GiveBack();
    if (options.emptyPixelsAfterFitsHeader) ModVT::PixelBytes.assign(1, 0);
    platform::SetPointer(platform::Pointer::Hourglass);
    ShowIfFailed(AsShown(ReadFitsData(ModVT::OpenFilePath), title, "Display cancelled."));
    if (ModVT::OpenFailed) return before.GiveBack();
    // Marked only now because ReadFitsData does not touch PixelBytes: a refusal there need not
    // cost the block, whereas MakeDisplayBitmap takes it over.
    before.PixelsMayChange();
    ShowIfFailed(AsShown(MakeDisplayBitmap(), title, "Display cancelled."));
    if (ModVT::OpenFailed) return before.GiveBack();
    // Without the slot's copy of the data the image cannot be kept.
    if (!StoreSlot(n)) {
      ShowFailure(NoMemoryFailure("open", title, "Display cancelled."));
      return before.GiveBack();
    }
  } else {
    // No reader has run for this ending, so the snapshot is simply dropped.
    return Refuse("File extension must be '.bmp', '.fit', '.fts' or '.ftz'.",
                  "UNRECOGNISED FILE EXTENSION ");
  }
  // If the caller passes no place for it, the snapshot ends here and the open can no longer be
  // taken back.
  if (kept) kept->emplace(std::move(before));
  return n;
}

}  // namespace vt
