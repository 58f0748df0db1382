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

namespace vt {

// AppPath joined with a data file's name.
std::string DataFilePath(const std::string& name);
// The working folder joined with a working file's name.
std::string WorkFilePath(const std::string& name);
// Slot n's working bitmap: decimal(n) followed by "temp.bmp".
std::string SlotFilePath(int slot);
// Slot n's hold file of the aligner: decimal(n) followed by "hold.bmp".
std::string HoldFilePath(int slot);

// Chooses and locks the working folder and sets ModVT::WorkPath:
// <base>/work when its lock is free, else a private folder <base>/work-XXXXXX
// that is removed again by ReleaseWorkFolder (under the system's temporary
// folder when base cannot be used). base defaults to
// $XDG_DATA_HOME/Tandry_2 (or ~/.local/share/Tandry_2).
// Returns false (and leaves WorkPath empty) when no folder could be made.
bool AcquireWorkFolder(const std::string& base = {});
void ReleaseWorkFolder();

// Plain file helpers. None of them throws.
bool FileExists(const std::string& path);
// Deletes a file; a missing file is no error. Returns true when the file is gone.
bool DeleteFile(const std::string& path);
// Replaces target by source in one atomic rename, only when source exists.
// A failed replace leaves the target as it was. Returns true on success.
bool ReplaceFile(const std::string& source, const std::string& target);
// Copies source over target (overwriting). Returns true on success.
bool CopyFile(const std::string& source, const std::string& target);
// Length of a file in bytes, -1 when it cannot be read.
int64_t FileLength(const std::string& path);
// Reads a whole file (at most maxBytes). Returns false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                   int64_t maxBytes = INT64_MAX);
// Reads count bytes at a 0-based offset; fewer when the file is shorter.
// Returns the number of bytes read, -1 when the file cannot be opened.
int64_t ReadAt(const std::string& path, int64_t offset, uint8_t* dst, int64_t count);
// Writes a whole file, replacing it; checked. Returns false on any failure.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);

// The folder part and the title (name without folder) of a path.
std::string FolderOf(const std::string& path);
std::string TitleOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace vt
