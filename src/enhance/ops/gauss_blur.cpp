#include "enhance/ops/gauss_blur.h"

#include <optional>

#include "enhance/ops/filter_rows.h"

namespace vt {

namespace {

using namespace filter_detail;

VT_FILTER_CLONES void ToBytes(const Single* v, Long n, uint8_t* __restrict__ out) {
  for (Long x = 0; x < n; ++x) out[x] = LaneByte(v[x]);
}

}  // namespace

FilterResult GaussBlur(const PixelBlock& in, Integer radius, PixelBlock& out, const FilterCallbacks& cb,
                       DeconvEngine* engine) {
  FilterResult res;
  if (radius < 1 || radius > 3) {
    res.problem = "The blur's radius lies outside 1..3.";
    return res;
  }
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  const Long W = input.W, H = input.H, S = input.S;
  const GaussKernel kernel = MakeGaussKernel(static_cast<Single>(radius));
  // The engine reads whole rows of a complete block: the input itself, or
  // the prepared copy when it was short or is overwritten by the result.
  PixelBlock copy;
  const PixelBlock* src = &in;
  Output output;
  std::optional<DeconvEngine> own;
  try {
    if (input.px != in.bytes.data()) {
      copy.width = W;
      copy.height = H;
      copy.stride = S;
      copy.bytes.assign(input.px, input.px + static_cast<size_t>(H) * static_cast<size_t>(S));
      src = &copy;
    }
    if (!engine) engine = &own.emplace();
  } catch (const std::bad_alloc&) {
    return NoMemory();
  } catch (const std::system_error&) {
    res.problem = "The blur could not start its threads.";
    return res;
  }
  if (!output.Open(input, out)) return NoMemory();
  uint8_t* o = output.data();
  CopyTail(input, o);
  const RowReporter report{cb, 0, H};
  const DeconvEngine::BlurSink sink = [&](Long y, Long x, Long n, const Single* v) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(S);
    ToBytes(v, n, o + row + x);
    // The row padding keeps the input; written by the strip that ends the row.
    if (x + n == W) std::memcpy(o + row + W, input.px + row + W, static_cast<size_t>(S - W));
  };
  try {
    engine->Blur(*src, kernel, true, sink, [&](Long y) { report(y); });
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  if (W == 0) CopyRows(input, o, 0, H);
  output.Close(input, out);
  res.outcome = FilterOutcome::Done;
  return res;
}

}  // namespace vt
