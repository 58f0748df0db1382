// Plain file helpers: existence, length, reads at explicit offsets, whole
// writes, atomic replaces and path pieces. None of them throws, none knows
// the program's folders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

bool FileExists(const std::string& path);
// Deletes a file; a missing file is no error. Returns true when the file is gone.
bool DeleteFile(const std::string& path);
// Replaces target by source in one atomic rename, only when source exists.
// A failed replace leaves the target as it was. Returns true on success.
bool ReplaceFile(const std::string& source, const std::string& target);
// Copies source over target, in pieces of kCopyPieceBytes, so a file of any
// size needs only one piece in memory. The copy is written beside the target
// and renamed onto it when whole (the target is overwritten, a symbolic link
// written through); a failed read or write leaves the target as it was and
// no partial file behind. Returns true on success.
inline constexpr size_t kCopyPieceBytes = size_t{4} << 20;
bool CopyFile(const std::string& source, const std::string& target);
// The same with the reason: "" on success, else a message naming the file
// that failed (the source or the target) and why; outOfMemory, when given,
// is set when there was no memory for the piece.
std::string CopyFileReplacing(const std::string& source, const std::string& target,
                              bool* outOfMemory = nullptr);
// Length of a file in bytes, -1 when it cannot be read.
int64_t FileLength(const std::string& path);
// Reads a whole file (at most maxBytes). Returns false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                   int64_t maxBytes = INT64_MAX);
// Reads count bytes at a 0-based offset; fewer when the file is shorter.
// Returns the number of bytes read, -1 when the file cannot be opened.
int64_t ReadAt(const std::string& path, int64_t offset, uint8_t* dst, int64_t count);
// Reads `rows` pieces of rowBytes bytes each, the k-th from offset +
// k x rowBytes, into dst + k x dstStep (dstStep may be negative, to put the
// pieces in reverse order). Returns the number of whole pieces read, -1 when
// the file cannot be opened.
int64_t ReadRowsAt(const std::string& path, int64_t offset, int64_t rowBytes, int64_t rows,
                   uint8_t* dst, int64_t dstStep);
// A file opened once for reads at explicit offsets, from several threads
// at once if need be (each read names its offset; no position is shared).
class OpenedFile {
 public:
  explicit OpenedFile(const std::string& path);
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  // As ReadAt: the number of bytes read (fewer at the end of the file), -1
  // when the file is not open.
  int64_t ReadAt(int64_t offset, uint8_t* dst, int64_t count) const;

 private:
  int fd_ = -1;
};

// A piece of a file being written.
struct ByteSpan {
  const uint8_t* data;
  size_t size;
};

// Writes a whole file, replacing it; checked. Returns false on any failure.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);
// The same from its parts, in order, without joining them first.
bool WriteWholeFile(const std::string& path, const std::vector<ByteSpan>& parts);

// Writes a file from its parts, in order, and nothing else. The file is
// written beside the target under a temporary name and renamed onto it, so
// an existing file is replaced whole (a longer one leaves no tail), and on
// any failure it is left as it was. A symbolic link is written through.
// Returns "" on success, else a message naming the file and the reason.
std::string WriteFileReplacing(const std::string& path, const std::vector<ByteSpan>& parts);

// The folder part and the title (name without folder) of a path.
std::string FolderOf(const std::string& path);
std::string TitleOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace vt
