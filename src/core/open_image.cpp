/*
 * Runs from the dialog to a filled slot in one straight line: the limit is tested, the user asked,
 * the chosen names published in ModVT and the path handed to the bitmap or the FITS readers. The
 * readers answer through shared flags, so OpenFailed or FitsHeaderValid is tested before the next
 * step may run. OpenImageCount serves both as the limit and as the index of the slot being filled;
 * it is read but not raised here.
 */
#include "core/open_image.h"

#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/file_types.h"
#include "core/image_files.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "formats/file_io.h"
#include "platform/platform.h"

namespace vt {

namespace {
// The pointer is reset before the message because a refusal can come after the hourglass was set.
// The fixed -1 lets a caller refuse in a single return statement.
int Refuse(const std::string& text, const char* caption) {
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(text, caption);
  return -1;
}
}  // namespace

int ReadImageIntoNewSlot(const OpenRoadOptions& options) {
  // Slots run from 0 to 9: with nine images open the new one takes slot 9, with ten no slot is
  // left.
  if (ModVT::OpenImageCount >= 10) return Refuse("Only 10 files may be open at once.", "FILE LIMIT");
  // The flag is shared and tested after the readers, so a failure left over from an earlier open
  // would otherwise end this one.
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
  const std::string ext = LastThree(ModVT::CurrentFileTitle);
  const int n = ModVT::OpenImageCount;
  if (IsBitmapExtension(ext)) {
    const std::vector<Failure> refused = CheckBitmapFormat(ModVT::OpenFilePath);
    ShowFailures(refused);
    // One entry in the list is enough to stop before OpenBitmap runs.
    if (!refused.empty()) return -1;
    if (options.emptyPixelsAfterBitmapCheck) ModVT::PixelBytes.assign(1, 0);
    ShowIfFailed(OpenBitmap(ModVT::OpenFilePath));
    if (ModVT::OpenFailed) return -1;
  } else if (IsFitsExtension(ext)) {
    ShowIfFailed(ReadFitsHeader(ModVT::OpenFilePath));
    if (!ModVT::FitsHeaderValid) return -1;
    if (options.emptyPixelsAfterFitsHeader) ModVT::PixelBytes.assign(1, 0);
    platform::SetPointer(platform::Pointer::Hourglass);
    ShowIfFailed(ReadFitsData(ModVT::OpenFilePath));
    if (ModVT::OpenFailed) return -1;
    ShowIfFailed(MakeDisplayBitmap());
    if (ModVT::OpenFailed) return -1;
    // Without the slot's copy of the data the image cannot be kept.
    if (!StoreSlot(n))
      return Refuse("There is not enough memory to open this image. Display cancelled.",
                    "FILE OPEN ERROR");
  } else {
    return Refuse("File extension must be '.bmp', '.fit', '.fts' or '.ftz'.",
                  "UNRECOGNISED FILE EXTENSION ");
  }
  return n;
}

}  // namespace vt
