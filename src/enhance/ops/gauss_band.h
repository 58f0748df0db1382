// The two passes of the 8-bit Gaussian blur, streamed through a band of rows
// small enough for the cache. Each thread runs the row pass of the rows it
// needs into a ring of 2h + 2 rows and the column pass straight out of that
// ring, one strip of columns at a time, so no plane of Singles is written
// and read back; the result goes to the bytes at once.
//
// With seven taps of even weights (the Gaussian of radius 1) the column pass
// goes in push form, seven result rows at a time: each new ring row is
// multiplied by the four distinct weights once and each product added to
// the two sums that take it, the six unfinished sums carried in memory from
// one group of rows to the next (and from one call to the next when the
// rows follow on). The sums take the same products in the same order.
//
// The kernels come as clones for 16, 8 and 4 lanes (AVX-512, AVX2 and the
// plain instruction set), chosen once from what the processor has. Every
// clone takes each pixel's products and sums in the same order and in single
// precision (no fused multiply-add), so the bytes depend neither on the
// clone nor on the strips nor on the threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pixels/numbers.h"

namespace vt::gauss_detail {

// A strip's columns are a multiple of this (every clone's block divides it),
// and its ring of 2h + 2 rows stays within the budget, so that it is read
// back from the nearest caches. (Strips as wide as the image, the ring in
// the second-level cache, measured slower.)
constexpr Long kStripUnit = 128;
constexpr Long kRingBudget = 24 * 1024;  // bytes

// The lanes of the kernels in use: 16, 8 or 4.
int ActiveLanes();
// A name for the kernels in use: "avx512", "avx2", "plain", or "avx2x16"
// (the 16-lane code built for AVX2, only when a test asks for it).
const char* ActiveKernels();
// Whether the processor can run the kernels of 16, 8 or 4 lanes.
bool HasLanes(int lanes);

// For tests: the kernels of `lanes` lanes (4, 8 or 16) from now on, 0 the
// processor's own choice again. 16 lanes on a processor without AVX-512 run
// the same 16-lane code built for AVX2, so its blocks and strips are checked
// there too. False, and nothing changed, when the processor cannot run them.
bool ForceLanes(int lanes);

// The weights as the passes take them: non-negative, e the square of their
// sum (so the results lie in 0..255 and a little, never below 0).
struct Taps {
  Long h = 0;                // half-width: 2h + 1 taps
  const float* g = nullptr;  // g[i] is the weight of offset i - h
  float e = 0;               // the divisor of the column pass
};

// What a band reads and writes: the W x H block px with S bytes a row, and
// the result rows of the same stride (only the pixels x < W are written).
struct Frame {
  const uint8_t* px = nullptr;
  uint8_t* out = nullptr;
  Long W = 0, H = 0, S = 0;
};

// The work space of one thread. The row pass Q(y, x) = sum of P(y, x + m) x
// w(m), m = -h..h in order, with the edge pixels continued outwards; the
// column pass (sum of Q(y + m, x) x w(m), m = -h..h in order, rows beyond the
// image taking the edge rows) / e, limited to 0..255 and rounded half to
// even.
class Band {
 public:
  // Sized for the frame's width; throws std::bad_alloc. The memory is not
  // touched here, so it is first touched by the thread that runs the band.
  Band(const Frame& frame, const Taps& taps);

  // Result rows [y0, y1). When they follow on from the rows of the previous
  // call, the row-pass rows still in the ring are used again.
  void Run(Long y0, Long y1);

 private:
  void Widen(Long strip, Long y, int which);
  void RowPass(Long strip, Long slot, int which);
  void ColPass(Long strip, Long y, Long slot, bool two);
  const float* RingRow(Long strip, Long r) const;
  void Prime(Long strip, Long y);
  void Push7(Long strip, Long y);

  Frame f_;
  Taps t_;
  const void* kernels_ = nullptr;  // the clone chosen when the band was made
  Long strip_ = 0, stride_ = 0;  // columns of a strip; floats from one ring row to the next
  Long strips_ = 0, ringRows_ = 0, block_ = 0;
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<void, Free> memory_;  // the one allocation below
  float* ring_ = nullptr;  // [strip][ring row][stride_]
  float* ext_[2] = {};     // strips of two source rows with h values either side,
  float* extB_[2] = {};    // and the same 32 bytes off the cache lines
  float* carry_ = nullptr;  // the push form's six sums a strip carries from one call to the next
  int32_t* bits_ = nullptr;  // two (push form: seven) strips of the column pass before they become bytes
  bool push_ = false;  // seven taps with even weights: the column pass in push form
  Long carryY_ = -1;  // the strips' carried sums are those of result rows carryY_ on (-1: none)
  float* gs_ = nullptr;  // each weight 16 times over, a ready vector for every clone
  const float** rows_ = nullptr;  // the ring rows of a column pass
  // The ring holds the row-pass rows [max(from_, next_ - ringRows_), next_).
  Long from_ = 0, next_ = -1;
};

}  // namespace vt::gauss_detail
