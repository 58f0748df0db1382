// What the image filters share: the callbacks through which a filter shows
// its progress, yields to the event loop and asks whether to stop, the
// outcome a filter returns, and the fixed kernels of the sharpen and grain
// filters (the 16-bit save repeats them on full-depth data).
//
// Every filter is bit-identical to a plain single-threaded evaluation of its
// rules; threads only take different rows and SIMD only puts neighbouring
// pixels side by side.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "pixels/numbers.h"

namespace vt {

// All callbacks run on the thread that called the filter, never on a
// worker; the workers go on with later rows while a callback runs.
struct FilterCallbacks {
  // After each row that advances the bar, rows in order: k and D of the
  // filter (FilterProgressValue turns them into the bar's value).
  std::function<void(Long k, Long d)> progress;
  // After every progress call (the median asks `cancelled` in between).
  std::function<void()> yield;
  // Asked by the median after each row's progress; true stops it at a row
  // boundary. The other filters never ask.
  std::function<bool()> cancelled;
};

// The progress bar's value for a finished row: 100 x k / D in double, D held
// in single precision and taken as 1 when it is 0, rounded half to even.
Integer FilterProgressValue(Long k, Long d);

enum class FilterOutcome {
  Done,       // the result block holds the filtered image
  Cancelled,  // the median stopped on request; the result is partial
  Refused,    // bad input or no memory: the result block was not touched
};

struct FilterResult {
  FilterOutcome outcome = FilterOutcome::Refused;
  std::string problem;  // why it was refused
  bool noMemory = false;  // refused for lack of memory
  bool ok() const { return outcome == FilterOutcome::Done; }
};

// The sharpen kernel of a radius: (2e + 1) x (2e + 1) weights, row offset dy
// first, and its divisor.
struct SharpKernel {
  Long half = 0;         // KernelHalf e: 1, 1, 2 for radius 1, 2, 3
  Single div = 0;        // KernelDiv: 3, 3, 6
  std::array<std::array<Long, 5>, 5> w{};  // w[dy + e][dx + e]
  Long at(Long dy, Long dx) const { return w[static_cast<size_t>(dy + half)][static_cast<size_t>(dx + half)]; }
};
// The kernel of radius 1, 2 or 3; any other radius keeps `previous`, as the
// window's kernel stays what it was.
SharpKernel SharpKernelFor(Integer radius, const SharpKernel& previous = {});

// The grain filter's coefficients at offsets -2..2 and its divisor.
inline constexpr std::array<Long, 5> kSGCoef = {-3, 12, 17, 12, -3};
inline constexpr Single kSGKernelDiv = 35.0f;
inline constexpr Long kSGKernelHalf = 2;

// The half-width of the Gaussian blur of a radius (3, 6, 8 for 1, 2, 3).
Long GaussHalfWidth(Integer radius);

}  // namespace vt
