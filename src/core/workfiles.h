// Working files and the data files beside the program.
//
// The data files ("gr_8.bm_", palettes, pointer, help) lie in AppPath and
// are only read. The working files (slot bitmaps, "temp.bmp", "dummy.bmp",
// ...) live in a per-user working folder held under a lock, so an installed
// program's folder is never written and two running copies never delete each
// other's images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/file_io.h"

namespace vt {

// The working files' names, the one place that spells them.
inline constexpr const char* kResultFile = "temp.bmp";        // an enhancement window's pending result
inline constexpr const char* kEffectFile = "dummy.bmp";       // the image processor's toggled effect
inline constexpr const char* kEnlargementFile = "expand.bmp"; // the image processor's magnified image
inline constexpr const char* kHistogramFiles[2] = {"hist1.bmp", "hist2.bmp"};
// decimal(n) followed by "temp.bmp": slot n's working bitmap.
std::string SlotFileName(int slot);
// decimal(n) followed by "hold.bmp": slot n's previous bitmap kept by the aligner's crop.
std::string HoldFileName(int slot);
// True for the name (without folder) of any working file, the lock included.
bool IsWorkingFileName(const std::string& name);

// AppPath joined with a data file's name.
std::string DataFilePath(const std::string& name);
// The working folder joined with a working file's name.
std::string WorkFilePath(const std::string& name);
// A result being made whole before it takes the place of the working file
// `name` ("new-" before the name): what it replaces stays as it was until
// the result is complete.
std::string StagedWorkFilePath(const std::string& name);
// Slot n's working bitmap: decimal(n) followed by "temp.bmp".
std::string SlotFilePath(int slot);
// Slot n's hold file of the aligner: decimal(n) followed by "hold.bmp".
std::string HoldFilePath(int slot);
std::string ResultFilePath();       // "temp.bmp"
std::string EffectFilePath();       // "dummy.bmp"
std::string EnlargementFilePath();  // "expand.bmp"
// "hist1.bmp" (which 1) or "hist2.bmp" (which 2).
std::string HistogramFilePath(int which);

// Chooses and locks the working folder and sets ModVT::WorkPath:
// <base>/work when its lock is free, else a private folder <base>/work-XXXXXX
// that is removed again by ReleaseWorkFolder (under the system's temporary
// folder when base cannot be used). base defaults to
// $XDG_DATA_HOME/Tandry_2 (or ~/.local/share/Tandry_2).
// Before that it deletes every private folder (<base>/work-*, and the
// temporary folder's Tandry_2-work-*) whose lock no running copy holds:
// what a copy that crashed or was killed left behind.
// Returns false (and leaves WorkPath empty) when no folder could be made.
bool AcquireWorkFolder(const std::string& base = {});
void ReleaseWorkFolder();

}  // namespace vt
