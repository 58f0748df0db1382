// Speed of the deconvolution engine, with the plain single-threaded
// evaluation of the same rules alongside for comparison.
//   build/bin/bench_deconv --benchmark_filter=...
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "support/deconv_reference.h"
#include "processor/ops/deconv.h"

using namespace vt;

namespace {

const int kSide = bench::Side();

// A sky: noisy background with small bright stars.
PixelBlock Sky(int W, int H) {
  PixelBlock b;
  b.width = W;
  b.height = H;
  b.stride = RowStrideOf(W);
  b.bytes.assign(static_cast<size_t>(b.stride) * H, 0);
  std::mt19937 rng(42);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.at(x, y) = static_cast<uint8_t>(18 + rng() % 9);
  for (int s = 0; s < W * H / 2000; ++s) {
    int cx = static_cast<int>(rng() % W), cy = static_cast<int>(rng() % H);
    int peak = 80 + static_cast<int>(rng() % 176);
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        int x = cx + dx, y = cy + dy;
        if (x < 0 || y < 0 || x >= W || y >= H) continue;
        int v = b.at(x, y) + peak / (1 + dx * dx + dy * dy);
        b.at(x, y) = static_cast<uint8_t>(v > 255 ? 255 : v);
      }
  }
  return b;
}

std::vector<float> Sky16(int W, int H) {
  PixelBlock b = Sky(W, H);
  std::vector<float> d(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) d[static_cast<size_t>(y) * W + x] = b.at(x, y) * 128.0f + (x % 7);
  return d;
}

DeconvEngine& Engine() {
  static DeconvEngine engine;
  return engine;
}

DeconvRule ModeOf(int64_t m) { return m == 0 ? DeconvRule::Standard : DeconvRule::DeepSky; }

// One blur of a side x side block.
void BM_Blur(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  PixelBlock b = Sky(kSide, kSide);
  GaussKernel k = MakeGaussKernel(radius);
  std::vector<Single> out;
  for (auto _ : state) {
    Engine().Blur(b, k, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["threads"] = Engine().ThreadCount();
}
BENCHMARK(BM_Blur)->ArgName("radius")->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full pass (blur, update, error sum) of a side x side block.
void BM_Pass(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  const PixelBlock src = Sky(kSide, kSide);
  PixelBlock b = src;
  DeconvParams p = DeconvParams::EightBit(radius, ModeOf(state.range(1)));
  p.maxPasses = 1;
  Engine().Run(b, p);  // buffers in place before timing
  for (auto _ : state) {
    state.PauseTiming();
    b.bytes = src.bytes;
    state.ResumeTiming();
    DeconvResult r = Engine().Run(b, p);
    benchmark::DoNotOptimize(r.err.data());
  }
  state.counters["threads"] = Engine().ThreadCount();
}
BENCHMARK(BM_Pass)
    ->ArgNames({"radius", "deepsky"})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same pass (radius 3, Standard) with an engine built for a given number
// of threads. Run under "taskset -c 0-3", BM_Pass (an engine of the pool's
// size, which follows the CPUs allowed) should match threads:4 here.
void BM_PassEngineThreads(benchmark::State& state) {
  DeconvEngine engine(static_cast<int>(state.range(0)));
  const PixelBlock src = Sky(kSide, kSide);
  PixelBlock b = src;
  DeconvParams p = DeconvParams::EightBit(3.0f, DeconvRule::Standard);
  p.maxPasses = 1;
  engine.Run(b, p);
  for (auto _ : state) {
    state.PauseTiming();
    b.bytes = src.bytes;
    state.ResumeTiming();
    DeconvResult r = engine.Run(b, p);
    benchmark::DoNotOptimize(r.err.data());
  }
  state.counters["threads"] = engine.ThreadCount();
}
BENCHMARK(BM_PassEngineThreads)->ArgName("threads")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full pass of the 16-bit variant on side x side Singles.
void BM_Pass16(benchmark::State& state) {
  const std::vector<float> src = Sky16(kSide, kSide);
  std::vector<float> d = src;
  DeconvParams p = DeconvParams::SixteenBit(3.0f, ModeOf(state.range(0)));
  p.maxPasses = 1;
  Engine().Run(d.data(), kSide, kSide, p);
  for (auto _ : state) {
    state.PauseTiming();
    d = src;
    state.ResumeTiming();
    DeconvResult r = Engine().Run(d.data(), kSide, kSide, p);
    benchmark::DoNotOptimize(r.err.data());
  }
  state.counters["threads"] = Engine().ThreadCount();
}
BENCHMARK(BM_Pass16)->ArgName("deepsky")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full run of 75 passes on half the side (2048 x 2048 at 4096), radius 3 (the stop rule is set
// out of reach so all 75 passes run).
void BM_Run75(benchmark::State& state) {
  const PixelBlock src = Sky(kSide / 2, kSide / 2);
  PixelBlock b;
  DeconvParams p = DeconvParams::EightBit(3.0f, ModeOf(state.range(0)));
  p.stopThreshold = -1e30f;
  int passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b = src;
    state.ResumeTiming();
    DeconvResult r = Engine().Run(b, p);
    passes = r.passes;
  }
  state.counters["passes"] = passes;
  state.counters["threads"] = Engine().ThreadCount();
}
BENCHMARK(BM_Run75)->ArgName("deepsky")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain single-threaded evaluation of one pass, side x side, radius 3.
void BM_ReferencePass(benchmark::State& state) {
  const PixelBlock src = Sky(kSide, kSide);
  std::vector<uint8_t> px;
  const int mode = state.range(0) == 0 ? -1 : 0;
  for (auto _ : state) {
    state.PauseTiming();
    px = src.bytes;
    state.ResumeTiming();
    deconv_ref::Trace t = deconv_ref::Deconvolve8(px, kSide, kSide, src.stride, 3.0f, mode, {}, 1);
    benchmark::DoNotOptimize(t.err.data());
  }
}
BENCHMARK(BM_ReferencePass)->ArgName("deepsky")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain single-threaded blur, side x side, radius 3.
void BM_ReferenceBlur(benchmark::State& state) {
  const PixelBlock src = Sky(kSide, kSide);
  const deconv_ref::Kernel k = deconv_ref::MakeKernel(3.0f);
  for (auto _ : state) {
    std::vector<float> b = deconv_ref::Blur8(src.bytes, kSide, kSide, src.stride, k);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_ReferenceBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
