// Speed of the eight-bit filters at 4096 x 4096 on a sky image and a
// uniformly random one, called as the filter window calls them (callbacks
// that count rows), result blocks allocated before timing. Side by side in
// the same run: memcpy of the block, the literal single-threaded reference
// (on 1024 x 1024, compare per pixel: x 16) and, when OpenCV was found at
// configure time, its filters on the same image with our number of threads
// and preallocated outputs.
//
// Run: scripts/bench.sh bench_filters   (or build/bin/bench_filters)
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "support/filters_reference.h"
#include "enhance/ops/filters8.h"
#include "pixels/parallel.h"

#if defined(VT_BENCH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace vt;

const int kSide = bench::Side();
constexpr int kRefSide = 1024;

// The seed is fixed, so the same side and kind give the same picture in each run. All random draws
// come from one generator, so adding, dropping or reordering a draw changes every pixel after it.
PixelBlock MakeImage(int side, bool sky) {
  PixelBlock b;
  b.width = b.height = b.stride = side;
  b.bytes.resize(static_cast<size_t>(side) * side);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255), noise(-8, 8), pct(0, 999);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int v;
      if (sky) {
        // A gentle gradient with noise, and a star now and then.
        v = 18 + (x + y) * 10 / (2 * side) + noise(rng);
        // About 4 pixels in 1000 gain 100 to 227. The brightest sum is 35 + 227 = 262, which is
        // why the value is clamped before it is narrowed to a byte.
        if (pct(rng) < 4) v += 100 + byte(rng) / 2;
      } else {
        v = byte(rng);
      }
      b.at(x, y) = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  return b;
}

// The first call builds all four pictures, whichever one is asked for. Callers must therefore
// fetch their image before the timed loop starts, as they all do. Any side other than kSide gets
// the kRefSide picture.
const PixelBlock& Image(bool sky, int side = kSide) {
  static const PixelBlock s = MakeImage(kSide, true), r = MakeImage(kSide, false);
  static const PixelBlock s1 = MakeImage(kRefSide, true), r1 = MakeImage(kRefSide, false);
  if (side == kSide) return sky ? s : r;
  return sky ? s1 : r1;
}


void Ours(benchmark::State& state, int mode, int radius, bool sky) {
  const PixelBlock& in = Image(sky);
  PixelBlock out = in;  // allocated before timing
  long rows = 0;
  FilterCallbacks cb;
  // The callbacks do next to no work, so the time is that of the filter and of calling them. The
  // cancel test answers false each time, so it never asks for a run to stop.
  cb.progress = [&](Long, Long) { ++rows; };
  cb.yield = [] {};
  cb.cancelled = [] { return false; };
  for (auto _ : state) {
    const FilterResult r = RunFilter8(static_cast<Integer>(mode), static_cast<Integer>(radius), in, out, cb);
    if (!r.ok()) state.SkipWithError("filter failed");
    benchmark::DoNotOptimize(out.bytes.data());
  }
  // The count runs on over all iterations, so dividing by them gives the progress calls of a
  // single run.
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.counters["threads"] = WorkerCount();
}

void Reference(benchmark::State& state, int mode, int radius, bool sky) {
  const PixelBlock& in = Image(sky, kRefSide);
  for (auto _ : state) {
    // The block and the trace are made anew in each pass, so every run starts from the unfiltered
    // picture. The copy of the input, 1 MiB at this side, is part of the measured time.
    filters_ref::Block b;
    b.W = b.H = b.S = kRefSide;
    b.px = in.bytes;
    filters_ref::Trace t;
    filters_ref::Run(mode, radius, b, t);
    benchmark::DoNotOptimize(b.px.data());
  }
  state.counters["side"] = kRefSide;
}

void Memcpy(benchmark::State& state) {
  const PixelBlock& in = Image(true);
  // Filling the buffer with ones touches its pages before timing, so the loop does not pay for
  // mapping them.
  std::vector<uint8_t> dst(in.bytes.size(), 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), in.bytes.data(), dst.size());
    benchmark::DoNotOptimize(dst.data());
    // Without this the compiler could treat the copied bytes as never read and drop the copy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dst.size()));
}

#if defined(VT_BENCH_OPENCV)
// The Mat is only a view of the block's bytes: nothing is copied, and the block must outlive it,
// which the static pictures do. The constructor wants a non-const pointer, hence the cast, so the
// result may only be used as a source.
cv::Mat AsMat(const PixelBlock& b) {
  return cv::Mat(b.height, b.width, CV_8U, const_cast<uint8_t*>(b.bytes.data()), static_cast<size_t>(b.stride));
}

template <class F>
void OpenCv(benchmark::State& state, bool sky, F&& f) {
  // This setting holds for the whole process, not just this benchmark. The counter below reads the
  // number back from OpenCV, so it shows what the library reports rather than what was requested.
  cv::setNumThreads(WorkerCount());
  const cv::Mat src = AsMat(Image(sky));
  // Size and type match what the 8-bit filters produce, so OpenCV reuses this buffer instead of
  // allocating one inside the loop.
  cv::Mat dst(src.size(), CV_8U);
  for (auto _ : state) {
    f(src, dst);
    benchmark::DoNotOptimize(dst.data);
  }
  state.counters["threads"] = cv::getNumThreads();
}

void CvMedian(benchmark::State& s, int k, bool sky) {
  OpenCv(s, sky, [k](const cv::Mat& a, cv::Mat& b) { cv::medianBlur(a, b, k); });
}
void CvBox(benchmark::State& s, int k, bool sky) {
  OpenCv(s, sky, [k](const cv::Mat& a, cv::Mat& b) { cv::blur(a, b, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE); });
}
void CvGauss8(benchmark::State& s, int r, bool sky) {
  // The half width comes from our own filter's function, so OpenCV gets a window of the same size.
  // Doubling and adding one also makes it odd, as GaussianBlur requires.
  const int k = 2 * static_cast<int>(GaussHalfWidth(static_cast<Integer>(r))) + 1;
  OpenCv(s, sky, [k, r](const cv::Mat& a, cv::Mat& b) {
    cv::GaussianBlur(a, b, cv::Size(k, k), 0.8493218 * r, 0.8493218 * r, cv::BORDER_REPLICATE);
  });
}
// This has its own loop because the shared helper is tied to 8-bit images. The conversion to float
// happens before timing, so only the blur itself is measured.
void CvGauss32(benchmark::State& state, int r, bool sky) {
  cv::setNumThreads(WorkerCount());
  cv::Mat src;
  AsMat(Image(sky)).convertTo(src, CV_32F);
  cv::Mat dst(src.size(), CV_32F);
  const int k = 2 * static_cast<int>(GaussHalfWidth(static_cast<Integer>(r))) + 1;
  for (auto _ : state) {
    cv::GaussianBlur(src, dst, cv::Size(k, k), 0.8493218 * r, 0.8493218 * r, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(dst.data);
  }
  state.counters["threads"] = cv::getNumThreads();
}
void CvSharpen(benchmark::State& s, int r, bool sky) {
  const SharpKernel k = SharpKernelFor(static_cast<Integer>(r));
  const int side = 2 * k.half + 1;
  cv::Mat kern(side, side, CV_32F);
  // The weights are divided by k.div here, ahead of timing, so filter2D needs no separate
  // division. The cast to float comes first to keep the fractions.
  for (int dy = 0; dy < side; ++dy)
    for (int dx = 0; dx < side; ++dx) kern.at<float>(dy, dx) = static_cast<float>(k.w[dy][dx]) / k.div;
  OpenCv(s, sky, [&kern](const cv::Mat& a, cv::Mat& b) { cv::filter2D(a, b, CV_8U, kern, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
}
void CvUnsharp(benchmark::State& s, int r, bool sky) {
  const int k = 2 * r + 1;
  cv::Mat box(AsMat(Image(sky)).size(), CV_8U);
  OpenCv(s, sky, [&box, k](const cv::Mat& a, cv::Mat& b) {
    cv::blur(a, box, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    // The weights 3 and -2 add up to 1, so flat areas keep their value. A pixel of 100 over a mean
    // of 90 becomes 300 - 180 = 120; results outside 0 to 255 saturate.
    cv::addWeighted(a, 3.0, box, -2.0, 0.0, b);
  });
}
void CvGrain(benchmark::State& s, bool sky) {
  // One row by five columns makes this a purely horizontal filter.
  cv::Mat kern(1, 5, CV_32F);
  for (int i = 0; i < 5; ++i) kern.at<float>(0, i) = static_cast<float>(kSGCoef[static_cast<size_t>(i)]) / 35.0f;
  OpenCv(s, sky, [&kern](const cv::Mat& a, cv::Mat& b) { cv::filter2D(a, b, CV_8U, kern, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
}
void CvEqualize(benchmark::State& s, bool sky) {
  OpenCv(s, sky, [](const cv::Mat& a, cv::Mat& b) { cv::equalizeHist(a, b); });
}
#endif

// The same mode and radius go to our filter and to the reference, and the mode also selects the
// OpenCV counterpart. A window is 2 * radius + 1 wide, so radius 2 is the 5x5 case. Equalization
// and ReduceGrain carry a radius of 1, which their OpenCV versions do not take.
struct Case {
  const char* name;
  int mode, radius;
};
const Case kCases[] = {{"Equalization", 0, 1}, {"Median3x3", 1, 1},   {"Median5x5", 1, 2},   {"Median7x7", 1, 3},
                       {"Average3x3", 2, 1},   {"Average5x5", 2, 2},  {"Average7x7", 2, 3},  {"Gauss_r1", 3, 1},
                       {"Gauss_r2", 3, 2},     {"Gauss_r3", 3, 3},    {"Sharpen_r1", 4, 1},  {"Sharpen_r2", 4, 2},
                       {"Sharpen_r3", 4, 3},   {"Unsharp_r1", 5, 1},  {"Unsharp_r2", 5, 2},  {"Unsharp_r3", 5, 3},
                       {"ReduceGrain", 6, 1}};

int Register() {
  benchmark::RegisterBenchmark("Memcpy_4096", Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (bool sky : {true, false}) {
    const std::string img = sky ? "/sky" : "/random";
    for (const Case& c : kCases) {
      benchmark::RegisterBenchmark((std::string("Ours_") + c.name + img).c_str(), Ours, c.mode, c.radius, sky)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
#if defined(VT_BENCH_OPENCV)
      const int r = c.radius, k = 2 * r + 1;
      std::string cv = std::string("OpenCV_") + c.name + img;
      auto timed = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
      switch (c.mode) {
        case 0: timed(benchmark::RegisterBenchmark((cv + "_equalizeHist").c_str(), CvEqualize, sky)); break;
        case 1: timed(benchmark::RegisterBenchmark((cv + "_medianBlur").c_str(), CvMedian, k, sky)); break;
        case 2: timed(benchmark::RegisterBenchmark((cv + "_blur").c_str(), CvBox, k, sky)); break;
        // The Gaussian is registered twice, on bytes and on floats, since OpenCV handles the two
        // depths with different arithmetic.
        case 3:
          timed(benchmark::RegisterBenchmark((cv + "_GaussianBlur_8U").c_str(), CvGauss8, r, sky));
          timed(benchmark::RegisterBenchmark((cv + "_GaussianBlur_32F").c_str(), CvGauss32, r, sky));
          break;
        case 4: timed(benchmark::RegisterBenchmark((cv + "_filter2D").c_str(), CvSharpen, r, sky)); break;
        case 5: timed(benchmark::RegisterBenchmark((cv + "_blur_addWeighted").c_str(), CvUnsharp, r, sky)); break;
        case 6: timed(benchmark::RegisterBenchmark((cv + "_filter2D_1x5").c_str(), CvGrain, sky)); break;
      }
#endif
    }
  }
  // The reference runs on the sky picture only, with a fixed number of passes: one for the medians
  // and three for the rest. That keeps the library from repeating it to fill its minimum time.
  for (const Case& c : kCases)
    benchmark::RegisterBenchmark((std::string("Reference1024_") + c.name + "/sky").c_str(), Reference, c.mode,
                                 c.radius, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(c.mode == 1 ? 1 : 3);
  return 0;
}
// Initialising this constant runs Register before main, so the list is complete when the library
// starts. The pictures are not built at that point, only when a benchmark first asks for one.
const int kRegistered = Register();

}  // namespace
