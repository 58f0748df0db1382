/*
 * Carries an 8-bit filter from input to result, and supplies the sharpen weights, blur width and
 * progress value. Prepare must succeed first, because Output::Open sizes the destination from the
 * Input it fills. The kernels then write through data(), with CopyRows and CopyTail for bytes that
 * stay unfiltered, and Close comes last to hand over bytes and geometry.
 */
#include "enhance/ops/filter_common.h"

#include <cmath>
#include <stdexcept>

#include "enhance/ops/filter_rows.h"

namespace vt {

// Ties go to the even value: k = 1 of d = 8 is 12.5 and gives 12.
Integer FilterProgressValue(Long k, Long d) {
  Single D = static_cast<Single>(d);
  if (D == 0) D = 1;
  return static_cast<Integer>(RoundHalfEven(100.0 * static_cast<double>(k) / static_cast<double>(D)));
}

// In each kernel the weights add up to the divisor, so a flat area keeps its level: 7 - 4 = 3, 11
// - 8 = 3, 30 - 24 = 6.
SharpKernel SharpKernelFor(Integer radius, const SharpKernel& previous) {
  SharpKernel k;
  switch (radius) {
    case 1:
      k.half = 1;
      k.div = 3;
      k.w[0] = {-1, 0, -1};
      k.w[1] = {0, 7, 0};
      k.w[2] = {-1, 0, -1};
      return k;
    case 2:
      k.half = 1;
      k.div = 3;
      k.w[0] = {-1, -1, -1};
      k.w[1] = {-1, 11, -1};
      k.w[2] = {-1, -1, -1};
      return k;
    case 3:
      k.half = 2;
      k.div = 6;
      for (auto& row : k.w) row = {-1, -1, -1, -1, -1};
      k.w[2][2] = 30;
      return k;
    default:
      return previous;
  }
}

Long GaussHalfWidth(Integer radius) {
  // Radius 3 gives sigma 2.548; three sigmas are 7.64, floored to 7, plus 1 makes 8.
  const Single sigma = static_cast<Single>(radius * 0.8493218);
  return static_cast<Long>(std::floor(3.0 * sigma)) + 1;
}

namespace filter_detail {

FilterResult NoMemory() {
  FilterResult r;
  r.outcome = FilterOutcome::Refused;
  r.problem = "Not enough memory for the filter.";
  r.noMemory = true;
  return r;
}

bool Prepare(const PixelBlock& in, const PixelBlock& out, Input& input, FilterResult& refusal) {
  if (!Walkable(in)) {
    refusal.outcome = FilterOutcome::Refused;
    refusal.problem = "The block's width, height and stride do not describe an image.";
    return false;
  }
  input.W = in.width;
  input.H = in.height;
  input.S = in.stride;
  input.size = in.bytes.size();
  const size_t need = static_cast<size_t>(RowBytes(in));
  try {
    if (&in == &out) {
      // The larger size keeps bytes beyond the last row for CopyTail, while a short block gets
      // zeros at its end.
      input.extended.assign(std::max(need, in.bytes.size()), 0);
      if (!in.bytes.empty()) std::memcpy(input.extended.data(), in.bytes.data(), in.bytes.size());
      input.px = input.extended.data();
    } else {
      input.px = FullRows(in, input.extended);
    }
  } catch (const std::bad_alloc&) {
    refusal = NoMemory();
    return false;
  } catch (const std::length_error&) {
    refusal = NoMemory();
    return false;
  }
  return true;
}

bool Output::Open(const Input& input, PixelBlock& out) {
  const size_t full = static_cast<size_t>(input.H) * static_cast<size_t>(input.S);
  try {
    // A 90-byte input needing 100 bytes fails this test: kernels write 100 bytes into own_, and
    // Close trims it to 90.
    if (input.size >= full && out.bytes.size() == input.size) {
      data_ = out.bytes.data();
      direct_ = true;
    } else {
      // A block of the right size is made aside and handed over at the
      // end, so a failure on the way leaves the caller's block as it was.
      own_.resize(std::max(full, input.size));
      data_ = own_.data();
      direct_ = false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void Output::Close(const Input& input, PixelBlock& out) {
  if (!direct_) {
    // A short input gives a result as short (the bytes that exist).
    own_.resize(input.size);
    out.bytes.swap(own_);
    own_.clear();
  }
  out.width = input.W;
  out.height = input.H;
  out.stride = input.S;
}

int SlotCount() { return WorkerCount(); }

void CopyRows(const Input& in, uint8_t* out, Long y0, Long y1) {
  if (y1 <= y0) return;
  // Widened before multiplying, so the byte offset is not computed in Long.
  const size_t a = static_cast<size_t>(y0) * static_cast<size_t>(in.S);
  const size_t n = static_cast<size_t>(y1 - y0) * static_cast<size_t>(in.S);
  std::memcpy(out + a, in.px + a, n);
}

void CopyTail(const Input& in, uint8_t* out) {
  const size_t full = static_cast<size_t>(in.H) * static_cast<size_t>(in.S);
  if (in.size > full) std::memcpy(out + full, in.px + full, in.size - full);
}

}  // namespace filter_detail
}  // namespace vt
