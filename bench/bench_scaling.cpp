// Luminance scaling and the mask at 4096 x 4096, beside the copies they are
// measured against, in one run:
//  - Apply's pass (table built once, every byte mapped) for each scaling type
//    and the mask, and the count of the result, beside a memcpy of the block;
//  - a whole Apply (read the slot file, map, write "temp.bmp" in one checked
//    write, count) beside a plain copy of the file;
//  - the 16-bit scaling of every type beside a memcpy of the Single block, on
//    whole-number data (types 1 to 6 through the table of 32768 whole
//    values) and on fractional data (all cores, with and without the vector
//    form, beside the plain loop on one thread);
//  - a whole 16-bit save of type 0 (normalise, scale, pack, write) beside one
//    plain write of the file's bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/ModVT.h"
#include "core/fits_save.h"
#include "core/histogram.h"
#include "enhance/ops/level_map.h"
#include "enhance/ops/mask.h"
#include "enhance/ops/scaling.h"
#include "enhance/ops/scaling16.h"
#include "enhance/ops/scaling16_vector.h"
#include "formats/fits_output.h"
#include "pixels/parallel.h"

using namespace vt;
namespace M = vt::ModVT;

namespace {

const int32_t kSide = bench::Side();
const size_t kPixels = static_cast<size_t>(kSide) * kSide;
constexpr size_t kHeaderBytes = 1078;

bench::TempFolder& TempFolder() {
  static bench::TempFolder f("bench-scaling-XXXXXX");
  return f;
}

// A 4096 x 4096 grey image: smooth sky with noise and a few bright spots.
const PixelBlock& Image() {
  static const PixelBlock block = [] {
    PixelBlock b;
    b.width = kSide;
    b.height = kSide;
    b.stride = kSide;
    b.bytes.resize(kPixels);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> noise(0, 255);
    for (size_t i = 0; i < kPixels; ++i) b.bytes[i] = static_cast<uint8_t>(noise(rng));
    return b;
  }();
  return block;
}

void BM_Memcpy8(benchmark::State& state) {
  std::vector<uint8_t> dst(kPixels);
  bench::MemcpyLoop(state, Image().bytes.data(), dst.data(), kPixels);
}
BENCHMARK(BM_Memcpy8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScalePass(benchmark::State& state) {
  const PixelBlock& src = Image();
  std::vector<uint8_t> dst(kPixels);
  const ScaleSettings s{static_cast<Integer>(state.range(0)), 20, 230, 2.5f};
  for (auto _ : state) {
    const auto table = ScaleTable(s);
    MapLevels(src.bytes.data(), dst.data(), kPixels, *table);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPixels));
  state.SetLabel(std::string(kScaleTypeCaptions[static_cast<size_t>(state.range(0))]));
}
BENCHMARK(BM_ScalePass)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MaskPass(benchmark::State& state) {
  const PixelBlock& src = Image();
  std::vector<uint8_t> dst(kPixels);
  for (auto _ : state) {
    const auto table = MaskTable({40, 200, 128});
    MapLevels(src.bytes.data(), dst.data(), kPixels, *table);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}
BENCHMARK(BM_MaskPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CountLevels(benchmark::State& state) {
  const PixelBlock& src = Image();
  for (auto _ : state) {
    LevelCounts c = CountLevels(src);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}
BENCHMARK(BM_CountLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The histogram panel's own count (one thread), for comparison.
void BM_CountGreyLevelsOneThread(benchmark::State& state) {
  const PixelBlock& src = Image();
  for (auto _ : state) {
    HistogramCounts c{};
    CountGreyLevels(src.bytes.data(), src.bytes.size(), kSide, kSide, kSide, c);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}
BENCHMARK(BM_CountGreyLevelsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- a whole Apply ------------------------------------------------------------

const std::string& SlotFile() {
  static const std::string path = [] {
    std::string p = TempFolder().path + "/0temp.bmp";
    std::vector<uint8_t> header(kHeaderBytes, 0);
    header[0] = 'B';
    header[1] = 'M';
    const std::string err = WriteFileReplacing(
        p, {{header.data(), header.size()}, {Image().bytes.data(), Image().bytes.size()}});
    if (!err.empty()) std::abort();
    return p;
  }();
  return path;
}

// The slot file's header and pixel block, read into their own buffers as the
// window keeps them.
bool ReadSlot(const std::string& path, std::vector<uint8_t>& header, PixelBlock& block) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kHeaderBytes);
  if (ok) {
    header.resize(kHeaderBytes);
    block.bytes.resize(static_cast<size_t>(st.st_size) - kHeaderBytes);
    ok = ::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
         ::pread(fd, block.bytes.data(), block.bytes.size(), kHeaderBytes) ==
             static_cast<ssize_t>(block.bytes.size());
  }
  ::close(fd);
  return ok;
}

void BM_WholeApply(benchmark::State& state) {
  const std::string& slot = SlotFile();
  const std::string result = TempFolder().path + "/temp.bmp";
  std::vector<uint8_t> header;
  PixelBlock block{kSide, kSide, kSide, {}};
  for (auto _ : state) {
    if (!ReadSlot(slot, header, block)) state.SkipWithError("read");
    const auto table = ScaleTable({1, 10, 240, 1.0f});
    MapLevelsInPlace(block, *table);
    const std::string err =
        WriteFileReplacing(result, {{header.data(), header.size()}, {block.bytes.data(), block.bytes.size()}});
    if (!err.empty()) state.SkipWithError(err.c_str());
    LevelCounts c = CountLevels(block);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPixels + kHeaderBytes));
}
BENCHMARK(BM_WholeApply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileCopyBaseline(benchmark::State& state) {
  const std::string& slot = SlotFile();
  const std::string copy = TempFolder().path + "/copy.bmp";
  for (auto _ : state) {
    std::error_code ec;
    std::filesystem::copy_file(slot, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) state.SkipWithError("copy");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPixels + kHeaderBytes));
}
BENCHMARK(BM_FileCopyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- 16-bit scaling -------------------------------------------------------------

// Whole numbers 0..32767 (BITPIX 16 data within 0..32767, left as read).
const std::vector<Single>& WholeValues() {
  static const std::vector<Single> v = [] {
    std::vector<Single> out(kPixels);
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> dist(0, 32767);
    for (Single& x : out) x = static_cast<Single>(dist(rng));
    out[0] = 0;
    out[1] = 32767;
    return out;
  }();
  return v;
}

// Fractional values spanning 0..32767 (BITPIX -32 after normalising).
const std::vector<Single>& FractionalValues() {
  static const std::vector<Single> v = [] {
    std::vector<Single> out(kPixels);
    std::mt19937 rng(3);
    std::uniform_real_distribution<Single> dist(0.0f, 32767.0f);
    for (Single& x : out) x = dist(rng);
    out[0] = 0;
    out[1] = 32767;
    return out;
  }();
  return v;
}

void BM_MemcpySingle(benchmark::State& state) {
  std::vector<Single> dst(kPixels);
  bench::MemcpyLoop(state, WholeValues().data(), dst.data(), kPixels * sizeof(Single));
}
BENCHMARK(BM_MemcpySingle)->Unit(benchmark::kMillisecond)->UseRealTime();

void Scale16Bench(benchmark::State& state, const std::vector<Single>& src) {
  std::vector<Single> dst(kPixels);
  const ScaleSettings s{static_cast<Integer>(state.range(0)), 20, 230, 2.5f};
  for (auto _ : state) {
    const auto plan = PlanScale16(s, 0.0f, 32767.0f);
    ScaleSixteenBitValues(src.data(), dst.data(), kPixels, *plan);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPixels * sizeof(Single)));
  state.SetLabel(std::string(kScaleTypeCaptions[static_cast<size_t>(state.range(0))]) + ", " +
                 std::to_string(WorkerCount()) + " threads" +
                 (scale16::VectorFormOn() && s.type >= 1 && s.type <= 6 ? ", vector form" : ""));
}

void BM_Scale16Whole(benchmark::State& state) { Scale16Bench(state, WholeValues()); }
BENCHMARK(BM_Scale16Whole)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scale16Fractional(benchmark::State& state) { Scale16Bench(state, FractionalValues()); }
BENCHMARK(BM_Scale16Fractional)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on all cores without the vector form: what the threads alone give.
void BM_Scale16FractionalNoVectorForm(benchmark::State& state) {
  const bool on = scale16::VectorFormOn();
  scale16::SetVectorForm(false);
  Scale16Bench(state, FractionalValues());
  scale16::SetVectorForm(on);
}
BENCHMARK(BM_Scale16FractionalNoVectorForm)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain reference: one value after the other on one thread.
void BM_Scale16FractionalPlainLoop(benchmark::State& state) {
  const auto& src = FractionalValues();
  std::vector<Single> dst(kPixels);
  const ScaleSettings s{static_cast<Integer>(state.range(0)), 20, 230, 2.5f};
  for (auto _ : state) {
    const auto plan = PlanScale16(s, 0.0f, 32767.0f);
    for (size_t i = 0; i < kPixels; ++i) dst[i] = Scale16Value(src[i], *plan);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPixels * sizeof(Single)));
}
BENCHMARK(BM_Scale16FractionalPlainLoop)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- a whole 16-bit save of type 0 ---------------------------------------------

void SetUpSlot() {
  static bool done = false;
  if (done) return;
  done = true;
  SingleArray2D data;
  data.width = kSide;
  data.height = kSide;
  data.values = WholeValues();
  bench::InstallSixteenBitSlot(std::move(data));
}

int64_t FitsBytes() { return 2880 + SixteenBitBlockLength(kSide, kSide); }

void BM_SixteenBitSaveLinear(benchmark::State& state) {
  SetUpSlot();
  const std::string path = TempFolder().path + "/scaled.fts";
  const ScaleSettings s{0, 20, 230, 1.0f};
  for (auto _ : state) {
    M::PixelType = 2;
    BuildFitsHeader();
    RunSixteenBitSave([&] { ScaleSixteenBitInPlace(M::ImageData, s, M::DataMin, M::DataMax); });
    M::PixelType = 2;
    const std::string err = WriteFitsFileData(path);
    if (!err.empty()) state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(state.iterations() * FitsBytes());
}
BENCHMARK(BM_SixteenBitSaveLinear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteBaseline(benchmark::State& state) {
  bench::PlainWriteLoop(state, TempFolder().path + "/plain.fts", FitsBytes());
}
BENCHMARK(BM_PlainWriteBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
