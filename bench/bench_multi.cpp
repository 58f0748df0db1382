// Speed of the multi-image operations at 4096 x 4096, each beside the plain
// pass it is measured against, in one run:
//   crop and mosaic        memcpy of the bytes they write
//   CombineBytes           a pass reading both blocks and writing one
//                          (out = a | b), serial and on the thread pool
//   Combine16              the same pass on single-precision arrays (a + b)
//   composite              reading the three planes once and writing the
//                          24-bit block once (three memcpy into its thirds)
// The flat field's sums are also shown on their own.
//
// Run: build/bin/bench_multi
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "multi/ops/combine16.h"
#include "multi/ops/combine_bytes.h"
#include "multi/ops/composite_header.h"
#include "multi/ops/crop.h"
#include "multi/ops/flat_field.h"
#include "multi/ops/interleave_composite.h"
#include "multi/ops/mosaic_paste.h"
#include "multi/ops/scale_plane.h"
#include "pixels/parallel.h"

namespace {

using namespace vt;

const int kSide = bench::Side();
// Also the number of pixels in one image, so float data of the same size take kBytes * 4 bytes.
const size_t kBytes = static_cast<size_t>(kSide) * kSide;

// Keeps the low byte of each draw; a fixed seed gives the same bytes in every run.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& x : v) x = static_cast<uint8_t>(rng());
  return v;
}

// Built on the first call and kept in a static array, so references and data pointers taken from
// it stay valid for the whole run. which must be 0 or 1, and each has its own seed. The stride
// equals the width, so the rows have no padding and the whole block can be passed as one run of
// bytes.
const PixelBlock& BigBlock(int which) {
  static PixelBlock blocks[2];
  PixelBlock& b = blocks[which];
  if (b.bytes.empty()) {
    b.width = b.height = b.stride = kSide;
    b.bytes = RandomBytes(kBytes, 7 + which);
  }
  return b;
}

// The single-precision counterpart of BigBlock, with the same lazy building and the same limits on
// which. The values lie between 0 and 32767 and mostly have fractions, which matters to the flat
// field's sum.
const SingleArray2D& BigData(int which) {
  static SingleArray2D data[2];
  SingleArray2D& d = data[which];
  if (d.values.empty()) {
    d.Resize(kSide, kSide);
    std::mt19937 rng(11 + which);
    std::uniform_real_distribution<float> u(0.0f, 32767.0f);
    for (auto& v : d.values) v = u(rng);
  }
  return d;
}

// Declared ahead because PrepareInputs needs it before its definition in the composite section.
const std::vector<uint8_t>& Plane(int which);

// Builds every input once, before the first benchmark's timing starts.
void PrepareInputs() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int i = 0; i < 2; ++i) {
    BigBlock(i);
    BigData(i);
  }
  for (int c = 0; c < 3; ++c) Plane(c);
}

// bytes is the amount for one iteration. The callers pass the size of the output, so a pass that
// reads two blocks and writes one still counts one block. The threads counter is the pool's
// WorkerCount, and it is also shown for the passes that run serially.
void SetBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["threads"] = WorkerCount();
}

// The inputs are built here too, so whichever benchmark runs first does that work before its timed
// loop.
void Memcpy(benchmark::State& state, size_t bytes) {
  PrepareInputs();
  bench::MemcpyBaseline(state, bytes);
  state.counters["threads"] = WorkerCount();
}

// --- crop and mosaic ------------------------------------------------------------

const Integer kHalf = static_cast<Integer>(kSide / 2), kRest = static_cast<Integer>(kSide - 1 - kSide / 2),
              kLast = static_cast<Integer>(kSide - 1);
// The mark sits in the middle of the image: at a side of 4096 it is at 2048, and the last valid
// index is 4095.
const SlotMark kWholeMark{kHalf, kHalf, kLast, kLast};
// The extents around the mark cover the whole image: 2048 before it, the mark itself and 2047
// after it make 4096. The crop therefore yields as many pixels as the source has, which is what
// the memcpy baseline copies.
const CropExtents kWhole{kHalf, kHalf, kRest, kRest, kSide, kSide};

void BM_Baseline_Memcpy16MiB(benchmark::State& state) { Memcpy(state, kBytes); }
void BM_CropBlock(benchmark::State& state) {
  const PixelBlock& src = BigBlock(0);
  PrepareInputs();
  for (auto _ : state) {
    // The result is a local of the loop body, so making and releasing it both count in the time.
    // value() is taken without a check, as the extents lie inside the source.
    auto r = CropBlock(src, kWholeMark, kWhole);
    benchmark::DoNotOptimize(r.value().bytes.data());
  }
  SetBytes(state, kBytes);
}
// Four bytes per value: 64 MiB at a side of 4096.
void BM_Baseline_Memcpy64MiB(benchmark::State& state) { Memcpy(state, kBytes * 4); }
void BM_CropFullDepth(benchmark::State& state) {
  const SingleArray2D& src = BigData(0);
  PrepareInputs();
  for (auto _ : state) {
    auto r = CropFullDepth(src, kWholeMark, kWhole);
    benchmark::DoNotOptimize(r.value().values.data());
  }
  SetBytes(state, kBytes * 4);
}

// Two images with marks 300 columns and 200 rows apart.
const Integer kMosaicLeft = static_cast<Integer>(kHalf + 300), kMosaicBelow = static_cast<Integer>(kHalf + 200);
const SlotMark kMarkA{kHalf, kHalf, kLast, kLast};
const SlotMark kMarkB{kMosaicLeft, kMosaicBelow, kLast, kLast};
// Takes the larger distance on the left and below, 2348 and 2248 at a side of 4096. With the mark
// and the 2047 on the other side this gives 4396 x 4296, the side plus 300 and plus 200. The
// stride is rounded up to a multiple of 4; 4396 already is one.
const MosaicExtents kMosaic{kMosaicLeft, kMosaicBelow, kRest, kRest, kSide + 300, kSide + 200, (kSide + 300 + 3) / 4 * 4};

// Counts the canvas once and then both pasted images. At a side of 4096 that is 4396 * 4296 + 2 *
// 16777216 = 52439648 bytes.
size_t MosaicBytesWritten() {
  return static_cast<size_t>(kMosaic.stride) * kMosaic.height + 2 * kBytes;
}
void BM_Baseline_MemcpyMosaicBytes(benchmark::State& state) { Memcpy(state, MosaicBytesWritten()); }
void BM_MosaicBlocks(benchmark::State& state) {
  PrepareInputs();
  for (auto _ : state) {
    // A new canvas is needed in each iteration, so its creation is timed together with the two
    // pastes, just as MosaicBytesWritten counts it.
    auto canvas = NewMosaicCanvas(kMosaic);
    PasteBlock(canvas.value(), BigBlock(0), kMarkA, kMosaic);
    PasteBlock(canvas.value(), BigBlock(1), kMarkB, kMosaic);
    benchmark::DoNotOptimize(canvas.value().bytes.data());
  }
  SetBytes(state, MosaicBytesWritten());
}
// Uses the width, not the stride, since the float canvas is counted without row padding. kBytes
// stands for pixels here, so sizeof(float) multiplies the pasted images as well.
size_t MosaicDataBytesWritten() {
  return (static_cast<size_t>(kMosaic.width) * kMosaic.height + 2 * kBytes) * sizeof(float);
}
void BM_Baseline_MemcpyMosaicData(benchmark::State& state) { Memcpy(state, MosaicDataBytesWritten()); }
void BM_MosaicFullDepth(benchmark::State& state) {
  PrepareInputs();
  for (auto _ : state) {
    auto canvas = NewMosaicFullDepth(kMosaic);
    PasteFullDepth(canvas.value(), BigData(0), kMarkA, kMosaic);
    PasteFullDepth(canvas.value(), BigData(1), kMarkB, kMosaic);
    benchmark::DoNotOptimize(canvas.value().values.data());
  }
  SetBytes(state, MosaicDataBytesWritten());
}

// --- the combiner -------------------------------------------------------------------

void BM_Baseline_ReadTwoWriteOne(benchmark::State& state) {
  const std::vector<uint8_t>& a = BigBlock(0).bytes;
  const std::vector<uint8_t>& b = BigBlock(1).bytes;
  std::vector<uint8_t> out(kBytes);
  PrepareInputs();
  for (auto _ : state) {
    for (size_t i = 0; i < kBytes; ++i) out[i] = a[i] | b[i];
    // DoNotOptimize lets the buffer's address escape and ClobberMemory makes its contents count as
    // read; without them the compiler could drop stores that the next iteration overwrites.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, kBytes);
}
void BM_Baseline_ReadTwoWriteOnePooled(benchmark::State& state) {
  const uint8_t* a = BigBlock(0).bytes.data();
  const uint8_t* b = BigBlock(1).bytes.data();
  std::vector<uint8_t> out(kBytes);
  uint8_t* o = out.data();
  PrepareInputs();
  for (auto _ : state) {
    // The grain is 2^18 = 262144 bytes, a 64th of the block at a side of 4096. The body writes
    // only o[begin] up to o[end - 1], so ranges that do not overlap need no lock.
    ParallelFor(static_cast<int64_t>(kBytes), int64_t{1} << 18, [&](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i) o[i] = a[i] | b[i];
    });
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, kBytes);
}
void BM_CombineBytes(benchmark::State& state) {
  // The benchmark's argument is the method's number, 0 to 5, so the registered range must stay in
  // step with the values of CombineMethod.
  const CombineMethod method = static_cast<CombineMethod>(state.range(0));
  std::vector<uint8_t> out(kBytes);
  PrepareInputs();
  for (auto _ : state) {
    // All methods get the same two factors, and out is allocated once outside the loop, so no
    // allocation of the result is timed.
    CombineBytes(BigBlock(0).bytes, BigBlock(1).bytes, out, method, 1.05f, 0.7f);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, kBytes);
}
void BM_FlatFieldConstant8(benchmark::State& state) {
  PrepareInputs();
  // Handing the returned constant to DoNotOptimize keeps the sum from being discarded as unused.
  // The block and the 0.7 are the second image and the last factor that BM_CombineBytes passes, so
  // the two times can be set side by side.
  for (auto _ : state) benchmark::DoNotOptimize(FlatFieldConstant8(BigBlock(1).bytes, 0.7f));
  SetBytes(state, kBytes);
}

void BM_Baseline_ReadTwoWriteOneSingle(benchmark::State& state) {
  const float* a = BigData(0).values.data();
  const float* b = BigData(1).values.data();
  std::vector<float> out(kBytes);
  float* o = out.data();
  PrepareInputs();
  for (auto _ : state) {
    // 2^16 floats are 262144 bytes, the same grain in bytes as in the 8-bit pooled pass.
    ParallelFor(static_cast<int64_t>(kBytes), int64_t{1} << 16, [&](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i) o[i] = a[i] + b[i];
    });
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, kBytes * 4);
}
void BM_Combine16(benchmark::State& state) {
  const CombineMethod method = static_cast<CombineMethod>(state.range(0));
  PrepareInputs();
  for (auto _ : state) {
    // Each iteration gets a new result array and releases it, and both are in the time;
    // BM_Combine16Into runs the same inputs and factors without that.
    auto r = Combine16(BigData(0), BigData(1), method, 1.05f, 0.7f);
    benchmark::DoNotOptimize(r.value().values.data());
  }
  SetBytes(state, kBytes * 4);
}
void BM_Combine16Into(benchmark::State& state) {
  const CombineMethod method = static_cast<CombineMethod>(state.range(0));
  SingleArray2D out;
  // Sized once before the loop, so the iterations write into memory that already exists.
  out.Resize(kSide, kSide);
  PrepareInputs();
  for (auto _ : state) {
    Combine16Into(BigData(0), BigData(1), method, 1.05f, 0.7f, out);
    benchmark::DoNotOptimize(out.values.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, kBytes * 4);
}
void BM_FlatFieldConstant16(benchmark::State& state) {
  const bool whole = state.range(0) != 0;
  // Static, because the library may call this function several times while it looks for an
  // iteration count; the copy is then made only once.
  static SingleArray2D wholeData;
  if (whole && wholeData.values.empty()) {
    wholeData = BigData(1);
    // The cast cuts off the fraction, 1234.9 becoming 1234. The values are at most 32767, so they
    // fit an int, and a float holds the whole numbers exactly. Only the copy changes; BigData(1)
    // keeps its fractions for the other benchmarks.
    for (auto& v : wholeData.values) v = static_cast<float>(static_cast<int>(v));
  }
  const SingleArray2D& d = whole ? wholeData : BigData(1);
  PrepareInputs();
  for (auto _ : state) benchmark::DoNotOptimize(FlatFieldConstant16(d, 0.7f));
  SetBytes(state, kBytes * 4);
}

// --- the composite --------------------------------------------------------------------

const std::vector<uint8_t>& Plane(int which) {
  // which runs from 0 to 2. The planes are built on first use and then kept, with seeds of their
  // own so that they differ from each other and from the two blocks.
  static std::vector<uint8_t> planes[3];
  if (planes[which].empty()) planes[which] = RandomBytes(kBytes, 21 + which);
  return planes[which];
}
void BM_Baseline_ReadThreeWrite24(benchmark::State& state) {
  std::vector<uint8_t> out(3 * kBytes);
  PrepareInputs();
  for (auto _ : state) {
    // Each plane lands whole in its own third of the output, so this moves the composite's bytes
    // without the cost of interleaving them.
    for (int c = 0; c < 3; ++c) std::memcpy(out.data() + c * kBytes, Plane(c).data(), kBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, 3 * kBytes);
}
void BM_CompositeScaleAndInterleave(benchmark::State& state) {
  // The scaled planes are scratch buffers allocated once; only the interleaved result is made anew
  // in each iteration.
  std::vector<uint8_t> r(kBytes), g(kBytes), b(kBytes);
  PrepareInputs();
  for (auto _ : state) {
    ScalePlane(Plane(0), 1.5f, r);
    ScalePlane(Plane(1), 1.0f, g);
    ScalePlane(Plane(2), 0.75f, b);
    auto px = InterleaveComposite(r, g, b, kSide, kSide, kSide);
    benchmark::DoNotOptimize(px.value().data());
  }
  SetBytes(state, 3 * kBytes);
}
void BM_ComposeColourRows(benchmark::State& state) {
  PrepareInputs();
  for (auto _ : state) {
    // Same planes and factors as the two-step form above, but in one call and with no scaled
    // planes kept by the caller, so the difference between the two times is the cost of going
    // through them.
    auto px = ComposeColourRows(Plane(0), 1.5f, Plane(1), 1.0f, Plane(2), 0.75f, kSide, kSide, kSide);
    benchmark::DoNotOptimize(px.value().data());
  }
  SetBytes(state, 3 * kBytes);
}
// One plane's scaling alone; the two-step composite does this three times, then interleaves.
void BM_ScalePlane(benchmark::State& state) {
  std::vector<uint8_t> r(kBytes);
  PrepareInputs();
  for (auto _ : state) {
    ScalePlane(Plane(0), 1.5f, r);
    benchmark::DoNotOptimize(r.data());
  }
  SetBytes(state, kBytes);
}
void BM_InterleaveComposite(benchmark::State& state) {
  PrepareInputs();
  for (auto _ : state) {
    // The unscaled planes go in directly, leaving only the interleaving and the making of its
    // result in the time.
    auto px = InterleaveComposite(Plane(0), Plane(1), Plane(2), kSide, kSide, kSide);
    benchmark::DoNotOptimize(px.value().data());
  }
  SetBytes(state, 3 * kBytes);
}

}  // namespace

// UseRealTime is needed for the pooled work: by default the CPU time of the main thread decides
// the iteration count and the rates, and that misses what the workers do. Benchmarks run in the
// order registered here, so each baseline comes just before the operations it is compared with.
BENCHMARK(BM_Baseline_Memcpy16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CropBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_Memcpy64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CropFullDepth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_MemcpyMosaicBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_MemcpyMosaicData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicFullDepth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_ReadTwoWriteOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_ReadTwoWriteOnePooled)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0 add, 1 sub, 2 average, 3 darker, 4 lighter, 5 flat
BENCHMARK(BM_CombineBytes)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatFieldConstant8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_ReadTwoWriteOneSingle)->Unit(benchmark::kMillisecond)->UseRealTime();
// The arguments are the same method numbers as for BM_CombineBytes.
BENCHMARK(BM_Combine16)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
// into a result array that already exists, as the baseline writes
BENCHMARK(BM_Combine16Into)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: fractions (the sum runs in order), 1: whole numbers (summed in pieces)
BENCHMARK(BM_FlatFieldConstant16)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_ReadThreeWrite24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeScaleAndInterleave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeColourRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScalePlane)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InterleaveComposite)->Unit(benchmark::kMillisecond)->UseRealTime();
