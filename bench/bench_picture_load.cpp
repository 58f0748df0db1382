// The picture of a working bitmap of 8192 x 8192 (64 MiB of rows): the
// program's own loader, side by side with Qt's BMP reader on the same file
// and with a plain read of the whole file. Each takes a fresh block every
// time, as a window loading a new picture does: the plain read once in
// ordinary pages and once in the large pages the loader asks for, then into
// a block that already exists.
//
//   build/bin/bench_picture_load --benchmark_min_time=1
#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <random>

#include "app/picture_file.h"
#include "bench_support.h"
#include "formats/file_io.h"
#include "pixels/fresh_buffer.h"

namespace {

constexpr int kSide = 8192;

const std::string& File() {
  static const std::string path = [] {
    static bench::TempFolder folder("bench_picture_load_XXXXXX");
    const std::string p = folder.path + "/slot.bmp";
    std::mt19937 rng(29);
    bench::WriteRandomGreyBitmap(p, bench::DataFolder() + "/gr_8.bm_", kSide, kSide, rng);
    return p;
  }();
  return path;
}

void Bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * vt::FileLength(File()));
}

void BM_OurPicture(benchmark::State& state) {
  File();  // written before the clock runs
  for (auto _ : state) {
    vt::Outcome<QImage> picture = vt::ReadPicture(File());
    if (!picture) state.SkipWithError("the picture was not made");
    benchmark::DoNotOptimize(picture.value().constBits());
  }
  Bytes(state);
}

void BM_QtBmpLoad(benchmark::State& state) {
  // Without the reader's allocation limit, as the windows once loaded them.
  QImageReader::setAllocationLimit(0);
  for (auto _ : state) {
    QImage picture;
    if (!picture.load(QString::fromStdString(File()), "BMP")) state.SkipWithError("Qt refused the file");
    benchmark::DoNotOptimize(picture.constBits());
  }
  Bytes(state);
}

void BM_PlainRead(benchmark::State& state) {
  const int64_t length = vt::FileLength(File());
  for (auto _ : state) {
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
    if (vt::ReadAt(File(), 0, block, length) != length) state.SkipWithError("short read");
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
  Bytes(state);
}

// The same into a block asked for as the loader asks for its own (large
// pages where the system gives them).
void BM_PlainReadLargePages(benchmark::State& state) {
  const int64_t length = vt::FileLength(File());
  for (auto _ : state) {
    auto* block = static_cast<uint8_t*>(vt::AllocateFresh(static_cast<size_t>(length)));
    if (vt::ReadAt(File(), 0, block, length) != length) state.SkipWithError("short read");
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
  Bytes(state);
}

void BM_PlainReadIntoExistingBlock(benchmark::State& state) {
  const int64_t length = vt::FileLength(File());
  std::vector<uint8_t> block(static_cast<size_t>(length));
  for (auto _ : state) {
    if (vt::ReadAt(File(), 0, block.data(), length) != length) state.SkipWithError("short read");
    benchmark::DoNotOptimize(block.data());
  }
  Bytes(state);
}

}  // namespace

BENCHMARK(BM_OurPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtBmpLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadLargePages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadIntoExistingBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
