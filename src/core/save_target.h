// What every window's File > Save shares before its own branches: the Save
// dialog with its error handling, the test of the typed extension, the
// guard that a save never targets one of the program's own working files,
// and the checked copy of a working bitmap to the user's file.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "formats/working_bitmap.h"
#include "platform/platform.h"

namespace vt {

struct SaveTarget {
  std::string path;    // the file to write
  std::string title;   // its name without folder, as typed
  bool bitmap = false; // a bitmap title; otherwise a FITS title
};

// Shows "Save Image As..." (bitmap and FITS filters, FileTypeIndex, default
// extension "fts", overwrite prompt, SaveDir). Cancel ends silently; any
// other dialog error, an unrecognised extension or a working file is
// reported and gives nothing. SaveDir takes the dialog's folder whenever a
// file was chosen.
std::optional<SaveTarget> AskSaveTarget();

// What a window's own Save dialog differs in: its title, its default
// extension (empty: none of its own, so a window's common dialog keeps the
// one it was given last) and the dialog that shows it (the platform's save
// dialog when empty).
struct SaveDialogOptions {
  std::string title = "Save Image As...";
  std::string defaultExt = "fts";
  std::function<platform::FileDialogResult(const platform::FileDialogRequest&)> show;
};
std::optional<SaveTarget> AskSaveTarget(const SaveDialogOptions& options);

// True when path names one of the program's own working files: a working
// file's name in the working folder (whether or not it exists now, since
// the program deletes and rewrites these), or any existing file of the
// working folder reached through another name (a link).
bool IsWorkingFile(const std::string& path);

// The refusal of a save onto a working file: when path is one (above),
// "SAVE ERROR" naming it is shown and true returned.
bool RefuseWorkingFileTarget(const std::string& path);

// "DATA SAVE ERROR" with text, the pointer back to the default first.
void ReportSaveError(const std::string& text);

// The whole bitmap file source written as path (replacing it whole or
// leaving it as it was); false, reported, when it is not. The source is a
// working file of the image imageName (its name in the list): a damaged one
// (every size its header claims is checked against its length first) is
// refused naming both, and a lack of memory for its bytes is refused by
// NoMemoryFailure. headerSize is 1078 for the 8-bit working bitmaps, 54 for
// the composite.
bool CopyBitmapFile(const std::string& source, const std::string& path, const std::string& imageName,
                    int64_t headerSize = kWorkingHeaderSize);

}  // namespace vt
