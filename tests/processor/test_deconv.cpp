// The deconvolution engine against the plain literal evaluation of its rules
// (support/deconv_reference.h): bit for bit, on the pixels, the errors, the labels'
// values, the progress calls and the way a run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "processor/deconv_texts.h"
#include "processor/ops/deconv.h"
#include "support/deconv_reference.h"

using namespace vt;

namespace {

// A sky: a background, noise and a few Gaussian stars, clipped to 0..255.
// Padding bytes get `pad` (row padding and the bytes after the last row).
PixelBlock MakeSky(int W, int H, int stride, uint32_t seed, int background = 20, int tail = 0, uint8_t pad = 0) {
  PixelBlock b;
  b.width = W;
  b.height = H;
  b.stride = stride;
  // Every byte starts as `pad` and the loops below overwrite only the W x H pixels, so row padding
  // and tail keep it. A 29 x 21 block with stride 32 and tail 6 has 678 bytes, of which 609 are
  // pixels.
  b.bytes.assign(static_cast<size_t>(stride) * H + tail, pad);
  // The sky depends on the arguments alone. Several tests build the same sky twice instead of
  // keeping a copy, so a change in the number or order of the draws must stay the same for equal
  // arguments.
  std::mt19937 rng(seed);
  std::vector<std::array<double, 3>> stars;
  // Integer division plus 1 gives at least one star: 37 x 23 is 851 pixels, so 2 + 1 = 3 stars.
  // The max() calls keep the modulo from dividing by zero when a side is 0.
  for (int s = 0; s < 1 + W * H / 300; ++s)
    stars.push_back({double(rng() % std::max(W, 1)), double(rng() % std::max(H, 1)), 60.0 + rng() % 200});
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Noise of -4..4. The cast comes before the subtraction so that the arithmetic stays signed.
      double v = background + int(rng() % 9) - 4;
      for (auto& s : stars) {
        double dx = x - s[0], dy = y - s[1];
        // The star fades with squared distance: 3 pixels away the factor is exp(-9 / 4.5) = 0.135,
        // so a star of 100 still adds about 13.5.
        v += s[2] * std::exp(-(dx * dx + dy * dy) / 4.5);
      }
      // Clamp first, then cast: a star of 259 on a background of 20 exceeds 255, and converting an
      // out-of-range double to uint8_t is undefined.
      b.at(x, y) = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  return b;
}

// Float counterpart of MakeSky with tightly packed rows and no padding. W and H must be at least
// 1, because the star positions are drawn modulo both.
std::vector<float> MakeSky16(int W, int H, uint32_t seed, double peak = 30000) {
  std::vector<float> d(static_cast<size_t>(W) * H);
  std::mt19937 rng(seed);
  std::vector<std::array<double, 3>> stars;
  // Star heights run from 0.2 to 0.999 of `peak`, which is 6000 to 29970 for the default.
  for (int s = 0; s < 1 + W * H / 300; ++s)
    stars.push_back({double(rng() % W), double(rng() % H), peak * (0.2 + (rng() % 800) / 1000.0)});
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Background between 900.0 and 1100.0 in steps of 0.1, so the data have fractions that an
      // engine working in whole numbers would lose.
      double v = 900 + (rng() % 2001) / 10.0;
      for (auto& s : stars) {
        double dx = x - s[0], dy = y - s[1];
        v += s[2] * std::exp(-(dx * dx + dy * dy) / 6.0);
      }
      // Overlapping stars can add up to more than one star's peak, so the sum is capped at 32767,
      // the top of the 16-bit data range used here.
      d[static_cast<size_t>(y) * W + x] = static_cast<float>(std::min(v, 32767.0));
    }
  return d;
}

// Compares bytes, not values: 0.0 and -0.0 differ here although == calls them equal, and a NaN
// matches a NaN of the same bits. The empty() test keeps memcmp away from a data() pointer that
// may be null.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What the engine showed through its callbacks.
struct Recorder {
  std::vector<std::pair<int, int>> progress;
  std::vector<std::pair<int, float>> reports;
  std::vector<int> starts;
  int yields = 0;
  int cancelQueries = 0;
  int cancelAt = 0;  // answer true on this query (0 = never)

  // The lambdas hold `this`, so the Recorder must stay alive and in place until the run returns.
  // The vectors and counters have no lock and need the calls to arrive one at a time.
  DeconvCallbacks Callbacks() {
    DeconvCallbacks cb;
    cb.progress = [this](Long row, Long count) { progress.push_back({row, count}); };
    cb.yield = [this] { ++yields; };
    cb.passReport = [this](Integer pass, Single pct) { reports.push_back({pass, pct}); };
    cb.passStart = [this](Integer pass) { starts.push_back(pass); };
    // The counter goes up before the comparison, so queries count from 1 and cancelAt = 0 never
    // matches. The answer is true for that one query, not for later ones.
    cb.cancelled = [this] { return ++cancelQueries == cancelAt; };
    return cb;
  }
};

// Compares one engine run with its reference run. The ASSERT lines guard the indexing that follows
// them; a failing one leaves this helper, while the calling test carries on.
void ExpectSameTrace(const deconv_ref::Trace& ref, const DeconvResult& res, const Recorder& rec) {
  EXPECT_EQ(res.passes, ref.passes);
  ASSERT_EQ(res.err.size(), ref.err.size());
  for (size_t i = 0; i < ref.err.size(); ++i) EXPECT_TRUE(SameBits(res.err[i], ref.err[i])) << "err(" << i + 1 << ")";
  EXPECT_TRUE(SameBits(res.firstErrorSum, ref.E1));
  ASSERT_EQ(rec.reports.size(), ref.reports.size());
  for (size_t i = 0; i < ref.reports.size(); ++i) {
    EXPECT_EQ(rec.reports[i].first, ref.reports[i].first);
    EXPECT_TRUE(SameBits(rec.reports[i].second, ref.reports[i].second)) << "report " << i;
  }
  EXPECT_EQ(rec.progress, ref.progress);
  // The last reported pass, 0 if none was. It can be lower than `passes`, since a run ended by the
  // stop rule does not report its final pass.
  EXPECT_EQ(res.reported, ref.reports.empty() ? 0 : ref.reports.back().first);
  // When both reference flags are false these two checks only exclude StopRule and Cancelled.
  // Tests that expect PassLimit check it themselves.
  EXPECT_EQ(res.end == DeconvEnd::StopRule, ref.stopped);
  EXPECT_EQ(res.end == DeconvEnd::Cancelled, ref.cancelled);
  // One yield after every row and after every reported pass.
  EXPECT_EQ(rec.yields, static_cast<int>(ref.progress.size() + ref.reports.size()));
  // Starts are counted for every pass, including a last one that is never reported, and are
  // numbered from 1.
  ASSERT_EQ(static_cast<int>(rec.starts.size()), ref.passes);
  for (int j = 0; j < ref.passes; ++j) EXPECT_EQ(rec.starts[j], j + 1);
}

}  // namespace

TEST(DeconvKernel, MatchesTheRulesForEveryRadius) {
  // R is written out as a literal as well as compared with the reference, so a mistake made in
  // both places would still show.
  struct { float radius; int R; } cases[] = {{0.5f, 2}, {3.0f, 8}, {20.0f, 51}, {1.7f, 5}, {12.3f, 32}};
  for (auto c : cases) {
    GaussKernel k = MakeGaussKernel(c.radius);
    deconv_ref::Kernel r = deconv_ref::MakeKernel(c.radius);
    EXPECT_EQ(k.R, c.R) << c.radius;
    EXPECT_EQ(k.R, r.R);
    EXPECT_TRUE(SameBits(k.g, r.g)) << c.radius;
    EXPECT_TRUE(SameBits(k.e, r.e)) << c.radius;
    // A Gaussian: symmetric, largest in the middle.
    EXPECT_TRUE(SameBits(k.g.front(), k.g.back()));
    // Index R is the middle weight. The smallest R in the table is 2, so R + 1 exists in each
    // case.
    EXPECT_GT(k.g[k.R], k.g[k.R + 1]);
  }
}

TEST(DeconvBlur, BitIdenticalOnAwkwardShapes) {
  // The shapes include images smaller than the kernel, such as 5 x 4 with radius 20 where R is 51,
  // single rows and columns, and rows with and without padding.
  struct { int W, H, stride; float radius; bool clip; } cases[] = {
      {1, 1, 4, 3.0f, true},    {1, 9, 4, 3.0f, true},     {9, 1, 12, 3.0f, true},   {5, 4, 8, 20.0f, true},
      {33, 17, 36, 0.5f, true}, {101, 7, 104, 3.0f, false}, {64, 64, 64, 20.0f, true}, {257, 131, 260, 3.0f, true},
      {3, 70, 4, 20.0f, false}, {130, 3, 132, 0.5f, true},
  };
  // One engine serves all the cases, so a blur also has to cope with what a larger or smaller
  // image left behind in it.
  DeconvEngine engine(4);
  for (auto c : cases) {
    PixelBlock b = MakeSky(c.W, c.H, c.stride, 7 + c.W, 30, 0, 0xAB);
    GaussKernel k = MakeGaussKernel(c.radius);
    std::vector<float> got;
    engine.Blur(b, k, c.clip, got);
    std::vector<float> ref = deconv_ref::Blur8(b.bytes, c.W, c.H, c.stride, deconv_ref::MakeKernel(c.radius), c.clip);
    // The reference keeps the stride in its output while the engine packs its rows. For width 33
    // and stride 36, pixel (0, 1) is ref[36] but got[33], so the pixels are collected before the
    // comparison.
    std::vector<float> refPixels;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) refPixels.push_back(ref[static_cast<size_t>(y) * c.stride + x]);
    EXPECT_TRUE(SameBits(got, refPixels)) << c.W << "x" << c.H << " r=" << c.radius;
  }
}

TEST(DeconvBlur, FloatDataBitIdentical) {
  struct { int W, H; float radius; } cases[] = {{1, 1, 3.0f}, {7, 300, 20.0f}, {95, 61, 3.0f}, {40, 2, 0.5f}};
  DeconvEngine engine;
  for (auto c : cases) {
    std::vector<float> d = MakeSky16(c.W, c.H, 3 + c.H);
    std::vector<float> got;
    // Clipping is off here because the 16-bit reference blur has no such option.
    engine.Blur(d.data(), c.W, c.H, MakeGaussKernel(c.radius), false, got);
    EXPECT_TRUE(SameBits(got, deconv_ref::Blur16(d, c.W, c.H, deconv_ref::MakeKernel(c.radius))))
        << c.W << "x" << c.H << " r=" << c.radius;
  }
}

// The blur that hands its rows over: every pixel once, the values of the
// blur into a buffer, and the finished rows reported in order on the
// calling thread.
TEST(DeconvBlur, RowsHandedOverMatchTheBuffer) {
  struct { int W, H; float radius; bool clip; } cases[] = {
      {1, 1, 3.0f, true}, {130, 3, 0.5f, true}, {257, 131, 3.0f, true}, {95, 300, 20.0f, false}, {3, 70, 2.0f, true}};
  DeconvEngine engine(4);
  for (auto c : cases) {
    const PixelBlock b = MakeSky(c.W, c.H, RowStrideOf(c.W), 5 + c.H, 30, 0, 0x11);
    const std::vector<float> d = MakeSky16(c.W, c.H, 9 + c.W);
    const GaussKernel k = MakeGaussKernel(c.radius);
    // The byte and the float entry points are both checked, each against its own blur into a
    // buffer.
    for (bool bytes : {true, false}) {
      std::vector<float> want;
      if (bytes)
        engine.Blur(b, k, c.clip, want);
      else
        engine.Blur(d.data(), c.W, c.H, k, c.clip, want);
      // The blur of these non-negative images cannot give -1, so a pixel that is never handed over
      // stands out.
      std::vector<float> got(want.size(), -1.0f);
      // Counts deliveries per pixel. A plain flag would miss a pixel handed over twice with the
      // same value.
      std::vector<int> seen(want.size(), 0);
      std::vector<long> rows;
      const std::thread::id caller = std::this_thread::get_id();
      bool onCaller = true;
      // A call brings n neighbouring values of row y starting at column x, so a row may come in
      // several pieces. Each call writes only its own elements, which lets calls from different
      // threads run without a lock as long as their pixels do not overlap.
      DeconvEngine::BlurSink sink = [&](Long y, Long x, Long n, const Single* v) {
        for (Long i = 0; i < n; ++i) {
          got[static_cast<size_t>(y) * c.W + x + i] = v[i];
          ++seen[static_cast<size_t>(y) * c.W + x + i];
        }
      };
      // Reads `seen` without a lock, so all sink writes for row y must have finished before the
      // engine reports that row.
      auto done = [&](Long y) {
        rows.push_back(y);
        onCaller = onCaller && std::this_thread::get_id() == caller;
        // Every pixel of the row is there when it is reported.
        for (int x = 0; x < c.W; ++x) EXPECT_EQ(seen[static_cast<size_t>(y) * c.W + x], 1);
      };
      ASSERT_TRUE(bytes ? engine.Blur(b, k, c.clip, sink, done) : engine.Blur(d.data(), c.W, c.H, k, c.clip, sink, done));
      EXPECT_TRUE(SameBits(got, want)) << c.W << "x" << c.H << " r=" << c.radius;
      EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int s) { return s == 1; }));
      // The expected report order is 0 to H - 1, each row once. Rows finished out of order by the
      // workers must be held back until their turn.
      std::vector<long> order(static_cast<size_t>(c.H));
      for (int y = 0; y < c.H; ++y) order[static_cast<size_t>(y)] = y;
      EXPECT_EQ(rows, order);
      EXPECT_TRUE(onCaller);
    }
  }
  // A 4 x 4 block with stride 4 needs 16 bytes and has 3. The blur must return false instead of
  // reading past the end; the empty `done` is allowed in the call.
  PixelBlock bad;
  bad.width = 4;
  bad.height = 4;
  bad.stride = 4;
  bad.bytes.resize(3);
  EXPECT_FALSE(engine.Blur(bad, MakeGaussKernel(1.0f), true, [](Long, Long, Long, const Single*) {}, {}));
}

// The whole run, 8 bits: pixels, errors, reports, progress, end.
TEST(Deconvolve8, BitIdenticalRuns) {
  struct Case {
    int W, H, stride;
    float radius;
    DeconvRule mode;
    int background;
    int threads;
  } cases[] = {
      {37, 23, 40, 3.0f, DeconvRule::Standard, 20, 0},  {37, 23, 40, 3.0f, DeconvRule::DeepSky, 20, 0},
      {61, 45, 64, 0.5f, DeconvRule::Standard, 5, 3},   {61, 45, 64, 0.5f, DeconvRule::DeepSky, 5, 1},
      {45, 38, 48, 20.0f, DeconvRule::Standard, 40, 0}, {45, 38, 48, 20.0f, DeconvRule::DeepSky, 40, 2},
      {3, 5, 4, 20.0f, DeconvRule::Standard, 90, 0},    {1, 1, 4, 3.0f, DeconvRule::Standard, 100, 0},
      {1, 40, 4, 3.0f, DeconvRule::DeepSky, 10, 0},     {77, 1, 80, 3.0f, DeconvRule::Standard, 10, 0},
      {203, 151, 204, 3.0f, DeconvRule::Standard, 25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " r=" + std::to_string(c.radius) +
                 (c.mode == DeconvRule::Standard ? " Standard" : " Deep-Sky"));
    // The padding keeps its default of 0. The reference follows the rules literally and counts
    // padding bytes in its error sum, so other values would make the two disagree.
    PixelBlock b = MakeSky(c.W, c.H, c.stride, 11 * c.W + c.H, c.background);
    // Both runs work in place, so the reference needs its copy before the engine changes the
    // block.
    std::vector<uint8_t> ref = b.bytes;
    deconv_ref::Trace t = deconv_ref::Deconvolve8(ref, c.W, c.H, c.stride, c.radius, static_cast<int>(c.mode));
    Recorder rec;
    DeconvParams p = DeconvParams::EightBit(c.radius, c.mode);
    p.threads = c.threads;
    DeconvResult res = Deconvolve(b, p, rec.Callbacks());
    EXPECT_EQ(b.bytes, ref);
    ExpectSameTrace(t, res, rec);
    // The stop rule compares the errors of two successive passes, so it cannot fire in pass 1.
    EXPECT_GE(res.passes, 2);
  }
}

// Black and flat images: the first error sum is 0 (taken as 1), the label
// reads 0.00 % after pass 1 and the run ends after pass 2.
TEST(Deconvolve8, BlackAndFlatImages) {
  for (int level : {0, 255, 128}) {
    for (DeconvRule mode : {DeconvRule::Standard, DeconvRule::DeepSky}) {
      PixelBlock b;
      b.width = 13;
      b.height = 9;
      b.stride = 16;
      b.bytes.assign(16 * 9, 0);
      // Only 13 of the 16 columns are set, which leaves the padding at 0 for all three levels.
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) b.at(x, y) = static_cast<uint8_t>(level);
      std::vector<uint8_t> ref = b.bytes;
      deconv_ref::Trace t = deconv_ref::Deconvolve8(ref, 13, 9, 16, 3.0f, static_cast<int>(mode));
      Recorder rec;
      DeconvResult res = Deconvolve(b, DeconvParams::EightBit(3.0f, mode), rec.Callbacks());
      EXPECT_EQ(b.bytes, ref) << level;
      ExpectSameTrace(t, res, rec);
      if (level == 0) {
        // Black pixels stay black, so both passes have error 0. The drop of 0 - 0 = 0 is below
        // 0.02 and ends the run in pass 2.
        EXPECT_EQ(res.passes, 2);
        EXPECT_EQ(res.end, DeconvEnd::StopRule);
        EXPECT_EQ(res.firstErrorSum, 1.0f);
        ASSERT_EQ(rec.reports.size(), 1u);
        EXPECT_EQ(DeconvErrorText(rec.reports[0].second), "0.00 %");
        EXPECT_EQ(res.librarySinCalls, 0);  // sin(0) needs no library call
      }
    }
  }
}

// Padding bytes that are not zero must not change anything: the engine
// reads and updates only the W x H pixels, and the padding of its result is
// zero. So a block with garbage padding gives exactly what the plain rules
// give for the same pixels with zero padding.
TEST(Deconvolve8, PaddingDoesNotBiasTheErrorSum) {
  for (DeconvRule mode : {DeconvRule::Standard, DeconvRule::DeepSky}) {
    PixelBlock dirty = MakeSky(29, 21, 32, 99, 15, /*tail=*/6, /*pad=*/0xEE);
    PixelBlock clean = dirty;
    for (size_t l = 0; l < clean.bytes.size(); ++l) {
      // Turns a byte index back into column and row. Byte 674 gives x = 2, y = 21: its column is
      // inside the image, but the row test recognises it as one of the tail bytes.
      size_t x = l % 32, y = l / 32;
      if (x >= 29 || y >= 21) clean.bytes[l] = 0;
    }
    std::vector<uint8_t> ref = clean.bytes;
    deconv_ref::Trace t = deconv_ref::Deconvolve8(ref, 29, 21, 32, 3.0f, static_cast<int>(mode));
    Recorder rec;
    DeconvResult res = Deconvolve(dirty, DeconvParams::EightBit(3.0f, mode), rec.Callbacks());
    // Compares the whole block, so the engine must also have cleared the row padding and the six
    // tail bytes.
    EXPECT_EQ(dirty.bytes, ref);
    ExpectSameTrace(t, res, rec);
    // The literal rules on the dirty block would have counted the padding.
    std::vector<uint8_t> literal = MakeSky(29, 21, 32, 99, 15, 6, 0xEE).bytes;
    // Two passes are enough, since only the error sum of the first pass is compared.
    deconv_ref::Trace biased = deconv_ref::Deconvolve8(literal, 29, 21, 32, 3.0f, static_cast<int>(mode), {}, 2);
    EXPECT_NE(biased.E1, t.E1);
  }
}

TEST(Deconvolve8, CancelAfterPassK) {
  for (int k : {1, 3}) {
    PixelBlock b = MakeSky(50, 40, 52, 5, 20);
    int queries = 0;
    std::vector<uint8_t> ref = b.bytes;
    // The mode is given to the reference as a number: -1 goes with Standard and 0 with DeepSky
    // throughout these tests. The lambda answers true on query k, just as cancelAt does for the
    // engine.
    deconv_ref::Trace t =
        deconv_ref::Deconvolve8(ref, 50, 40, 52, 3.0f, -1, [&] { return ++queries == k; });
    // Makes sure that the stop rule did not end the run before pass k; otherwise the cancel would
    // not be tested.
    ASSERT_TRUE(t.cancelled);
    Recorder rec;
    rec.cancelAt = k;
    DeconvResult res = Deconvolve(b, DeconvParams::EightBit(3.0f, DeconvRule::Standard), rec.Callbacks());
    EXPECT_EQ(res.end, DeconvEnd::Cancelled);
    // The query comes after the report of a pass, so a cancelled run has passes and reported both
    // equal to k. A run ended by the stop rule has reported one less.
    EXPECT_EQ(res.passes, k);
    EXPECT_EQ(res.reported, k);
    EXPECT_EQ(rec.cancelQueries, k);
    EXPECT_EQ(b.bytes, ref);
    ExpectSameTrace(t, res, rec);
  }
}

// A run that stops at pass j by the 0.02 rule shows j - 1 while its block
// holds the result of pass j; no cancel query is made for pass j.
TEST(Deconvolve8, StopRuleKeepsTheLastUpdate) {
  PixelBlock b = MakeSky(40, 30, 40, 17, 30);
  std::vector<uint8_t> ref = b.bytes;
  deconv_ref::Trace t = deconv_ref::Deconvolve8(ref, 40, 30, 40, 3.0f, -1);
  ASSERT_TRUE(t.stopped);
  Recorder rec;
  DeconvResult res = Deconvolve(b, DeconvParams::EightBit(3.0f, DeconvRule::Standard), rec.Callbacks());
  EXPECT_EQ(res.end, DeconvEnd::StopRule);
  EXPECT_EQ(res.reported, res.passes - 1);
  EXPECT_EQ(rec.cancelQueries, res.passes - 1);
  // Passes count from 1 and err from 0, so the error of pass j is err[j - 1].
  const size_t j = static_cast<size_t>(res.passes);
  EXPECT_LT(res.err[j - 2] - res.err[j - 1], 0.02f);
  // All earlier drops must have been large enough to go on. With j = 5, i runs over 1, 2 and 3,
  // and the drop from err[3] to err[4] is the one that stopped the run.
  for (size_t i = 1; i + 1 < j; ++i) EXPECT_GE(res.err[i - 1] - res.err[i], 0.02f);
  EXPECT_EQ(b.bytes, ref);
  // One pass fewer gives a different block: the last update was kept.
  PixelBlock shorter = MakeSky(40, 30, 40, 17, 30);
  DeconvParams p = DeconvParams::EightBit(3.0f, DeconvRule::Standard);
  p.maxPasses = static_cast<Integer>(res.passes - 1);
  Deconvolve(shorter, p);
  EXPECT_NE(shorter.bytes, b.bytes);
}

// With the stop rule out of reach a run goes to its pass limit: 75 passes
// at 8 bits, 100 at 16, still bit for bit.
TEST(DeconvolveLong, RunsToThePassLimit) {
  for (DeconvRule mode : {DeconvRule::Standard, DeconvRule::DeepSky}) {
    PixelBlock b = MakeSky(35, 26, 36, 44, 20);
    std::vector<uint8_t> ref = b.bytes;
    deconv_ref::Trace t = deconv_ref::Deconvolve8(ref, 35, 26, 36, 3.0f, static_cast<int>(mode), {}, 75, -1e30f);
    Recorder rec;
    DeconvParams p = DeconvParams::EightBit(3.0f, mode);
    // The rule stops when the drop in error is below the threshold, which no realistic drop is at
    // -1e30. maxPasses is left alone, so the limit of 75 comes from EightBit() itself.
    p.stopThreshold = -1e30f;
    DeconvResult res = Deconvolve(b, p, rec.Callbacks());
    EXPECT_EQ(res.end, DeconvEnd::PassLimit);
    EXPECT_EQ(res.passes, 75);
    EXPECT_EQ(b.bytes, ref);
    ExpectSameTrace(t, res, rec);

    std::vector<float> d = MakeSky16(19, 23, 45);
    std::vector<float> ref16 = d;
    deconv_ref::Trace t16 = deconv_ref::Deconv16(ref16, 19, 23, 3.0f, static_cast<int>(mode), 100, -1e30f);
    Recorder rec16;
    DeconvParams p16 = DeconvParams::SixteenBit(3.0f, mode);
    p16.stopThreshold = -1e30f;
    DeconvResult res16 = Deconvolve(d.data(), 19, 23, p16, rec16.Callbacks());
    EXPECT_EQ(res16.end, DeconvEnd::PassLimit);
    EXPECT_EQ(res16.passes, 100);
    EXPECT_TRUE(SameBits(d, ref16));
    ExpectSameTrace(t16, res16, rec16);
  }
}

TEST(Deconvolve8, ProgressAfterEveryRow) {
  // Rows count from 0, so the last one gives (H - 1) / H: 149 / 150 is 99.33 and shows 99, while
  // 299 / 300 is 99.67 and shows 100. The label need not reach 100.
  struct { int H; int last; } cases[] = {{150, 99}, {300, 100}};
  for (auto c : cases) {
    PixelBlock b = MakeSky(8, c.H, 8, 3, 20);
    Recorder rec;
    DeconvParams p = DeconvParams::EightBit(3.0f, DeconvRule::DeepSky);
    p.maxPasses = 2;
    DeconvResult res = Deconvolve(b, p, rec.Callbacks());
    ASSERT_EQ(rec.progress.size(), static_cast<size_t>(c.H) * res.passes);
    for (size_t i = 0; i < rec.progress.size(); ++i) {
      // The row number starts again at 0 in each pass; there is no running total over the passes.
      EXPECT_EQ(rec.progress[i].first, static_cast<int>(i % c.H));
      EXPECT_EQ(rec.progress[i].second, c.H);
    }
    EXPECT_EQ(DeconvProgressPercent(rec.progress[c.H - 1].first, c.H), c.last);
    EXPECT_EQ(DeconvProgressPercent(rec.progress[c.H].first, c.H), 0);  // first row of pass 2
  }
  // Halves go to the even neighbour, which is why 12.5 goes down and 37.5 goes up.
  EXPECT_EQ(DeconvProgressPercent(1, 8), 12);  // 12.5 -> 12
  EXPECT_EQ(DeconvProgressPercent(3, 8), 38);  // 37.5 -> 38
  EXPECT_EQ(DeconvProgressPercent(0, 1), 0);
}

TEST(Deconvolve8, SameResultOnAnyNumberOfThreadsAndOnReuse) {
  PixelBlock src = MakeSky(301, 97, 304, 23, 20);
  PixelBlock first = src;
  DeconvEngine one(1);
  // The result on one thread is the yardstick for all the other thread counts.
  DeconvResult r1 = one.Run(first, DeconvParams::EightBit(3.0f, DeconvRule::Standard));
  for (int threads : {2, 5, 0}) {
    DeconvEngine engine(threads);
    for (int round = 0; round < 2; ++round) {  // the second run reuses the buffers
      PixelBlock b = src;
      DeconvResult r = engine.Run(b, DeconvParams::EightBit(3.0f, DeconvRule::Standard));
      EXPECT_EQ(b.bytes, first.bytes) << threads;
      EXPECT_EQ(r.err, r1.err);
      // A different size in between must not disturb the next run.
      PixelBlock other = MakeSky(17, 200, 20, 1);
      // Runs at the end of each round, so the second round finds buffers last used for another
      // width, height, radius and rule.
      engine.Run(other, DeconvParams::EightBit(20.0f, DeconvRule::DeepSky));
    }
  }
}

TEST(Deconvolve8, RefusesBadInputWithoutTouchingIt) {
  PixelBlock b = MakeSky(10, 10, 12, 1);
  const std::vector<uint8_t> before = b.bytes;
  // The valid range is 0.5 to 20. NAN makes every ordered comparison false, so a test that only
  // looks for values below or above the limits would let it through. A negative radius is refused
  // here, although CheckDeconvRadius turns "-3" into 3.
  for (float radius : {0.0f, 0.49f, 20.5f, NAN, -3.0f}) {
    DeconvResult r = Deconvolve(b, DeconvParams::EightBit(radius, DeconvRule::Standard));
    EXPECT_EQ(r.end, DeconvEnd::Refused) << radius;
    EXPECT_FALSE(r.problem.empty());
  }
  PixelBlock narrow = b;
  narrow.stride = 8;  // below the width
  EXPECT_EQ(Deconvolve(narrow, DeconvParams::EightBit(3, DeconvRule::Standard)).end, DeconvEnd::Refused);
  PixelBlock shortBlock = b;
  // 100 bytes would do for 10 x 10 pixels without padding, but stride 12 needs 120. A size check
  // based on the width would miss this.
  shortBlock.bytes.resize(100);
  EXPECT_EQ(Deconvolve(shortBlock, DeconvParams::EightBit(3, DeconvRule::Standard)).end, DeconvEnd::Refused);
  EXPECT_EQ(b.bytes, before);
}

TEST(Deconvolve8, EmptyImages) {
  for (auto [W, H] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    PixelBlock b;
    b.width = W;
    b.height = H;
    b.stride = RowStrideOf(W);
    // The value 7 makes any padding byte visible if the engine fails to clear it.
    b.bytes.assign(static_cast<size_t>(b.stride) * H, 7);
    std::vector<uint8_t> ref(b.bytes.size(), 0);  // padding cleared
    deconv_ref::Trace t = deconv_ref::Deconvolve8(ref, W, H, b.stride, 3.0f, -1);
    Recorder rec;
    DeconvResult res = Deconvolve(b, DeconvParams::EightBit(3.0f, DeconvRule::Standard), rec.Callbacks());
    EXPECT_EQ(b.bytes, ref);
    ExpectSameTrace(t, res, rec);
    // Without pixels the error cannot change between passes, so the stop rule ends the run in pass
    // 2 as for a black image.
    EXPECT_EQ(res.passes, 2);
  }
}

// A callback that throws leaves the engine usable (no worker is left on
// freed buffers, none hangs).
TEST(Deconvolve8, CallbackExceptionLeavesTheEngineUsable) {
  DeconvEngine engine(4);
  PixelBlock b = MakeSky(64, 300, 64, 2);
  DeconvCallbacks cb;
  cb.progress = [](Long row, Long) {
    // Row 40 of 300 lies early in pass 1, so the exception leaves the run while most rows are
    // still to be done.
    if (row == 40) throw std::runtime_error("stop");
  };
  EXPECT_THROW(engine.Run(b, DeconvParams::EightBit(3.0f, DeconvRule::Standard), cb), std::runtime_error);
  PixelBlock again = MakeSky(64, 300, 64, 2);
  std::vector<uint8_t> ref = again.bytes;
  deconv_ref::Deconvolve8(ref, 64, 300, 64, 3.0f, -1);
  // Uses the engine that threw, not a new one; this is the point of the test.
  engine.Run(again, DeconvParams::EightBit(3.0f, DeconvRule::Standard));
  EXPECT_EQ(again.bytes, ref);
}

// --- 16 bits -------------------------------------------------------------

TEST(Deconvolve16, BitIdenticalRuns) {
  // The last two cases have the same data, since the seed comes from W and H, and differ only in
  // the thread setting. Both must match the same reference.
  struct { int W, H; float radius; DeconvRule mode; int threads; } cases[] = {
      {41, 29, 3.0f, DeconvRule::Standard, 0},   {41, 29, 3.0f, DeconvRule::DeepSky, 0},
      {23, 31, 0.5f, DeconvRule::Standard, 1},   {23, 31, 0.5f, DeconvRule::DeepSky, 3},
      {30, 27, 20.0f, DeconvRule::Standard, 2},  {2, 3, 20.0f, DeconvRule::DeepSky, 0},
      {150, 120, 3.0f, DeconvRule::Standard, 0}, {150, 120, 3.0f, DeconvRule::Standard, 1},
  };
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " r=" + std::to_string(c.radius));
    std::vector<float> d = MakeSky16(c.W, c.H, 5 * c.W + c.H);
    std::vector<float> ref = d;
    deconv_ref::Trace t = deconv_ref::Deconv16(ref, c.W, c.H, c.radius, static_cast<int>(c.mode));
    Recorder rec;
    DeconvParams p = DeconvParams::SixteenBit(c.radius, c.mode);
    p.threads = c.threads;
    DeconvResult res = Deconvolve(d.data(), c.W, c.H, p, rec.Callbacks());
    EXPECT_TRUE(SameBits(d, ref));
    ExpectSameTrace(t, res, rec);
  }
}

// Data that are all 0: two passes, the data stay 0, 0 .000 % after pass 1;
// the weight is 0, not 0/0.
TEST(Deconvolve16, AllZeroDataGiveWeightZero) {
  std::vector<float> d(17 * 11, 0.0f);
  Recorder rec;
  DeconvResult res = Deconvolve(d.data(), 17, 11, DeconvParams::SixteenBit(3.0f, DeconvRule::Standard), rec.Callbacks());
  EXPECT_EQ(res.passes, 2);
  EXPECT_EQ(res.end, DeconvEnd::StopRule);
  // The bit comparison also rejects -0.0 and the NaN that 0/0 would bring in.
  for (float v : d) EXPECT_TRUE(SameBits(v, 0.0f));
  ASSERT_EQ(rec.reports.size(), 1u);
  EXPECT_EQ(Deconv16ErrorText(rec.reports[0].second), "0 .000 %");
}

TEST(Deconvolve16, BrightPeakIsLimitedTo32767) {
  // A flat field with its centre pixel (10, 10) already at the limit, so any further sharpening of
  // the peak has to be cut off.
  std::vector<float> d(21 * 21, 100.0f);
  d[10 * 21 + 10] = 32767.0f;
  std::vector<float> ref = d;
  deconv_ref::Deconv16(ref, 21, 21, 3.0f, 0, 5);
  DeconvParams p = DeconvParams::SixteenBit(3.0f, DeconvRule::DeepSky);
  p.maxPasses = 5;
  Deconvolve(d.data(), 21, 21, p);
  EXPECT_TRUE(SameBits(d, ref));
  EXPECT_EQ(d[10 * 21 + 10], 32767.0f);
}

TEST(Deconvolve16, StopsAtTheSmallerThresholdOrAfter100Passes) {
  std::vector<float> d = MakeSky16(60, 50, 8);
  std::vector<float> ref = d;
  deconv_ref::Trace t = deconv_ref::Deconv16(ref, 60, 50, 3.0f, -1);
  DeconvResult res = Deconvolve(d.data(), 60, 50, DeconvParams::SixteenBit(3.0f, DeconvRule::Standard));
  EXPECT_TRUE(SameBits(d, ref));
  EXPECT_EQ(res.passes, t.passes);
  EXPECT_LE(res.passes, 100);
  // Either end is accepted, since this depends on the data. What counts is that the end fits the
  // errors: below 0.0015 for the stop rule, or exactly 100 passes.
  if (res.end == DeconvEnd::StopRule) {
    const size_t j = static_cast<size_t>(res.passes);
    EXPECT_LT(res.err[j - 2] - res.err[j - 1], 0.0015f);
    EXPECT_GE(res.err[j - 3] - res.err[j - 2], 0.0015f);
  } else {
    EXPECT_EQ(res.passes, 100);
  }
}

// --- the fast weight -------------------------------------------------------

// The bracket argument needs the polynomial within SinBracket() of the
// library's sin on all arguments it is used for; checked here with a wide
// margin, densely and at every blurred value an 8-bit block can give on a
// 1/1024 grid.
TEST(DeconvWeight, PolynomialStaysWellInsideTheBracket) {
  const double limit = deconv_detail::SinPolynomialLimit();
  const double bracket = deconv_detail::SinBracket();
  double worst = 0;
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(0.0, limit);
  // Random arguments of both signs.
  for (int i = 0; i < 200000; ++i) {
    double t = u(rng);
    worst = std::max(worst, std::fabs(deconv_detail::SinPolynomial(t) - std::sin(t)));
    worst = std::max(worst, std::fabs(deconv_detail::SinPolynomial(-t) - std::sin(-t)));
  }
  for (int i = 0; i <= 255 * 1024; ++i) {
    // The value passes through float because blurred pixels are Singles, and is then scaled so
    // that 255 becomes 1.57. The grid has 255 * 1024 + 1 = 261121 points.
    double t = static_cast<double>(static_cast<float>(i / 1024.0)) * 1.57 / 255;
    worst = std::max(worst, std::fabs(deconv_detail::SinPolynomial(t) - std::sin(t)));
  }
  // The random distribution excludes its upper end, so the limit is tested separately.
  worst = std::max(worst, std::fabs(deconv_detail::SinPolynomial(limit) - std::sin(limit)));
  EXPECT_LT(worst, bracket / 16) << worst;
}

// With a bracket far wider than needed, most pixels go through the exact
// fallback and the accept test is pushed to its edges; the results must
// not change a bit (8 and 16 bits, Standard rule).
TEST(DeconvWeight, WideBracketChangesNothing) {
  // The bracket is shared state that outlives the test. The setter returns the old value, and the
  // destructor puts it back however the test is left, so later tests run with the normal bracket.
  struct Restore {
    double old;
    ~Restore() { deconv_detail::SetSinBracketForTests(old); }
  } restore{deconv_detail::SetSinBracketForTests(1e-3)};
  {
    PixelBlock b = MakeSky(83, 61, 84, 31, 20);
    std::vector<uint8_t> ref = b.bytes;
    deconv_ref::Trace t = deconv_ref::Deconvolve8(ref, 83, 61, 84, 3.0f, -1);
    Recorder rec;
    DeconvResult res = Deconvolve(b, DeconvParams::EightBit(3.0f, DeconvRule::Standard), rec.Callbacks());
    EXPECT_EQ(b.bytes, ref);
    ExpectSameTrace(t, res, rec);
    // Shows that the fallback was really taken; without it the equal results would prove nothing
    // about it.
    EXPECT_GT(res.librarySinCalls, 0);
  }
  {
    std::vector<float> d = MakeSky16(71, 53, 4);
    std::vector<float> ref = d;
    deconv_ref::Trace t = deconv_ref::Deconv16(ref, 71, 53, 3.0f, -1);
    Recorder rec;
    DeconvResult res = Deconvolve(d.data(), 71, 53, DeconvParams::SixteenBit(3.0f, DeconvRule::Standard), rec.Callbacks());
    EXPECT_TRUE(SameBits(d, ref));
    ExpectSameTrace(t, res, rec);
    // Nearly every pixel: a float result moves with any change of weight.
    EXPECT_GT(res.librarySinCalls, int64_t{71 * 53} * res.passes / 2);
  }
}
