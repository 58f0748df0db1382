// Speed of the RGB composite's whole Combine at 4096 x 4096: three working
// bitmaps read, scaled, interleaved and written as a 24-bit "temp.bmp",
// beside the plain floor of the same file work: three plain reads of the
// sources' blocks and one plain write of a file the composite's size.
//
// Run: build/bin/bench_composite_file
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "formats/working_bitmap.h"
#include "multi/composite_file.h"
#include "multi/ops/composite_header.h"
#include "pixels/parallel.h"

namespace {

using namespace vt;

const int kSide = bench::Side();
// The int64_t operand comes first so that the product is formed in 64 bits. One byte per pixel and
// no row padding give 16,777,216 bytes at a side of 4096; bitmap rows need no padding only when
// the side is a multiple of four.
const int64_t kBlock = int64_t{kSide} * kSide;

using bench::DataFolder;

// The folder is declared before the paths, so it already exists when the constructor body builds
// names from it. Each source has its own fixed seed, which makes the three pictures differ from
// one another yet repeat from run to run.
struct Files {
  bench::TempFolder folder{"tandry-bench-composite-XXXXXX"};
  std::string sources[3];
  std::string target;
  Files() {
    for (int c = 0; c < 3; ++c) {
      std::mt19937 rng(31 + c);
      sources[c] = folder.path + "/" + std::to_string(c) + "temp.bmp";
      bench::WriteRandomGreyBitmap(sources[c], DataFolder() + "/gr_8.bm_", kSide, kSide, rng);
    }
    target = folder.path + "/temp.bmp";
  }
};

// The sources are written on the first call, which both benchmarks make ahead of their timed
// loops. They then share the same inputs and overwrite the same target.
Files& TheFiles() {
  static Files f;
  return f;
}

void BM_Baseline_ReadThreeFilesWriteOne(benchmark::State& state) {
  Files& f = TheFiles();
  const int64_t out = Stride24(kSide) * kSide + kCompositeHeaderSize;
  std::vector<uint8_t> block(static_cast<size_t>(kBlock)), file(static_cast<size_t>(out), 1);
  for (auto _ : state) {
    for (const std::string& s : f.sources) {
      const int fd = ::open(s.c_str(), O_RDONLY | O_CLOEXEC);
      // Starting at kWorkingHeaderSize skips the header, so only pixels are read. A failed read
      // returns -1, which also differs from kBlock and is reported below.
      const ssize_t r = ::pread(fd, block.data(), block.size(), kWorkingHeaderSize);
      ::close(fd);
      if (r != kBlock) state.SkipWithError("short read");
    }
    // O_TRUNC empties the file left by the previous pass, so every pass writes a whole new file.
    const int fd = ::open(f.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const ssize_t w = ::write(fd, file.data(), file.size());
    ::close(fd);
    if (w != out) state.SkipWithError("short write");
  }
  // Both benchmarks count three blocks read plus one composite written, so their byte rates can be
  // compared directly.
  state.SetBytesProcessed(state.iterations() * (3 * kBlock + out));
  state.counters["threads"] = WorkerCount();
}

void BM_WholeCombine(benchmark::State& state) {
  Files& f = TheFiles();
  CompositeRequest q;
  q.sources = {f.sources[0], f.sources[1], f.sources[2]};
  q.factors = {1.5f, 1.0f, 0.75f};
  q.blockSize = kBlock;
  q.width = q.height = q.rowStride = kSide;
  q.templatePath = DataFolder() + "/gr_24.bm_";
  q.target = f.target;
  const int64_t out = Stride24(kSide) * kSide + kCompositeHeaderSize;
  for (auto _ : state) {
    auto made = WriteCompositeFile(q);
    // SkipWithError does not leave the loop body; the rest of this pass still runs and the loop
    // ends at its next test.
    if (!made) state.SkipWithError(made.failure().text.c_str());
    benchmark::DoNotOptimize(made);
  }
  state.SetBytesProcessed(state.iterations() * (3 * kBlock + out));
  state.counters["threads"] = WorkerCount();
}

}  // namespace

BENCHMARK(BM_Baseline_ReadThreeFilesWriteOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeCombine)->Unit(benchmark::kMillisecond)->UseRealTime();
