// A 16-bit FITS save of a 4096 x 4096 slot (normalise, size and pack the
// block, write the file beside its target and rename it), the same with the
// negative re-applied, its parts, the picture made after the write, and a
// baseline that writes the same number of bytes with one plain write().
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/ModVT.h"
#include "core/fits_save.h"
#include "formats/fits_output.h"
#include "processor/ops/ops16.h"

using namespace vt;
namespace M = vt::ModVT;

namespace {

const Long kSide = bench::Side();

bench::TempFolder& TempFolder() {
  static bench::TempFolder f("bench-fitsout-XXXXXX");
  return f;
}

// Slot 0: unsigned 16-bit data (0..65535, as BZERO 32768 gives them), so
// the normalisation has to scale every value.
void SetUpSlot() {
  static bool done = false;
  if (done) return;
  done = true;
  SingleArray2D data;
  data.Resize(kSide, kSide);
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> dist(0, 65535);
  for (Single& v : data.values) v = static_cast<Single>(dist(rng));
  bench::InstallSixteenBitSlot(std::move(data));
}

int64_t FileBytes() { return 2880 + SixteenBitBlockLength(kSide, kSide); }

void BM_SixteenBitSave(benchmark::State& state) {
  SetUpSlot();
  const std::string path = TempFolder().path + "/save.fts";
  for (auto _ : state) {
    M::PixelType = 2;
    BuildFitsHeader();
    RunSixteenBitSave({});
    M::PixelType = 2;
    std::string err = WriteFitsFileData(path);
    if (!err.empty()) state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_SixteenBitSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The image processor's 16-bit save with the negative re-applied to the
// full-depth data: header, normalisation, the negative, packing, the file.
void BM_SixteenBitSaveNegative(benchmark::State& state) {
  SetUpSlot();
  const std::string path = TempFolder().path + "/negative.fts";
  for (auto _ : state) {
    M::PixelType = 2;
    BuildFitsHeader();
    RunSixteenBitSave([] { Negative16InPlace(M::ImageData); });
    M::PixelType = 2;
    std::string err = WriteFitsFileData(path);
    if (!err.empty()) state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_SixteenBitSaveNegative)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteBaseline(benchmark::State& state) {
  bench::PlainWriteLoop(state, TempFolder().path + "/plain.fts", FileBytes());
}
BENCHMARK(BM_PlainWriteBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of the save, to see where the time goes.
void BM_Normalize16(benchmark::State& state) {
  SetUpSlot();
  for (auto _ : state) {
    Normalize16();
    benchmark::DoNotOptimize(M::ImageData.values.data());
  }
}
BENCHMARK(BM_Normalize16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SizeAndPack(benchmark::State& state) {
  SetUpSlot();
  Normalize16();
  for (auto _ : state) {
    SizeSixteenBitBuffer();
    PackSixteenBit();
    benchmark::DoNotOptimize(M::FitsDataBuffer.data());
  }
}
BENCHMARK(BM_SizeAndPack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Negative16(benchmark::State& state) {
  SetUpSlot();
  Normalize16();
  for (auto _ : state) {
    M::ImageData = Negative16(M::ImageData);
    benchmark::DoNotOptimize(M::ImageData.values.data());
  }
}
BENCHMARK(BM_Negative16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteFitsFileData(benchmark::State& state) {
  SetUpSlot();
  M::PixelType = 2;
  BuildFitsHeader();
  RunSixteenBitSave({});
  const std::string path = TempFolder().path + "/write.fts";
  for (auto _ : state) {
    std::string err = WriteFitsFileData(path);
    if (!err.empty()) state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_WriteFitsFileData)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture after a 16-bit write: the range, the grey block and its counts
// of the normalised data.
void BM_SixteenBitPicture(benchmark::State& state) {
  SetUpSlot();
  Normalize16();
  for (auto _ : state) {
    std::optional<SixteenBitPicture> pic = MapSixteenBitPicture(M::ImageData);
    if (!pic) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(pic->block.data());
  }
}
BENCHMARK(BM_SixteenBitPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
