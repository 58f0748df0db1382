/*
 * Takes a save from the dialog to a checked target, and copies a working bitmap to the name
 * chosen. AskSaveTarget shows the dialog, sorts the title into bitmap or FITS by its extension and
 * passes the path through RefuseWorkingFileTarget, which asks IsWorkingFile and reports a hit.
 * CopyBitmapFile does not repeat that guard, so a path from elsewhere has to go through
 * RefuseWorkingFileTarget first. The filter index, start folder and working folder come from the
 * shared ModVT state, of which only SaveDir is written here.
 */
#include "core/save_target.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/ModVT.h"
#include "core/file_types.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/workfiles.h"
#include "formats/file_io.h"
#include "formats/fits_output.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"

namespace vt {

bool IsWorkingFile(const std::string& path) {
  namespace fs = std::filesystem;
  if (ModVT::WorkPath.empty()) return false;
  std::error_code ec;
  // weakly_canonical resolves links and dots but accepts a last part that does not exist, so a
  // name like work/../work/3temp.bmp is recognised even before the file is made.
  const fs::path work = fs::weakly_canonical(fs::path(ModVT::WorkPath), ec);
  if (ec) return false;
  const fs::path target = fs::weakly_canonical(fs::path(path), ec);
  if (!ec && target.parent_path() == work && IsWorkingFileName(target.filename().string()))
    return true;
  // A hard link has a path of its own that the name test cannot see through, so device and inode
  // numbers are compared: two paths with the same pair are one file. A target that stat cannot
  // reach has no such pair and counts as not a working file.
  struct stat ts {};
  if (::stat(path.c_str(), &ts) != 0) return false;
  for (const fs::directory_entry& e : fs::directory_iterator(work, ec)) {
    struct stat ws {};
    if (::stat(e.path().c_str(), &ws) == 0 && ws.st_dev == ts.st_dev && ws.st_ino == ts.st_ino)
      return true;
  }
  return false;
}

void ReportSaveError(const std::string& text) {
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(text, "DATA SAVE ERROR");
}

std::optional<SaveTarget> AskSaveTarget() { return AskSaveTarget(SaveDialogOptions{}); }

std::optional<SaveTarget> AskSaveTarget(const SaveDialogOptions& options) {
  // Linux filters are case-sensitive: both cases of the bitmap pattern are
  // offered.
  platform::FileDialogRequest request;
  request.title = options.title;
  request.filters = {{"Bitmap File (*.bmp)", {"*.bmp", "*.BMP"}},
                     {"FITS File ( *.fts,*.FTS,*.fit,*.FIT)", {"*.fts", "*.FTS", "*.fit", "*.FIT"}}};
  request.filterIndex = ModVT::FileTypeIndex;
  request.fileName.clear();
  request.defaultExt = options.defaultExt;
  request.overwritePrompt = true;
  platform::SetPointer(platform::Pointer::Default);
  request.initialDir = ModVT::SaveDir;
  const platform::FileDialogResult chosen =
      options.show ? options.show(request) : platform::Current().SaveFileDialog(request);
  // Cancel has its own code and is tested ahead of the general case, so that it brings up no
  // message.
  if (chosen.error == platform::kCancelError) return std::nullopt;
  if (chosen.error != 0) {
    ReportSaveError("Error Number " + std::to_string(chosen.error));
    return std::nullopt;
  }
  ModVT::SaveDir = chosen.folder;
  // The name is tested before anything is committed: a refused name
  // changes nothing but SaveDir.
  const std::string ext = LastThree(chosen.title);
  const bool bitmap = IsBitmapExtension(ext);
  if (!bitmap && !IsFitsExtension(ext)) {
    platform::Message("Unrecognized file extension! File save cancelled.", "SAVE ERROR");
    return std::nullopt;
  }
  const std::string path = chosen.path.empty() ? JoinPath(chosen.folder, chosen.title) : chosen.path;
  if (RefuseWorkingFileTarget(path)) return std::nullopt;
  return SaveTarget{path, chosen.title, bitmap};
}

bool RefuseWorkingFileTarget(const std::string& path) {
  if (!IsWorkingFile(path)) return false;
  platform::Message("The file " + path +
                        " is one of the program's own working files and cannot be saved over. "
                        "File save cancelled.",
                    "SAVE ERROR");
  return true;
}

bool CopyBitmapFile(const std::string& source, const std::string& path, const std::string& imageName,
                    int64_t headerSize) {
  // The source's sizes are checked before its bytes are asked for: a
  // damaged working file is refused, never copied.
  const CheckedBitmap checked = CheckBitmapSizes(
      source, headerSize == kWorkingHeaderSize ? BitmapUse::Working : BitmapUse::Picture);
  const std::string notWritten = "The file was not written.";
  if (!checked.ok()) {
    ShowFailure(DamagedWorkingFile(imageName, source, checked.problem, notWritten));
    return false;
  }
  const int64_t length = checked.fileLength;
  // headerSize is a minimum of its own beside the size check: with 1078, a file of 1000 bytes is
  // refused here at the latest.
  if (length < headerSize) {
    ShowFailure(DamagedWorkingFile(imageName, source, "the file is shorter than a working bitmap's header",
                                   notWritten));
    return false;
  }
  // Streamed in pieces: a copy of the largest image needs no block of its size.
  bool outOfMemory = false;
  const std::string err = CopyFileReplacing(source, path, &outOfMemory);
  // Tested before err, so a lack of memory gets its own message and not the general save error as
  // well.
  if (outOfMemory) {
    ShowFailure(NoMemoryFailure("save", imageName, notWritten));
    return false;
  }
  if (!err.empty()) {
    ReportSaveError(err);
    return false;
  }
  return true;
}

}  // namespace vt
