/*
 * Deconvolves an image or a plane of single-precision values in repeated passes, and can also run
 * the blur step alone. The public calls check sizes and pointers, then hand over to templates
 * shared by both pixel types. Prepare lays out the job and its buffers, the stages do the row work
 * on the threads, and the calling thread sums the errors and decides after each pass whether to go
 * on. Buffers, flags and the stamp belong to the engine and are reused from call to call, so one
 * engine can serve only one call at a time.
 */
#include "processor/ops/deconv.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "pixels/parallel.h"
#include "processor/ops/deconv_kernels.h"
#include "processor/ops/deconv_schedule.h"

// The engine: the buffers of a run, the passes with their error sums, the
// stop rule and the callbacks. The row kernels are in deconv_kernels.*, the
// way the rows of a pass are spread over the threads in deconv_schedule.*.

namespace vt {

using namespace deconv_detail;

namespace {

// Returns an empty text when the run may start; Run takes any other text as a refusal and leaves
// the data untouched.
std::string CheckRun(Long W, Long H, const DeconvParams& p) {
  if (W < 0 || H < 0) return "The image size is negative.";
  // Written as a negated range test so that a NaN radius, for which both comparisons are false, is
  // refused too.
  if (!(p.radius >= 0.5f && p.radius <= 20.0f)) return "The radius lies outside 0.5..20 pixels.";
  return {};
}

}  // namespace

DeconvParams DeconvParams::EightBit(Single radius, DeconvRule mode) {
  DeconvParams p;
  p.mode = mode;
  p.radius = radius;
  return p;
}

// The pass-maximum weight set here has an effect only with the Standard rule; under another rule
// Run takes the single-stage path with the fixed 255.
DeconvParams DeconvParams::SixteenBit(Single radius, DeconvRule mode) {
  DeconvParams p;
  p.mode = mode;
  p.radius = radius;
  p.clipBlur = false;
  p.maxPasses = 100;
  // Compared with differences of error percentages, not of raw sums: a fall from 42.000 to 41.999
  // is 0.001 and ends the run.
  p.stopThreshold = 0.0015f;
  p.weight = DeconvWeight::PassMaximum;
  return p;
}

// --- engine --------------------------------------------------------------------

struct DeconvEngine::Impl {
  // Each thread has its own scratch rows, so threads must already be positive here; the
  // DeconvEngine constructor sees to that.
  explicit Impl(int threads) : nthreads(threads), scratch(static_cast<size_t>(threads)) {}

  int nthreads;
  std::vector<Scratch> scratch;
  // One flag per chunk of rows in each array. They keep their old stamps between runs, which is
  // why the stamp below is a member and does not restart with each run.
  std::unique_ptr<Flag[]> rowFlag, colFlag;
  size_t flagCount = 0;
  Plane<float> h, sq, b;
  std::vector<float> chunkMax, gsplat;
  Plane<uint8_t> bytesO, bytesA, bytesB;
  Plane<float> floatsO, floatsA, floatsB;
  uint32_t stamp = 0;

  // Fills in the geometry and buffer pointers of a job; the caller adds its input and output. W
  // and H must not be negative, and any allocation here may throw bad_alloc.
  template <class T>
  void Prepare(PassJob<T>& job, Long W, Long H, const GaussKernel& k, bool clip) {
    job.W = W;
    job.H = H;
    // Rows are padded to whole blocks, and a width of 0 still gets one block, so the row length is
    // never 0.
    job.Wp = RoundUp(std::max<Long>(W, 1), kBlock);
    job.R = k.R;
    // With at least R rows in a chunk, the rows y-R to y+R around a row reach no further than the
    // chunks next to its own.
    job.C = std::max<Long>(k.R, kMinChunk);
    // Rounded up, so the last chunk may be short: 100 rows in chunks of 32 give 4 chunks, the last
    // with 4 rows. No rows give no chunks.
    job.nC = (H + job.C - 1) / job.C;
    // Column strips keep the 2R+1 rows a column pass reads in the cache.
    Long strip = 131072 / (2 * k.R + 1);
    // Rounded down to whole blocks but never below one. For R = 20 the quotient above is 131072 /
    // 41 = 3196 before rounding.
    strip = std::max<Long>(kBlock, strip / kBlock * kBlock);
    job.strip = std::min(strip, job.Wp);
    gsplat.resize(k.g.size() * static_cast<size_t>(kVF));
    // Repeats each kernel entry kVF times in a row: if kVF were 4, elements 0 to 3 would hold g[0]
    // and 4 to 7 g[1]. The pointer is taken only afterwards because resize may move the storage.
    for (size_t i = 0; i < gsplat.size(); ++i) gsplat[i] = k.g[i / static_cast<size_t>(kVF)];
    job.gs = gsplat.data();
    job.e = k.e;
    job.clip = clip;
    h.Reserve(static_cast<size_t>(H) * static_cast<size_t>(job.Wp));
    if (flagCount < static_cast<size_t>(job.nC)) {
      // Fresh flags read 0, below every stamp handed out.
      rowFlag = std::make_unique<Flag[]>(static_cast<size_t>(job.nC));
      colFlag = std::make_unique<Flag[]>(static_cast<size_t>(job.nC));
      // Raised only after both allocations succeeded; if the second one throws, the count still
      // holds for both arrays.
      flagCount = static_cast<size_t>(job.nC);
    }
    job.h = h.data();
    job.rowFlag = rowFlag.get();
    job.colFlag = colFlag.get();
    // Only byte data need the three extra rows sized below; for float data they are emptied.
    const bool bytes = std::is_same_v<T, uint8_t>;
    for (auto& s : scratch) {
      s.sinCalls = 0;
      s.ext.resize(static_cast<size_t>(job.Wp + 2 * k.R + kBlock));
      s.vrow.resize(static_cast<size_t>(job.Wp));
      s.of.resize(bytes ? static_cast<size_t>(job.Wp) : 0);
      s.cf.resize(bytes ? static_cast<size_t>(job.Wp) : 0);
      s.nf.resize(bytes ? static_cast<size_t>(job.Wp) : 0);
      s.sqrow.resize(static_cast<size_t>(job.Wp));
      s.rows.resize(static_cast<size_t>(2 * k.R + 1));
    }
    job.scratch = scratch.data();
  }

  template <class T>
  DeconvResult Run(T* data, size_t stride, Long W, Long H, const DeconvParams& p, const DeconvCallbacks& cb,
                   Plane<T>& bufO, Plane<T>& bufA, Plane<T>& bufB);

  template <class T>
  void Blur(const T* data, size_t stride, Long W, Long H, const GaussKernel& k, bool clip, std::vector<Single>& out);

  template <class T>
  bool BlurRows(const T* data, size_t stride, Long W, Long H, const GaussKernel& k, bool clip,
                const DeconvEngine::BlurSink& sink, const std::function<void(Long)>& rowDone);
};

// Works on private copies throughout, so a refusal or a failed allocation returns before the
// caller's data have been changed. Stopping by rule, by limit or by cancelling all write back the
// last finished pass.
template <class T>
DeconvResult DeconvEngine::Impl::Run(T* data, size_t stride, Long W, Long H, const DeconvParams& p,
                                     const DeconvCallbacks& cb, Plane<T>& bufO, Plane<T>& bufA,
                                     Plane<T>& bufB) {
  DeconvResult res;
  res.problem = CheckRun(W, H, p);
  if (!res.problem.empty()) return res;
  const GaussKernel k = MakeGaussKernel(p.radius);
  const bool standard = p.mode == DeconvRule::Standard;
  const bool staged = standard && p.weight == DeconvWeight::PassMaximum;
  PassJob<T> job;
  try {
    Prepare(job, W, H, k, p.clipBlur);
    const size_t plane = static_cast<size_t>(H) * static_cast<size_t>(job.Wp);
    bufO.Reserve(plane);
    bufA.Reserve(plane);
    bufB.Reserve(plane);
    sq.Reserve(plane);
    chunkMax.resize(static_cast<size_t>(job.nC));
    // This further full-size plane is reserved only when blur and update run as separate stages.
    if (staged) b.Reserve(plane);
  } catch (const std::bad_alloc&) {
    res.problem = "Not enough memory for the deconvolution.";
    res.shortOfMemory = true;
    return res;
  }
  const Long Wp = job.Wp;
  // The run's own copy of the original, padded; the caller's data are
  // written only at the end.
  const int64_t rowsPerTask = RowsFor(static_cast<int64_t>(Wp) * static_cast<int64_t>(sizeof(T)));
  ParallelFor(H, rowsPerTask, [&](int64_t y0, int64_t y1) {
    for (int64_t y = y0; y < y1; ++y) {
      T* dst = bufO.data() + static_cast<size_t>(y) * Wp;
      if (W > 0) std::memcpy(dst, data + static_cast<size_t>(y) * stride, static_cast<size_t>(W) * sizeof(T));
      std::fill(dst + W, dst + Wp, T{});
    }
  });
  job.O = bufO.data();
  job.sq = sq.data();
  job.b = b.data();
  job.chunkMax = chunkMax.data();
  job.standard = standard;
  // Read once before the first pass, so all passes of a run work with the same value.
  job.bracket = CurrentSinBracket();

  // Pass 1 reads the copy of the original; then two buffers take turns.
  const T* cur = bufO.data();
  T* next = bufA.data();
  T* spare = bufB.data();

  const Long rowCount = H == 0 ? 1 : H;
  Single E1 = 0;
  // Stands unless a break below replaces it. With a pass limit under 1 the loop is skipped, and
  // the copy of the original is written back unchanged.
  res.end = DeconvEnd::PassLimit;
  for (Integer j = 1; j <= p.maxPasses; ++j) {
    if (cb.passStart) cb.passStart(j);
    job.cur = cur;
    job.curStride = static_cast<size_t>(Wp);
    job.out = next;
    auto reportRows = [&](Long c) {
      if (!cb.progress && !cb.yield) return;
      const Long y1 = std::min(H, (c + 1) * job.C);
      for (Long y = c * job.C; y < y1; ++y) {
        if (cb.progress) cb.progress(y, rowCount);
        if (cb.yield) cb.yield();
      }
    };
    // The error sum: one single-precision addition after the other, rows
    // in order, while the workers go on with the later rows.
    Single E = 0;
    // Single-precision sums depend on the order of the additions. Adding in row order keeps E, and
    // with it the number of passes, independent of the thread count. Only W columns are added, so
    // the padding does not count.
    auto sumRows = [&](Long c) {
      const Long y1 = std::min(H, (c + 1) * job.C);
      for (Long y = c * job.C; y < y1; ++y) E = SumRow(E, sq.data() + static_cast<size_t>(y) * Wp, W);
    };
    StageScope stages(nthreads, stamp);
    if (!staged) {
      // A constant known beforehand, so each chunk can be updated without waiting for the rest of
      // the blur.
      job.D = 255.0;
      stages.Run(job, Stage::BlurUpdate, [&](Long c) {
        sumRows(c);
        reportRows(c);
      });
    } else {
      // The weight needs the largest blurred value of the whole pass
      // before any update. The residuals do not: they are squared with the
      // blur, and this thread sums them (and reports the rows) while the
      // workers go on to the update as soon as the blur is complete.
      const uint32_t blurStamp = stages.Start(job, Stage::BlurStore);
      // 0 means that the update has not been started; stamps handed out are above 0.
      uint32_t updateStamp = 0;
      auto startUpdate = [&] {
        stages.Wait();  // every worker is out of the blur stage
        Single bmax = 0;
        for (Long c = 0; c < job.nC; ++c)
          if (chunkMax[static_cast<size_t>(c)] > bmax) bmax = chunkMax[static_cast<size_t>(c)];
        // Set between the wait and the start, when no worker is in a stage that could read the old
        // value.
        job.D = static_cast<double>(bmax);
        updateStamp = stages.Start(job, Stage::Update);
      };
      for (Long c = 0; c < job.nC; ++c) {
        stages.WaitChunk(job, c, blurStamp);
        sumRows(c);
        reportRows(c);
        // Checked after each chunk so that the workers need not idle until this thread has summed
        // the remaining rows.
        if (updateStamp == 0 && job.colsDone.load(std::memory_order_acquire) == job.nC) startUpdate();
      }
      // Starts the update if the loop never saw the blur complete, and also for an image without
      // rows, where the loop does not run.
      if (updateStamp == 0) startUpdate();
      for (Long c = 0; c < job.nC; ++c) stages.WaitChunk(job, c, updateStamp);
      // The buffers change roles next, so every worker must have left the update first.
      stages.Wait();
    }
    // The update of this pass is the result from now on.
    cur = next;
    // Pass 1 goes from bufO to bufA, pass 2 from bufA to bufB, pass 3 from bufB to bufA. bufO is
    // never a target because every pass needs the original.
    std::swap(next, spare);
    res.passes = j;
    if (j == 1) {
      E1 = E;
      // Avoids a division by zero when the first pass finds no error at all; the percentage is
      // then 0 and firstErrorSum reads 1.
      if (E1 == 0) E1 = 1;
      res.firstErrorSum = E1;
    }
    const Single errj = E / E1 * 100;
    res.err.push_back(errj);
    if (j >= 2) {
      // err[0] belongs to pass 1, so pass j compares with index j - 2. A growing error gives a
      // negative drop, for example 25.0 - 25.4 = -0.4, which also ends a run with a positive
      // threshold. The result of that last pass is kept.
      const Single drop = res.err[static_cast<size_t>(j) - 2] - errj;
      if (drop < p.stopThreshold) {
        res.end = DeconvEnd::StopRule;
        break;
      }
    }
    const Single percent = E * 100 / E1;
    // Not reached by the pass that meets the stop rule: a run stopped in pass 7 has passes = 7 and
    // reported = 6.
    res.reported = j;
    if (cb.passReport) cb.passReport(j, percent);
    if (cb.yield) cb.yield();
    // Asked after the yield, so a cancel request that arrives during it takes effect in this pass.
    // The finished pass still counts as the result.
    if (cb.cancelled && cb.cancelled()) {
      res.end = DeconvEnd::Cancelled;
      break;
    }
  }
  for (const Scratch& s : scratch) res.librarySinCalls += s.sinCalls;

  // Back into the caller's data; for a pixel block the row padding becomes 0.
  ParallelFor(H, rowsPerTask, [&](int64_t y0, int64_t y1) {
    for (int64_t y = y0; y < y1; ++y) {
      T* dst = data + static_cast<size_t>(y) * stride;
      if (W > 0) std::memcpy(dst, cur + static_cast<size_t>(y) * Wp, static_cast<size_t>(W) * sizeof(T));
      // The float overload passes its width as the stride, so this clears nothing there.
      std::fill(dst + W, dst + stride, T{});
    }
  });
  return res;
}

// Blurs once into out, which holds W * H values without row padding. The input is read in place,
// and unlike in Run a failed allocation reaches the caller as an exception.
template <class T>
void DeconvEngine::Impl::Blur(const T* data, size_t stride, Long W, Long H, const GaussKernel& k, bool clip,
                              std::vector<Single>& out) {
  out.resize(static_cast<size_t>(std::max<Long>(W, 0)) * static_cast<size_t>(std::max<Long>(H, 0)));
  if (W <= 0 || H <= 0 || k.R < 0 || k.g.size() != static_cast<size_t>(2 * k.R + 1)) return;
  PassJob<T> job;
  Prepare(job, W, H, k, clip);
  job.cur = data;
  job.curStride = stride;
  job.bout = out.data();
  StageScope stages(nthreads, stamp);
  stages.Run(job, Stage::BlurOut, [](Long) {});
}

// Delivers the blurred rows through the sink instead of one large array. False means that the
// arguments were refused; rowDone is called in ascending row order, a chunk at a time.
template <class T>
bool DeconvEngine::Impl::BlurRows(const T* data, size_t stride, Long W, Long H, const GaussKernel& k, bool clip,
                                  const DeconvEngine::BlurSink& sink, const std::function<void(Long)>& rowDone) {
  if (W < 0 || H < 0 || k.R < 0 || k.g.size() != static_cast<size_t>(2 * k.R + 1)) return false;
  // An empty image counts as success, and with a width of 0 each of the H rows is still reported,
  // so a caller counting rows gets its full number.
  if (W == 0 || H == 0) {
    if (rowDone)
      for (Long y = 0; y < H; ++y) rowDone(y);
    return true;
  }
  PassJob<T> job;
  Prepare(job, W, H, k, clip);
  job.cur = data;
  job.curStride = stride;
  job.sink = &sink;
  // Declared after job, so it is destroyed first, while the job it works on still exists.
  StageScope stages(nthreads, stamp);
  stages.Run(job, Stage::BlurOut, [&](Long c) {
    if (!rowDone) return;
    const Long y1 = std::min(H, (c + 1) * job.C);
    for (Long y = c * job.C; y < y1; ++y) rowDone(y);
  });
  return true;
}

DeconvEngine::DeconvEngine(int threads) {
  if (threads <= 0) threads = WorkerCount();
  impl_ = std::make_unique<Impl>(threads);
}

// Defined here because the unique_ptr needs the complete Impl type to delete it.
DeconvEngine::~DeconvEngine() = default;

int DeconvEngine::ThreadCount() const { return impl_->nthreads; }

namespace {
// The signs are tested before the casts to size_t, where a negative value would turn huge. Every
// row, the last included, must have its full stride: height 4 and stride 12 need 48 bytes, and
// more are accepted.
bool BlockFits(const PixelBlock& block) {
  return block.width >= 0 && block.height >= 0 && block.stride >= block.width &&
         block.bytes.size() >= static_cast<size_t>(block.height) * static_cast<size_t>(block.stride);
}
}  // namespace

DeconvResult DeconvEngine::Run(PixelBlock& block, const DeconvParams& params, const DeconvCallbacks& cb) {
  if (!BlockFits(block)) {
    DeconvResult r;
    r.problem = "The pixel block is smaller than its width, height and stride say.";
    return r;
  }
  DeconvResult r = impl_->Run<uint8_t>(block.bytes.data(), static_cast<size_t>(block.stride), block.width,
                                       block.height, params, cb, impl_->bytesO, impl_->bytesA, impl_->bytesB);
  // A refused run leaves the whole block as it was, including the bytes behind the last row.
  if (r.end != DeconvEnd::Refused) {
    // Bytes after the last row are not pixels either.
    const size_t used = static_cast<size_t>(block.height) * static_cast<size_t>(block.stride);
    std::fill(block.bytes.begin() + static_cast<std::ptrdiff_t>(used), block.bytes.end(), uint8_t{0});
  }
  return r;
}

DeconvResult DeconvEngine::Run(Single* data, Long width, Long height, const DeconvParams& params,
                               const DeconvCallbacks& cb) {
  // A null pointer is accepted only when width or height is 0, since no element is then read.
  if (width < 0 || height < 0 || (data == nullptr && width > 0 && height > 0)) {
    DeconvResult r;
    r.problem = "The data are missing or their size is negative.";
    return r;
  }
  return impl_->Run<float>(data, static_cast<size_t>(width), width, height, params, cb, impl_->floatsO,
                           impl_->floatsA, impl_->floatsB);
}

// A block that fails the check gives an empty out, so values from an earlier call are not taken
// for a result.
void DeconvEngine::Blur(const PixelBlock& block, const GaussKernel& kernel, bool clip, std::vector<Single>& out) {
  if (!BlockFits(block)) {
    out.clear();
    return;
  }
  impl_->Blur<uint8_t>(block.bytes.data(), static_cast<size_t>(block.stride), block.width, block.height, kernel, clip,
                       out);
}

void DeconvEngine::Blur(const Single* data, Long width, Long height, const GaussKernel& kernel, bool clip,
                        std::vector<Single>& out) {
  if (width < 0 || height < 0 || (data == nullptr && width > 0 && height > 0)) {
    out.clear();
    return;
  }
  impl_->Blur<float>(data, static_cast<size_t>(width), width, height, kernel, clip, out);
}

bool DeconvEngine::Blur(const PixelBlock& block, const GaussKernel& kernel, bool clip, const BlurSink& sink,
                        const std::function<void(Long y)>& rowDone) {
  if (!BlockFits(block) || !sink) return false;
  return impl_->BlurRows<uint8_t>(block.bytes.data(), static_cast<size_t>(block.stride), block.width, block.height,
                                  kernel, clip, sink, rowDone);
}

bool DeconvEngine::Blur(const Single* data, Long width, Long height, const GaussKernel& kernel, bool clip,
                        const BlurSink& sink, const std::function<void(Long y)>& rowDone) {
  if (width < 0 || height < 0 || (data == nullptr && width > 0 && height > 0) || !sink) return false;
  return impl_->BlurRows<float>(data, static_cast<size_t>(width), width, height, kernel, clip, sink, rowDone);
}

// Builds an engine for this one call and frees its buffers on return; for repeated runs a kept
// DeconvEngine reuses them. The thread count in params is applied here, while an existing engine
// keeps the count it was made with.
DeconvResult Deconvolve(PixelBlock& block, const DeconvParams& params, const DeconvCallbacks& cb) {
  DeconvEngine engine(params.threads);
  return engine.Run(block, params, cb);
}

DeconvResult Deconvolve(Single* data, Long width, Long height, const DeconvParams& params, const DeconvCallbacks& cb) {
  DeconvEngine engine(params.threads);
  return engine.Run(data, width, height, params, cb);
}

}  // namespace vt
