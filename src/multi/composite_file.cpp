/*
 * Turns three equally sized grey bitmaps into one 24-bit bitmap file and hands its pixel rows back
 * to the caller. The work goes in stages, each ending in a failure with its reason if it cannot be
 * done: header values, file lengths, memory, parallel reads, composing and writing. The target is
 * not touched before the last stage.
 */
#include "multi/composite_file.h"

#include <memory>
#include <new>
#include <span>

#include "formats/file_io.h"
#include "formats/working_bitmap.h"
#include "multi/ops/composite_header.h"
#include "multi/ops/interleave_composite.h"
#include "pixels/parallel.h"

namespace vt {

namespace {

Failure SaveError(const std::string& text) { return {text, "DATA SAVE ERROR"}; }

Failure NotMade(const std::string& target, const std::string& why) {
  return SaveError("The color composite was not written to " + target + ": " + why);
}

}  // namespace

Outcome<std::vector<uint8_t>> WriteCompositeFile(const CompositeRequest& q) {
  auto fields = CompositeHeaderFields(q.width, q.height);
  if (!fields.ok() || q.blockSize <= 0)
    return NotMade(q.target, "the images have no size a bitmap can hold.");
  // Each block is checked against its file before anything is allocated.
  for (const std::string& s : q.sources)
    if (FileLength(s) < kWorkingHeaderSize + q.blockSize)
      return NotMade(q.target, "the image " + s + " could not be read whole.");

  // Each block is read whole before it is used, so it needs no zeros first.
  const size_t n = static_cast<size_t>(q.blockSize);
  std::array<std::unique_ptr<uint8_t[]>, 3> blocks;
  try {
    for (auto& b : blocks) b = std::make_unique_for_overwrite<uint8_t[]>(n);
  } catch (const std::bad_alloc&) {
    return NotMade(q.target, "there is not enough memory for the images.");
  }
  // The three reads are independent: one task each.
  std::array<bool, 3> whole{};
  // Each task touches only its own block and its own bool, and the elements of a std::array<bool>
  // are separate objects, so no lock is needed.
  RunTasks(3, [&](int64_t i) {
    const size_t k = static_cast<size_t>(i);
    // A short read counts as a failure although the length was checked earlier: the file may have
    // changed since.
    whole[k] = ReadAt(q.sources[k], kWorkingHeaderSize, blocks[k].get(), q.blockSize) == q.blockSize;
  });
  for (size_t k = 0; k < 3; ++k)
    if (!whole[k]) return NotMade(q.target, "the image " + q.sources[k] + " could not be read whole.");

  auto block = [&](size_t k) { return std::span<const uint8_t>(blocks[k].get(), n); };
  auto pixels = ComposeColourRows(block(0), q.factors[0], block(1), q.factors[1], block(2),
                                  q.factors[2], q.width, q.height, q.rowStride);
  if (!pixels.ok()) return NotMade(q.target, pixels.refusal().reason + ".");
  // The sources are no longer needed once the rows exist; freeing them keeps three blocks out of
  // memory during the write.
  for (auto& b : blocks) b.reset();

  std::vector<HeaderField> header;
  // Positions are passed on one higher than the field offsets: offset 18 goes in as 19.
  for (const CompositeField& f : fields.value()) header.push_back({f.offset + 1, f.value});
  TemplateStatus status = TemplateStatus::Ok;
  const std::vector<uint8_t>& rows = pixels.value();
  if (!WriteWorkingBitmap(q.target, q.templatePath, header, rows.data(), rows.size(), &status,
                          kCompositeHeaderSize)) {
    DeleteFile(q.target);
    if (status != TemplateStatus::Ok)
      return NotMade(q.target, "the bitmap template \"" + std::string(kCompositeTemplateName) +
                                   "\" beside the program is missing or damaged.");
    return NotMade(q.target, "the file could not be written.");
  }
  return pixels.take();
}

}  // namespace vt
