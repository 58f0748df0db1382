// Speed of the filters re-applied to full-depth data at a 16-bit save, at
// 4096 x 4096 Singles (a sky with stars up to 32767, and non-integer data),
// as the save calls them (ReapplyFilter16 with counting callbacks; the data
// reset by a copy outside the timing). Side by side in the same run: memcpy
// of the float block, the literal single-threaded reference on 1024 x 1024
// (compare per pixel: x 16) and, when OpenCV was found, its GaussianBlur
// CV_32F 17 x 17 BORDER_REPLICATE and its medianBlur 32F (3 x 3, 5 x 5) on
// the same data with our threads. The quicker forms' reference runs at
// 4096 x 4096 too, and memcpy on all our threads shows what the memory
// allows a pass over the block.
//
// Run: scripts/bench.sh bench_filters16
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "support/filters16_reference.h"
#include "enhance/ops/filters16.h"
#include "pixels/parallel.h"
#include "processor/ops/deconv.h"

#if defined(VT_BENCH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace vt;

const int kSide = bench::Side();

SingleArray2D MakeData(int side, bool whole) {
  SingleArray2D d;
  d.Resize(side, side);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> noise(-40, 40), pct(0, 999), star(0, 30000);
  std::uniform_real_distribution<float> frac(0.0f, 1.0f);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      float v = static_cast<float>(800 + noise(rng) + (pct(rng) < 4 ? 2000 + star(rng) : 0));
      if (!whole) v = v * 0.9731f + frac(rng);
      d(x, y) = std::min(v, 32767.0f);
    }
  return d;
}

const SingleArray2D& Data(bool whole, int side = kSide) {
  static const SingleArray2D a = MakeData(kSide, true), b = MakeData(kSide, false);
  static const SingleArray2D a1 = MakeData(1024, true), b1 = MakeData(1024, false);
  if (side == kSide) return whole ? a : b;
  return whole ? a1 : b1;
}

DeconvEngine& Engine() {
  static DeconvEngine engine;
  return engine;
}

void Ours(benchmark::State& state, int mode, int radius, bool whole) {
  const SingleArray2D& in = Data(whole);
  SingleArray2D d = in;
  long rows = 0;
  FilterCallbacks cb;
  cb.progress = [&](Long, Long) { ++rows; };
  cb.yield = [] {};
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(d.values.data(), in.values.data(), in.values.size() * sizeof(Single));
    state.ResumeTiming();
    if (!ReapplyFilter16(d, static_cast<Integer>(mode), static_cast<Integer>(radius), 32767.0f, cb, &Engine()).ok())
      state.SkipWithError("filter failed");
    benchmark::DoNotOptimize(d.values.data());
  }
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.counters["threads"] = WorkerCount();
}

void Reference(benchmark::State& state, int mode, int radius, bool whole, int side) {
  const SingleArray2D& in = Data(whole, side);
  for (auto _ : state) {
    filters16_ref::Data d;
    d.W = d.H = side;
    d.v = in.values;
    filters_ref::Trace t;
    filters16_ref::Run(mode, radius, 32767.0f, d, t);
    benchmark::DoNotOptimize(d.v.data());
  }
  state.counters["side"] = side;
}

void Memcpy(benchmark::State& state) {
  const SingleArray2D& in = Data(true);
  std::vector<Single> dst(in.values.size(), 1.0f);
  for (auto _ : state) {
    std::memcpy(dst.data(), in.values.data(), dst.size() * sizeof(Single));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

// The same copy on all of our threads, rows split between them: the floor
// of a pass that reads the block once and writes it once when the memory,
// not the cores, sets the pace.
void MemcpyThreads(benchmark::State& state) {
  const SingleArray2D& in = Data(true);
  std::vector<Single> dst(in.values.size(), 1.0f);
  const int64_t rowBytes = static_cast<int64_t>(in.width) * static_cast<int64_t>(sizeof(Single));
  for (auto _ : state) {
    ParallelFor(in.height, RowsFor(rowBytes), [&](int64_t b, int64_t e) {
      std::memcpy(dst.data() + b * in.width, in.values.data() + b * in.width, static_cast<size_t>((e - b) * rowBytes));
    });
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = WorkerCount();
}

#if defined(VT_BENCH_OPENCV)
void CvGauss32(benchmark::State& state, bool whole) {
  cv::setNumThreads(WorkerCount());
  const SingleArray2D& in = Data(whole);
  cv::Mat src(in.height, in.width, CV_32F, const_cast<Single*>(in.values.data()));
  cv::Mat dst(src.size(), CV_32F);
  for (auto _ : state) {
    cv::GaussianBlur(src, dst, cv::Size(17, 17), 0.8493218 * 3, 0.8493218 * 3, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(dst.data);
  }
  state.counters["threads"] = cv::getNumThreads();
}

// medianBlur on the same float data (OpenCV takes 32F only at 3 x 3 and
// 5 x 5; it replicates the edges where ours keeps them).
void CvMedian32(benchmark::State& state, int ksize, bool whole) {
  cv::setNumThreads(WorkerCount());
  const SingleArray2D& in = Data(whole);
  cv::Mat src(in.height, in.width, CV_32F, const_cast<Single*>(in.values.data()));
  cv::Mat dst(src.size(), CV_32F);
  for (auto _ : state) {
    cv::medianBlur(src, dst, ksize);
    benchmark::DoNotOptimize(dst.data);
  }
  state.counters["threads"] = cv::getNumThreads();
}
#endif

struct Case {
  const char* name;
  int mode, radius;
};
const Case kCases[] = {{"EqMat", 0, 1},       {"Median_r1", 1, 1},  {"Median_r2", 1, 2},  {"Median_r3", 1, 3},
                       {"Average16_r1", 2, 1}, {"Average16_r3", 2, 3}, {"GB16_r1", 3, 1},   {"GB16_r3", 3, 3},
                       {"Sharpen_r1", 4, 1},  {"Sharpen_r3", 4, 3}, {"Unsharp_r3", 5, 3}, {"ReduceGrain", 6, 1}};

int Register() {
  auto timed = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
  timed(benchmark::RegisterBenchmark("Memcpy_float_4096", Memcpy));
  timed(benchmark::RegisterBenchmark("Memcpy_float_4096_all_threads", MemcpyThreads));
  for (bool whole : {true, false}) {
    const std::string img = whole ? "/sky" : "/noninteger";
    for (const Case& c : kCases) timed(benchmark::RegisterBenchmark((std::string("Ours_") + c.name + img).c_str(), Ours, c.mode, c.radius, whole));
#if defined(VT_BENCH_OPENCV)
    timed(benchmark::RegisterBenchmark(("OpenCV_GaussianBlur_32F_17x17" + img).c_str(), CvGauss32, whole));
    timed(benchmark::RegisterBenchmark(("OpenCV_Median_r1" + img + "_medianBlur_32F").c_str(), CvMedian32, 3, whole));
    timed(benchmark::RegisterBenchmark(("OpenCV_Median_r2" + img + "_medianBlur_32F").c_str(), CvMedian32, 5, whole));
#endif
  }
  for (const Case& c : kCases)
    timed(benchmark::RegisterBenchmark((std::string("Reference1024_") + c.name + "/noninteger").c_str(), Reference,
                                       c.mode, c.radius, false, 1024)
              ->Iterations(1));
  // The forms that are quick enough also at full size, where the reference
  // meets the same memory as ours (at 1024 x 1024 its data stay in the
  // cache, which no 4096 x 4096 block can).
  for (const Case& c : kCases)
    if (c.mode != 1 && !(c.mode == 2 && c.radius > 1) && !(c.mode == 3 && c.radius > 1) && !(c.mode == 4 && c.radius > 1))
      timed(benchmark::RegisterBenchmark((std::string("Reference4096_") + c.name + "/noninteger").c_str(), Reference,
                                         c.mode, c.radius, false, kSide)
                ->Iterations(1));
  return 0;
}
const int kRegistered = Register();

}  // namespace
