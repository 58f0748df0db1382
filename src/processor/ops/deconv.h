// Iterative deconvolution with a Gaussian point-spread function, for the
// 8-bit pixel block (the image processor's tool) and for the full-depth data
// (the 16-bit FITS save). Plain C++, no toolkit: the windows pass callbacks
// for their progress bar, their labels, yielding to the event loop and their
// cancel flag.
//
// Results are bit-identical to a plain single-threaded evaluation of the
// rules: every pixel's sums are taken in the same order and the same
// precision, and the error sum of a pass is one sequential single-precision
// sum over the pixels in row order. The speed comes from doing independent
// rows on all cores and independent pixels of a row with SIMD. The texts
// and the radius check of the windows are in processor/deconv_texts.h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pixels/numbers.h"
#include "pixels/pixel_block.h"

namespace vt {

// Update rule; the values are those of `DeconvMode`.
enum class DeconvRule : Integer { Standard = -1, DeepSky = 0 };

// How the Standard rule's weight sin(b x 1.57 / D) chooses D.
enum class DeconvWeight {
  Fixed255,     // D = 255 (8-bit data)
  PassMaximum,  // D = the largest blurred value of the pass; weight 0 when that is 0
};

struct DeconvParams {
  DeconvRule mode = DeconvRule::Standard;
  Single radius = 3.0f;       // half width at half maximum, pixels; a run
                              // with a radius outside 0.5..20 is refused
  bool clipBlur = true;      // blurred value limited to 0..255
  Integer maxPasses = 75;
  Single stopThreshold = 0.02f;  // the run ends when the error drops by less
  DeconvWeight weight = DeconvWeight::Fixed255;
  int threads = 0;            // threads of a run made by Deconvolve(); 0 = as many
                              // as the program's pool has (WorkerCount())

  // The 8-bit tool: blur clipped, 75 passes, stop below 0.02, D = 255.
  static DeconvParams EightBit(Single radius, DeconvRule mode);
  // The 16-bit re-application: blur not clipped, 100 passes, stop below
  // 0.0015, D = the pass's largest blurred value.
  static DeconvParams SixteenBit(Single radius, DeconvRule mode);
};

// All callbacks run on the thread that called Run(), never on a worker; the
// workers go on with later rows while a callback runs. The update rule is
// the one in DeconvParams for the whole run: a window keeps its mode
// options disabled while a run yields to the event loop.
struct DeconvCallbacks {
  // After every row of a pass's column pass, rows in order 0..H-1: the row
  // just done and the denominator of the progress bar (H, 1 when H is 0).
  // DeconvProgressPercent() turns them into the bar's value.
  std::function<void(Long row, Long rowCount)> progress;
  // After every progress call and after every pass report.
  std::function<void()> yield;
  // Asked after every reported pass (after its yield); true ends the run.
  std::function<bool()> cancelled;
  // After every pass that does not end the run by the stop rule: the pass
  // number and E x 100 / E1 in per cent (single precision).
  std::function<void(Integer pass, Single errorPercent)> passReport;
  // At the start of every pass, before its blur.
  std::function<void(Integer pass)> passStart;
};

enum class DeconvEnd {
  PassLimit,  // maxPasses passes ran
  StopRule,   // the error dropped by less than the threshold (or rose)
  Cancelled,  // the cancel query answered true
  Refused,    // bad input (see DeconvResult::problem); nothing was changed
};

struct DeconvResult {
  DeconvEnd end = DeconvEnd::Refused;
  Integer passes = 0;        // passes whose update is in the result
  Integer reported = 0;      // last pass reported through passReport
  std::vector<Single> err;   // err(j) = E / E1 x 100 of every pass run
  Single firstErrorSum = 0;  // E1 (1 when the first pass's sum was 0)
  std::string problem;       // why the input was refused
  bool shortOfMemory = false;  // refused because the work buffers could not be had
  // Diagnostic: pixel updates whose Standard weight needed the library's
  // sin because the fast bracket could not decide the value.
  int64_t librarySinCalls = 0;
};

// The Gaussian kernel of a radius: g(i) for i = -R..R and the normaliser e.
struct GaussKernel {
  Single sigma = 0;
  Long R = 0;
  std::vector<Single> g;  // g[i + R]
  Single e = 0;           // square of the sum of g(-R)..g(R), added in order
};
GaussKernel MakeGaussKernel(Single radius);

// The engine: the work buffers of a run (kept for the next one) and how many
// threads work on it: the calling thread and workers of the program's pool.
// When the pool is busy with other work (a run started from inside a pool
// task, or on another thread at the same time), the calling thread does
// all of the run itself, with the same result.
class DeconvEngine {
 public:
  // threads: all threads that work, the caller's included; 0 = WorkerCount().
  explicit DeconvEngine(int threads = 0);
  ~DeconvEngine();
  DeconvEngine(const DeconvEngine&) = delete;
  DeconvEngine& operator=(const DeconvEngine&) = delete;

  int ThreadCount() const;

  // Deconvolves the W x H pixels of the block in place. Only pixel
  // positions are read; the row padding (and any bytes after the last row)
  // of the result is 0.
  DeconvResult Run(PixelBlock& block, const DeconvParams& params, const DeconvCallbacks& cb = {});
  // Deconvolves W x H Singles (row y at y x W) in place; new values are
  // limited to 0..32767 and not rounded.
  DeconvResult Run(Single* data, Long width, Long height, const DeconvParams& params,
                   const DeconvCallbacks& cb = {});

  // One blur on its own: out receives W x H Singles, row y at y x W.
  void Blur(const PixelBlock& block, const GaussKernel& kernel, bool clip, std::vector<Single>& out);
  void Blur(const Single* data, Long width, Long height, const GaussKernel& kernel, bool clip,
            std::vector<Single>& out);

  // One blur whose rows are handed over as they are computed, so no W x H
  // result is held: sink(y, x, n, v) receives the values of pixels
  // x..x+n-1 of row y on a worker thread (every pixel exactly once, the
  // same values as the blur above), and rowDone(y), when given, runs on the
  // calling thread for y = 0..H-1 in order, each once row y is complete.
  // A source row is never read again once its blurred row has been handed
  // over, so the sink may write the values back over the data it blurs.
  // The sink must not throw. False (nothing handed over) when the block or
  // the data do not fit their sizes; std::bad_alloc when the work buffers
  // cannot be had.
  using BlurSink = std::function<void(Long y, Long x, Long n, const Single* v)>;
  bool Blur(const PixelBlock& block, const GaussKernel& kernel, bool clip, const BlurSink& sink,
            const std::function<void(Long y)>& rowDone);
  bool Blur(const Single* data, Long width, Long height, const GaussKernel& kernel, bool clip,
            const BlurSink& sink, const std::function<void(Long y)>& rowDone);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One run with an engine of its own (params.threads threads).
DeconvResult Deconvolve(PixelBlock& block, const DeconvParams& params, const DeconvCallbacks& cb = {});
DeconvResult Deconvolve(Single* data, Long width, Long height, const DeconvParams& params,
                        const DeconvCallbacks& cb = {});

// The fast Standard weight, exposed so tests can check its bracket: for
// |t| <= SinPolynomialLimit() the polynomial lies within SinBracket() of
// std::sin(t) with a wide margin.
namespace deconv_detail {
double SinPolynomial(double t);
double SinBracket();
double SinPolynomialLimit();
// Widens (or narrows) the bracket of the runs that start afterwards, so
// tests can drive many pixels through the exact fallback; returns the old
// value. Not for use while a run is in progress.
double SetSinBracketForTests(double bracket);
}  // namespace deconv_detail

}  // namespace vt
