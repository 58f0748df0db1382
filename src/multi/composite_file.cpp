/*
 * Builds a 24-bit composite from three working bitmaps and writes it to the target file, returning
 * the pixel rows it wrote. Sizes, file lengths and factors are checked first, then worker threads
 * share out bands of rows, each reading its band from all three files and composing it into its
 * own part of one output buffer. Two kinds of shared flags carry the outcome back: one per source
 * for a short read, and one that stops every worker. The target is written only after all bands
 * have succeeded, and it is deleted if that write fails.
 */
#include "multi/composite_file.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "core/memory_message.h"
#include "formats/file_io.h"
#include "formats/working_bitmap.h"
#include "multi/ops/composite_header.h"
#include "multi/ops/interleave_composite.h"
#include "pixels/fresh_buffer.h"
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

  // One open file per source serves all the workers, which is why every read below names its own
  // offset.
  std::array<std::unique_ptr<OpenedFile>, 3> files;
  for (size_t k = 0; k < 3; ++k) {
    files[k] = std::make_unique<OpenedFile>(q.sources[k]);
    if (!files[k]->ok()) return NotMade(q.target, "the image " + q.sources[k] + " could not be read whole.");
  }
  const size_t n = static_cast<size_t>(q.blockSize);
  // Runs before the output is allocated and before any worker composes, so a factor or row layout
  // it rejects ends here with its reason in the message.
  if (OpProblem p = CheckColourRows(q.factors[0], q.factors[1], q.factors[2], q.width, q.height, q.rowStride, n))
    return NotMade(q.target, p->reason + ".");
  const int64_t stride24 = Stride24(q.width);
  std::vector<uint8_t> rows;
  try {
    ResizeFresh(rows, static_cast<size_t>(stride24) * static_cast<size_t>(q.height));
  } catch (const std::bad_alloc&) {
    return NoMemoryFailure("make the color composite of", q.names[0]);
  }

  // The sources are read a band of rows at a time on the threads that
  // compose them, into small buffers of their own that stay in the core's
  // cache: no whole block is held, and the reads run side by side. The
  // bands cover every byte of each block, so each is still read whole.
  const ColourRowComposer composer(q.factors[0], q.factors[1], q.factors[2]);
  const int64_t rs = std::max<int64_t>(q.rowStride, 1), bs = q.blockSize;
  // A band is as many whole rows as fit in 256 KiB, but at least one. With rows of 1000 bytes and
  // a height of 1000, that is 262 rows, so 4 bands: three full ones and a last one of 214 rows.
  const int64_t bandRows = std::max<int64_t>(1, (int64_t{256} << 10) / rs);
  const int64_t bands = std::max<int64_t>(1, (int64_t{q.height} + bandRows - 1) / bandRows);
  const size_t cap = static_cast<size_t>(bandRows * rs);
  // One flag per source, cleared by a short read, so that the message can name the file at fault.
  std::array<std::atomic<bool>, 3> whole;
  for (auto& w : whole) w.store(true);
  std::atomic<bool> failed{false};
  std::atomic<int64_t> next{0};
  // The loop runs over workers, not bands: each worker allocates its buffer once and then draws
  // band numbers from next until none are left.
  ParallelFor(std::min<int64_t>(bands, WorkerCount()), 1, [&](int64_t t0, int64_t t1) {
    for (int64_t t = t0; t < t1; ++t) {
      std::unique_ptr<uint8_t[]> buf;
      try {
        buf = std::make_unique_for_overwrite<uint8_t[]>(3 * cap);
      } catch (const std::bad_alloc&) {
        // The whole flags stay true here, and that is how the end of the function tells a lack of
        // memory from a bad read.
        failed.store(true);
        return;
      }
      for (;;) {
        if (failed.load(std::memory_order_relaxed)) break;
        const int64_t b = next.fetch_add(1);
        if (b >= bands) break;
        const int64_t y0 = b * bandRows, y1 = std::min<int64_t>(q.height, y0 + bandRows);
        // The last band runs to the end of the block, not just to its last row, and the min with
        // bs keeps a block shorter than its rows from being read past its end.
        const int64_t from = std::min(y0 * rs, bs), to = b == bands - 1 ? bs : std::min(y1 * rs, bs);
        const int64_t used = std::min<int64_t>(to - from, static_cast<int64_t>(cap));
        auto read = [&](size_t k, int64_t at, int64_t count) {
          if (files[k]->ReadAt(kWorkingHeaderSize + at, buf.get() + k * cap, count) == count) return true;
          whole[k].store(false);
          failed.store(true);
          return false;
        };
        bool ok = true;
        // read stands before ok so that it runs for all three sources even after one has failed,
        // and each bad source gets its flag cleared.
        for (size_t k = 0; k < 3; ++k) ok = read(k, from, used) && ok;
        if (!ok) break;
        if (y1 > y0)
          composer.Compose(buf.get(), buf.get() + cap, buf.get() + 2 * cap, q.width, y1 - y0, q.rowStride,
                           rows.data() + static_cast<size_t>(y0) * static_cast<size_t>(stride24));
        // Bytes after the last row are not pixels; they are read all the
        // same, once the band's rows are composed.
        for (size_t k = 0; k < 3; ++k) {
          // These reads reuse the start of the source's part of the buffer, which is why they must
          // wait until Compose has used the band. When the band fitted into the buffer, at equals
          // to and nothing is read.
          int64_t at = from + used;
          while (at < to && read(k, at, std::min<int64_t>(to - at, static_cast<int64_t>(cap))))
            at += static_cast<int64_t>(cap);
        }
      }
    }
  });
  // Tested before failed, because a short read sets both. If several sources are bad, the first in
  // red, green, blue order is named.
  for (size_t k = 0; k < 3; ++k)
    if (!whole[k].load()) return NotMade(q.target, "the image " + q.sources[k] + " could not be read whole.");
  if (failed.load()) return NoMemoryFailure("make the color composite of", q.names[0]);

  std::vector<HeaderField> header;
  // The offsets are passed on counted from 1: a field at offset 18 goes in as 19.
  for (const CompositeField& f : fields.value()) header.push_back({f.offset + 1, f.value});
  TemplateStatus status = TemplateStatus::Ok;
  if (!WriteWorkingBitmap(q.target, q.templatePath, header, rows.data(), rows.size(), &status,
                          kCompositeHeaderSize)) {
    // Removes whatever part of the file was written; status then separates a bad template from a
    // failed write.
    DeleteFile(q.target);
    if (status != TemplateStatus::Ok)
      return NotMade(q.target, "the bitmap template \"" + std::string(kCompositeTemplateName) +
                                   "\" beside the program is missing or damaged.");
    return NotMade(q.target, "the file could not be written.");
  }
  return rows;
}

}  // namespace vt
