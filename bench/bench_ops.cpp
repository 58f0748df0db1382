// Speed of the image processor's effects, rotations, flips and enlargements
// against a plain copy of the same number of bytes. Every operation returns
// a new block, so "CopyNewBlock" (allocate and copy) is the fair floor; a
// memcpy into a buffer that already exists is shown as well.
//
// Run: build/bin/bench_ops
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_support.h"
#include "core/ModVT.h"
#include "processor/ops/effects.h"
#include "processor/ops/geometry.h"
#include "processor/ops/magnify.h"
#include "processor/ops/ops16.h"

namespace {

using namespace vt;

// Sets the side of the blocks behind the _4096 benchmarks and, halved, of the _2048 ones. Those
// names are fixed text and do not follow a different side.
const int kSide = bench::Side();

// The fixed seed gives the same bytes on every run, so timings of data-dependent operations stay
// comparable. The fill covers h * stride bytes, including any row padding.
PixelBlock MakeBlock(int w, int h) {
  PixelBlock b;
  b.width = w;
  b.height = h;
  b.stride = RowStrideOf(w);
  b.bytes.resize(static_cast<size_t>(h) * b.stride);
  std::mt19937 rng(42);
  for (auto& v : b.bytes) v = static_cast<uint8_t>(rng());
  return b;
}

// Built once, on first use, and shared read-only. The callers reach it before their timed loops
// begin, so filling it is not measured.
const PixelBlock& Big() {
  static const PixelBlock b = MakeBlock(kSide, kSide);
  return b;
}

void CopyNewBlockBaseline(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> src(bytes, 1);
  for (auto _ : state) {
    // The copy is constructed and destroyed inside the loop, so allocating and freeing are timed
    // as well, just as they are for the operations in RunBlockOp.
    std::vector<uint8_t> dst(src);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Times op on the shared block, including the allocation and release of the block it returns. The
// throughput counts the source's bytes once, the same number the two copy baselines use, so the
// rates can be compared directly.
template <class Op>
void RunBlockOp(benchmark::State& state, Op op) {
  const PixelBlock& b = Big();
  for (auto _ : state) {
    PixelBlock r = op(b);
    benchmark::DoNotOptimize(r.bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.bytes.size()));
}

void BM_Memcpy_4096(benchmark::State& s) { bench::MemcpyBaseline(s, Big().bytes.size()); }
void BM_CopyNewBlock_4096(benchmark::State& s) { CopyNewBlockBaseline(s, Big().bytes.size()); }
void BM_Raster_4096(benchmark::State& s) { RunBlockOp(s, [](const PixelBlock& b) { return Raster(b, 5); }); }
void BM_Edge_4096(benchmark::State& s) { RunBlockOp(s, [](const PixelBlock& b) { return Edge(b); }); }
void BM_Negative_4096(benchmark::State& s) { RunBlockOp(s, [](const PixelBlock& b) { return Negative(b); }); }
void BM_Rotate90_4096(benchmark::State& s) { RunBlockOp(s, [](const PixelBlock& b) { return Rotate90(b); }); }
void BM_Rotate180_4096(benchmark::State& s) { RunBlockOp(s, [](const PixelBlock& b) { return Rotate180(b); }); }
void BM_FlipVert_4096(benchmark::State& s) { RunBlockOp(s, [](const PixelBlock& b) { return FlipVert(b); }); }
void BM_FlipHor_4096(benchmark::State& s) { RunBlockOp(s, [](const PixelBlock& b) { return FlipHor(b); }); }

BENCHMARK(BM_Memcpy_4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyNewBlock_4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Raster_4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Edge_4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Negative_4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90_4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate180_4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlipVert_4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlipHor_4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// Enlargements: a source 2048 pixels wide, as many rows as keep the
// enlargement within the 10,000,000-pixel limit. Bytes counted are those of
// the enlarged block, compared with copies of that many bytes.
int RowsWithinLimit(int m) { return static_cast<int>(kMaxEnlargedPixels / (2048.0 * m * m)); }

// The source rows are rounded down before they are multiplied, so the enlarged height is a whole
// multiple of m. For m = 3, 10,000,000 / 18432 gives 542 rows, hence 1626 enlarged rows of 6144
// pixels, 9,990,144 in all. The stride is that of the enlarged width, so row padding is counted as
// the result has it.
size_t EnlargedBytes(int m) {
  return static_cast<size_t>(RowStrideOf(2048 * m)) * static_cast<size_t>(RowsWithinLimit(m) * m);
}

void BM_Magnify(benchmark::State& state) {
  // The first argument is the enlargement factor and the second the mode, in the order ArgsProduct
  // lists them below.
  const int m = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  PixelBlock b = MakeBlock(2048, RowsWithinLimit(m));
  // As the window calls it: into the block it keeps, whose storage is reused.
  PixelBlock r;
  for (auto _ : state) {
    ReSizeImageInto(b, m, mode, r);
    benchmark::DoNotOptimize(r.bytes.data());
    // The result block outlives each pass, so the compiler is told that its memory may be read;
    // otherwise it could treat writes that the next pass overwrites as unneeded.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(EnlargedBytes(m)));
  // Shows the source size and the factor, for example "replicate 2048x1220 x2".
  state.SetLabel(std::string(mode == kMagReplicate ? "replicate " : "interpolate ") + std::to_string(2048) + "x" +
                 std::to_string(RowsWithinLimit(m)) + " x" + std::to_string(m));
}
// Every factor is paired with both modes, ten runs in all.
BENCHMARK(BM_Magnify)
    ->ArgsProduct({{2, 3, 4, 5, 6}, {kMagReplicate, kMagInterpolate}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same into a new block each call, for comparison.
void BM_MagnifyNewBlock(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  PixelBlock b = MakeBlock(2048, RowsWithinLimit(m));
  for (auto _ : state) {
    // The result is local to the pass, so its storage is obtained and released each time. The
    // difference from BM_Magnify at the same arguments is the price of not keeping the block.
    PixelBlock r = ReSizeImage(b, m, mode);
    benchmark::DoNotOptimize(r.bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(EnlargedBytes(m)));
}
BENCHMARK(BM_MagnifyNewBlock)
    ->ArgsProduct({{2, 3, 4, 5, 6}, {kMagReplicate, kMagInterpolate}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floors take only the factor, because the enlarged size does not depend on the mode.
void BM_MagnifyMemcpy(benchmark::State& s) { bench::MemcpyBaseline(s, EnlargedBytes(static_cast<int>(s.range(0)))); }
void BM_MagnifyCopyNewBlock(benchmark::State& s) {
  CopyNewBlockBaseline(s, EnlargedBytes(static_cast<int>(s.range(0))));
}
// DenseRange includes both ends, so the factors 2 to 6 match those of the enlargements above.
BENCHMARK(BM_MagnifyMemcpy)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagnifyCopyNewBlock)->DenseRange(2, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full-depth forms at a 16-bit save: half the side (2048 x 2048 Singles,
// 16 MB, at 4096).
const SingleArray2D& BigData() {
  static const SingleArray2D d = [] {
    SingleArray2D a;
    // Integer division: an odd side is rounded down, so 32767 gives 16383.
    a.Resize(kSide / 2, kSide / 2);
    std::mt19937 rng(1);
    // Whole numbers from 0 to 32767, which a Single holds exactly.
    for (auto& v : a.values) v = static_cast<Single>(rng() % 32768);
    return a;
  }();
  return d;
}

// The counterpart of RunBlockOp for full-depth arrays: the returned array is allocated and freed
// within each pass, and the bytes counted are the source's, at four per Single.
template <class Op>
void RunDataOp(benchmark::State& state, Op op) {
  const SingleArray2D& d = BigData();
  for (auto _ : state) {
    SingleArray2D r = op(d);
    benchmark::DoNotOptimize(r.values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.values.size() * 4));
}
void BM_CopyNewData_2048(benchmark::State& s) {
  // Returning the parameter by value makes the copy, so this is the floor for the five operations
  // registered after it, measured through the same loop.
  RunDataOp(s, [](const SingleArray2D& d) { return d; });
}
void BM_Negative16_2048(benchmark::State& s) { RunDataOp(s, Negative16); }
void BM_Rotate90_16_2048(benchmark::State& s) { RunDataOp(s, Rotate90_16); }
void BM_Rotate180_16_2048(benchmark::State& s) { RunDataOp(s, Rotate180_16); }
void BM_FlipVert16_2048(benchmark::State& s) { RunDataOp(s, FlipVert16); }
void BM_FlipHor16_2048(benchmark::State& s) { RunDataOp(s, FlipHor16); }
BENCHMARK(BM_CopyNewData_2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Negative16_2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90_16_2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate180_16_2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlipVert16_2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlipHor16_2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// Magnify16 by 2 of 1580 x 1580 values (9,985,600 enlarged values).
void BM_Magnify16(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  SingleArray2D d;
  // Doubling gives 3160 x 3160 = 9,985,600 values, inside the 10,000,000 limit on enlarged pixels.
  d.Resize(1580, 1580);
  std::mt19937 rng(2);
  for (auto& v : d.values) v = static_cast<Single>(rng() % 32768);
  for (auto _ : state) {
    SingleArray2D r = Magnify16(d, 2, mode);
    benchmark::DoNotOptimize(r.values.data());
  }
  // Counts the enlarged array, not the source: 39,942,400 bytes a pass, the same figure as in the
  // two copy benchmarks below. The leading 64-bit cast keeps the whole product in 64 bits.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3160 * 3160 * 4);
  state.SetLabel(mode == kMagReplicate ? "replicate" : "interpolate");
}
BENCHMARK(BM_Magnify16)->Arg(kMagReplicate)->Arg(kMagInterpolate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its floor: a new array of the enlarged size copied from another.
void BM_CopyNewData_3160(benchmark::State& state) {
  SingleArray2D d;
  d.Resize(3160, 3160);
  for (auto _ : state) {
    // Copy construction allocates the new array inside the timed loop, as Magnify16 does for the
    // result it returns.
    SingleArray2D r = d;
    benchmark::DoNotOptimize(r.values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3160 * 3160 * 4);
}
BENCHMARK(BM_CopyNewData_3160)->Unit(benchmark::kMillisecond)->UseRealTime();

// And a copy of its result into a buffer that exists already (memory speed).
void BM_Magnify16Memcpy(benchmark::State& s) { bench::MemcpyBaseline(s, size_t{3160} * 3160 * 4); }
// One run serves both modes of BM_Magnify16, since their results have the same size.
BENCHMARK(BM_Magnify16Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
