/*
 * Writes the bitmap files of the effects and the enlargement. The two template writers pass their
 * rows through FirstRows, which settles the byte count and supplies zeros for a short block, and
 * then hand header fields and pixels to WriteWorkingBitmap. WriteEffectPixels works differently:
 * it overwrites the pixels of a bitmap that must already exist.
 */
#include "formats/effect_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "formats/file_io.h"

namespace vt {

namespace {

// Indexed by scheme number, so the order matters and the index has to pass through
// EffectivePseudoColorScheme.
constexpr const char* kTemplates[3] = {"btgw_fc.bm_", "royw_fc.bm_", "brw_fc.bm_"};

// The first height x stride bytes, zero-extended when the block is shorter.
// False when the size does not fit a 32-bit header field.
bool FirstRows(const RowsView& r, std::vector<uint8_t>& scratch, const uint8_t*& data, uint32_t& n) {
  // Negative values are refused before the casts below, which would turn them into huge sizes.
  if (r.width < 0 || r.height < 0 || r.stride < 0) return false;
  uint64_t size = static_cast<uint64_t>(r.height) * static_cast<uint64_t>(r.stride);
  if (size + static_cast<uint64_t>(kWorkingHeaderSize) > UINT32_MAX) return false;
  n = static_cast<uint32_t>(size);
  if (r.size >= size) {
    data = r.data;
  } else {
    // With 3 rows of 4 bytes and only 10 bytes given, scratch gets 12 bytes, the last 2 zero. data
    // then points into scratch, so the caller must keep scratch alive until the write is done.
    scratch.assign(size, 0);
    if (r.size) std::memcpy(scratch.data(), r.data, r.size);
    data = scratch.data();
  }
  return true;
}

}  // namespace

int EffectivePseudoColorScheme(int scheme) {
  return (scheme >= 0 && scheme <= 2) ? scheme : kDefaultPseudoColorScheme;
}

const char* PseudoColorTemplateName(int scheme) {
  return kTemplates[EffectivePseudoColorScheme(scheme)];
}

bool WritePseudoColorFile(const std::string& target, const std::string& templateFolder,
                          const RowsView& r, int scheme, TemplateStatus* status) {
  std::vector<uint8_t> scratch;
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  // On this refusal status is not touched, so false with an unchanged status can also mean bad
  // geometry.
  if (!FirstRows(r, scratch, data, n)) return false;
  const std::vector<HeaderField> fields = {{3, n + 1078u},
                                           {35, n},
                                           {19, static_cast<uint32_t>(r.width)},
                                           {23, static_cast<uint32_t>(r.height)}};
  return WriteWorkingBitmap(target, JoinPath(templateFolder, PseudoColorTemplateName(scheme)), fields,
                            data, n, status);
}

bool WriteNewWorkingBitmap(const std::string& target, const std::string& templateFolder,
                           const RowsView& r, TemplateStatus* status) {
  // Comes before the geometry test, so even a refused call removes the earlier target.
  DeleteFile(target);
  std::vector<uint8_t> scratch;
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  if (!FirstRows(r, scratch, data, n)) return false;
  const std::vector<HeaderField> fields = {{3, n + 1078u},
                                           {19, static_cast<uint32_t>(r.width)},
                                           {23, static_cast<uint32_t>(r.height)},
                                           {29, 8u},
                                           {35, n}};
  return WriteWorkingBitmap(target, JoinPath(templateFolder, kGreyTemplateName), fields, data, n, status);
}

bool WriteEffectPixels(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Without a create or truncate flag, a missing file is a failure and bytes beyond the written
  // range stay.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    // pwrite may take fewer bytes than asked, so source and file offset both advance by done.
    // After 100 bytes the next write starts at 1178.
    ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(kWorkingHeaderSize + static_cast<int64_t>(done)));
    if (w < 0) {
      // An interrupted call wrote nothing and is repeated; other errors end the loop, leaving the
      // bytes already written in the file.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  // Some file systems report a write error only on closing, so this result counts too.
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace vt
