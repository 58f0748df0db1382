// The aligner's Align and Save at 4096 x 4096, each beside the plain file
// work it is measured against, in one run:
//   Align (crop) end to end on two slots: read each working bitmap, crop,
//     write the crop, keep the hold file, rename the crop onto the slot;
//     against a plain read and write of the same bytes with one rename.
//   16-bit save of a crop: rescale, pack and write the FITS file; against
//     one plain write of as many bytes.
//
// Run: build/bin/bench_align
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "formats/file_io.h"
#include "formats/fits_output.h"
#include "formats/sixteen_bit_block.h"
#include "formats/working_bitmap.h"
#include "multi/align_steps.h"

namespace {

using namespace vt;

const int kSide = bench::Side();

using bench::DataFolder;

struct Slots {
  bench::TempFolder folder{"bench-align-XXXXXX"};
  std::string slot[2], hold[2], build;
  SlotMark mark[2];
  CropExtents e;
  Slots() {
    std::mt19937 rng(5);
    for (int n = 0; n < 2; ++n) {
      slot[n] = folder.path + "/" + std::to_string(n) + "temp.bmp";
      hold[n] = folder.path + "/" + std::to_string(n) + "hold.bmp";
      bench::WriteRandomGreyBitmap(slot[n], DataFolder() + "/gr_8.bm_", kSide, kSide, rng);
    }
    build = folder.path + "/temp.bmp";
    // Marks 9 columns and 7 rows apart: the crop is 4087 x 4089 (at 4096).
    const auto last = static_cast<Integer>(kSide - 1);
    mark[0] = SlotMark{100, 200, last, last};
    mark[1] = SlotMark{109, 207, last, last};
    e.left = 100;
    e.below = 200;
    e.right = static_cast<Integer>(last - 109);
    e.above = static_cast<Integer>(last - 207);
    e.width = e.left + e.right + 1;
    e.height = e.below + e.above + 1;
  }
};

Slots& TheSlots() {
  static Slots s;
  return s;
}

void BM_AlignCropTwoSlots(benchmark::State& state) {
  Slots& s = TheSlots();
  for (auto _ : state) {
    for (int n = 0; n < 2; ++n) {
      const StepProblem err = CropSlotFile({s.slot[n], s.hold[n], s.build, DataFolder() + "/gr_8.bm_"},
                                           s.mark[n], s.e);
      if (err) state.SkipWithError(err->reason.c_str());
    }
    state.PauseTiming();
    for (int n = 0; n < 2; ++n) RestoreHoldFile(s.hold[n], s.slot[n]);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{kSide} * kSide);
}

// A plain read of each slot file and a plain write of its bytes, renamed
// onto a second name.
void BM_Baseline_ReadWriteRenameTwoSlots(benchmark::State& state) {
  Slots& s = TheSlots();
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    for (int n = 0; n < 2; ++n) {
      if (!ReadWholeFile(s.slot[n], bytes)) state.SkipWithError("read");
      if (!WriteWholeFile(s.build, bytes.data(), bytes.size())) state.SkipWithError("write");
      if (!ReplaceFile(s.build, s.hold[n])) state.SkipWithError("rename");
    }
  }
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{kSide} * kSide);
}

const SingleArray2D& CropValues() {
  static SingleArray2D d;
  if (d.values.empty()) {
    d.Resize(kSide, kSide);
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> u(-1000, 60000);
    for (auto& v : d.values) v = static_cast<Single>(u(rng));
  }
  return d;
}

void BM_SixteenBitSaveOfACrop(benchmark::State& state) {
  Slots& s = TheSlots();
  const SingleArray2D& d = CropValues();
  const std::vector<std::string> cards(36, std::string(80, ' '));
  const std::string path = s.folder.path + "/crop16.fts";
  for (auto _ : state) {
    Outcome<SixteenBitBlock> b = MakeSixteenBitBlock(d, 2);
    if (!b) state.SkipWithError("no memory");
    const std::string err = WriteFitsFileData(path, cards, b.value().buffer);
    if (!err.empty()) state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(state.iterations() * (2880 + SixteenBitBlockLength(kSide, kSide)));
}

void BM_Baseline_PlainWriteOfTheFitsBytes(benchmark::State& state) {
  Slots& s = TheSlots();
  bench::PlainWriteLoop(state, s.folder.path + "/plain.fts", 2880 + SixteenBitBlockLength(kSide, kSide));
}

}  // namespace

BENCHMARK(BM_Baseline_ReadWriteRenameTwoSlots)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AlignCropTwoSlots)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_PlainWriteOfTheFitsBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SixteenBitSaveOfACrop)->Unit(benchmark::kMillisecond)->UseRealTime();
