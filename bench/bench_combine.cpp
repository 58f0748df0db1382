// The image combiner's whole steps at 4096 x 4096, each beside its plain
// floor, in one run:
//   Combine        the two slot files read, the pass, "temp.bmp" written,
//                  against reading both files and one plain write of the
//                  same size
//   16-bit save    both slots normalised, the method, the packing and the
//                  FITS file written, against copying both slots' data once
//                  and one plain write of the file's bytes
//   flat field     the 16-bit flat field's pass on normalised data, beside
//                  the in-order sum of its constant alone
// The per-method passes alone are bench_multi's.
//
// Run: build/bin/bench_combine
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/ModVT.h"
#include "core/combine_slots.h"
#include "core/fits_save.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/fits_output.h"
#include "formats/working_bitmap.h"
#include "multi/ops/combine16.h"
#include "multi/ops/combine_bytes.h"
#include "multi/ops/flat_field.h"
#include "pixels/parallel.h"

using namespace vt;
namespace M = vt::ModVT;

namespace {

const Long kSide = bench::Side();
const size_t kBytes = static_cast<size_t>(kSide) * kSide;

bench::TempFolder& Work() {
  static bench::TempFolder f("bench-combine-XXXXXX");
  return f;
}

// The working folder, the data files beside this program, and slots 0 and
// 1: random 8-bit pictures, 16-bit data (0..65535, scaled on
// normalisation) in slot 0 and 32-bit float data (stretched) in slot 1.
void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  M::ResetState();
  M::WorkPath = Work().path;
  M::AppPath = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  std::mt19937 rng(3);
  for (int s = 0; s < 2; ++s) {
    bench::WriteRandomGreyBitmap(SlotFilePath(s), DataFilePath(kGreyTemplateName), kSide, kSide, rng);
    SingleArray2D d;
    d.Resize(kSide, kSide);
    std::uniform_real_distribution<float> u(s == 0 ? 0.0f : -3.0f, s == 0 ? 65535.0f : 12.0f);
    for (Single& v : d.values) v = s == 0 ? static_cast<Single>(static_cast<int>(u(rng))) : u(rng);
    M::SlotData[static_cast<size_t>(s)] = std::move(d);
    M::SlotPixelType[static_cast<size_t>(s)] = static_cast<Integer>(s == 0 ? 2 : -4);
    M::SlotNames[static_cast<size_t>(s)] = s == 0 ? "one.fts" : "two.fts";
  }
  M::OpenImageCount = 2;
  M::CurrentSlot = 1;
  M::FitsComment = MakeFitsComment("benchmark");
}

void Threads(benchmark::State& state) { state.counters["threads"] = WorkerCount(); }

// --- Combine ------------------------------------------------------------------------

int64_t SlotFileBytes() { return kWorkingHeaderSize + static_cast<int64_t>(kBytes); }

void BM_Baseline_ReadTwoFilesWriteOne(benchmark::State& state) {
  SetUp();
  std::vector<uint8_t> a(static_cast<size_t>(SlotFileBytes())), b(a.size());
  const std::string out = Work().path + "/plain.bmp";
  for (auto _ : state) {
    for (int s = 0; s < 2; ++s) {
      const int fd = ::open(SlotFilePath(s).c_str(), O_RDONLY | O_CLOEXEC);
      std::vector<uint8_t>& dst = s == 0 ? a : b;
      const ssize_t r = ::read(fd, dst.data(), dst.size());
      ::close(fd);
      if (r != static_cast<ssize_t>(dst.size())) state.SkipWithError("short read");
    }
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const ssize_t w = ::write(fd, a.data(), a.size());
    ::close(fd);
    if (w != static_cast<ssize_t>(a.size())) state.SkipWithError("short write");
  }
  state.SetBytesProcessed(state.iterations() * SlotFileBytes() * 3);
  Threads(state);
}

void BM_WholeCombine(benchmark::State& state) {
  SetUp();
  const CombineMethod method = static_cast<CombineMethod>(state.range(0));
  for (auto _ : state) {
    // The size test's two header reads, then the Combine itself.
    ReadBitmapHeader(SlotFilePath(0));
    ReadBitmapHeader(SlotFilePath(1));
    const std::optional<Failure> err = CombineSlotBlocks(
        0, 1, M::PixelDataSize, [method](std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
          return !CombineBytes(a, b, a, method, 1.05f, 0.7f);
        });
    if (err) state.SkipWithError(err->text.c_str());
  }
  state.SetBytesProcessed(state.iterations() * SlotFileBytes() * 3);
  Threads(state);
}

// --- the 16-bit save ------------------------------------------------------------------

int64_t FitsFileBytes() { return 2880 + SixteenBitBlockLength(kSide, kSide); }

void BM_Baseline_CopyTwoDataWriteFile(benchmark::State& state) {
  SetUp();
  std::vector<Single> a(kBytes, 1.0f), b(kBytes, 2.0f);
  std::vector<uint8_t> file(static_cast<size_t>(FitsFileBytes()), 1);
  const std::string out = Work().path + "/plain.fts";
  for (auto _ : state) {
    std::memcpy(a.data(), M::SlotData[0].values.data(), kBytes * sizeof(Single));
    std::memcpy(b.data(), M::SlotData[1].values.data(), kBytes * sizeof(Single));
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const ssize_t w = ::write(fd, file.data(), file.size());
    ::close(fd);
    if (w != static_cast<ssize_t>(file.size())) state.SkipWithError("short write");
  }
  state.SetBytesProcessed(state.iterations() * FitsFileBytes());
  Threads(state);
}

void BM_CombinerSixteenBitSave(benchmark::State& state) {
  SetUp();
  const CombineMethod method = static_cast<CombineMethod>(state.range(0));
  const std::string path = Work().path + "/save.fts";
  for (auto _ : state) {
    M::ImageWidth = static_cast<Single>(kSide);
    M::ImageHeight = static_cast<Single>(kSide);
    M::PixelType = 2;
    M::OriginalFilesText = "one.fts,  two.fts";
    BuildFitsHeader();
    const bool ok = CombineSlotsSixteenBit(
        0, 1, [method](const SingleArray2D& a, const SingleArray2D& b, SingleArray2D& out) {
          return !Combine16Into(a, b, method, 1.05f, 0.7f, out);
        });
    if (!ok) state.SkipWithError("refused");
    const std::string err = WriteFitsFileData(path);
    if (!err.empty()) state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(state.iterations() * FitsFileBytes());
  Threads(state);
}

// The flat field of the 16-bit save on its own, on the normalised data the
// save hands it (slot 0 over slot 1, whose fractions make the constant's
// double sum run in order), into a result it keeps; beside it that sum
// alone, which the whole pass cannot beat.
const SingleArray2D& Normalised(int slot) {
  static SingleArray2D data[2];
  SingleArray2D& d = data[slot];
  if (d.values.empty()) {
    SetUp();
    const Integer kept = M::CurrentSlot;
    M::CurrentSlot = static_cast<Integer>(slot);
    Normalize16();
    d = std::move(M::ImageData);
    M::ImageData = SingleArray2D{};
    M::CurrentSlot = kept;
  }
  return d;
}

void BM_FlatField16_Whole(benchmark::State& state) {
  const SingleArray2D& a = Normalised(0);
  const SingleArray2D& b = Normalised(1);
  SingleArray2D out;
  out.Resize(a.width, a.height);
  for (auto _ : state) {
    if (Combine16Into(a, b, CombineMethod::FlatField, 1.05f, 0.7f, out)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(out.values.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes) * 12);
  Threads(state);
}

void BM_FlatField16_SumAlone(benchmark::State& state) {
  const SingleArray2D& b = Normalised(1);
  for (auto _ : state) benchmark::DoNotOptimize(FlatFieldConstant16(b, 0.7f));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes) * 4);
}

}  // namespace

BENCHMARK(BM_Baseline_ReadTwoFilesWriteOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeCombine)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_CopyTwoDataWriteFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CombinerSixteenBitSave)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatField16_Whole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatField16_SumAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
