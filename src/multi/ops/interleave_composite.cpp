/*
 * Weaves three 8-bit colour planes into rows of 24-bit pixels, blue byte first.
 * InterleaveComposite and ComposeColourRows both end in ComposeBlock, which checks the sizes,
 * allocates the block and hands bands of rows to ComposeRow; they differ in the maps they pass,
 * the identity or a 256-entry table a colour. Bands write separate rows and only read the planes
 * and tables, so they need no lock. ColourRowComposer runs the same ComposeRow row by row into the
 * caller's memory and checks nothing itself, so CheckColourRows has to pass first.
 */
#include "multi/ops/interleave_composite.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "multi/ops/composite_header.h"
#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"

namespace vt {

namespace {

// One composite row from three source rows, each level passed through its
// colour's map (the identity for planes already scaled). Four pixels make
// three whole 32-bit words, so most of the row goes out a word at a time.
template <class MapR, class MapG, class MapB>
void ComposeRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, Long width, uint8_t* row,
                MapR mr, MapG mg, MapB mb) {
  // Blue sits in the low bits of w0, which is the first byte in memory only on a little-endian
  // machine; elsewhere every group of four bytes would come out reversed.
  static_assert(std::endian::native == std::endian::little);
  Long k = 0;
  // With width 10 this loop takes k = 0 and 4 and fills bytes 0 to 23; the loop below it writes
  // pixels 8 and 9 into bytes 24 to 29.
  for (; k + 4 <= width; k += 4) {
    const uint32_t w0 = uint32_t{mb(b[k])} | uint32_t{mg(g[k])} << 8 | uint32_t{mr(r[k])} << 16 |
                        uint32_t{mb(b[k + 1])} << 24;
    const uint32_t w1 = uint32_t{mg(g[k + 1])} | uint32_t{mr(r[k + 1])} << 8 |
                        uint32_t{mb(b[k + 2])} << 16 | uint32_t{mg(g[k + 2])} << 24;
    const uint32_t w2 = uint32_t{mr(r[k + 2])} | uint32_t{mb(b[k + 3])} << 8 |
                        uint32_t{mg(g[k + 3])} << 16 | uint32_t{mr(r[k + 3])} << 24;
    std::memcpy(row + 3 * k, &w0, 4);
    std::memcpy(row + 3 * k + 4, &w1, 4);
    std::memcpy(row + 3 * k + 8, &w2, 4);
  }
  // Nothing past byte 3 x width is written, so the zero padding of a row must already be in the
  // block.
  for (; k < width; ++k) {
    row[3 * k] = mb(b[k]);
    row[3 * k + 1] = mg(g[k]);
    row[3 * k + 2] = mr(r[k]);
  }
}

// The sizes' refusal for planes of which the shortest holds `shortest`
// bytes, or none.
OpProblem SizeProblem(Long width, Long height, Long rowStride, size_t shortest) {
  if (width < 0 || height < 0 || rowStride < width)
    return OpRefusal{"the planes' sizes do not describe an image"};
  // The last row needs no padding: width 5, height 3 and rowStride 8 need 2 x 8 + 5 = 21 bytes,
  // not 24. Height 0 is split off because height - 1 would turn into a huge size_t.
  const size_t need =
      height == 0 ? 0 : static_cast<size_t>(height - 1) * static_cast<size_t>(rowStride) + width;
  if (shortest < need) return OpRefusal{"a colour plane is shorter than the image's rows"};
  return std::nullopt;
}

// Infinities are refused along with NaN: infinity times level 0 is NaN, which stands for no grey
// level.
OpProblem FactorProblem(Single redFactor, Single greenFactor, Single blueFactor) {
  if (!std::isfinite(redFactor) || !std::isfinite(greenFactor) || !std::isfinite(blueFactor))
    return OpRefusal{"a factor is not a number"};
  return std::nullopt;
}

// The checks, the fresh 24-bit block and the rows on the thread pool, the
// same for planes taken as they are and planes scaled through tables.
template <class MapR, class MapG, class MapB>
OpResult<std::vector<uint8_t>> ComposeBlock(std::span<const uint8_t> red, std::span<const uint8_t> green,
                                            std::span<const uint8_t> blue, Long width, Long height,
                                            Long rowStride, MapR mr, MapG mg, MapB mb) {
  if (OpProblem p = SizeProblem(width, height, rowStride, std::min({red.size(), green.size(), blue.size()})))
    return *p;
  const int64_t stride24 = Stride24(width);
  std::vector<uint8_t> out;
  try {
    ResizeFresh(out, static_cast<size_t>(stride24) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return OpRefusal{"there is not enough memory for the composite"};
  }
  const uint8_t* r = red.data();
  const uint8_t* g = green.data();
  const uint8_t* b = blue.data();
  uint8_t* o = out.data();
  ParallelFor(height, RowsFor(stride24), [&](int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      const size_t s = static_cast<size_t>(y) * static_cast<size_t>(rowStride);
      uint8_t* row = o + static_cast<size_t>(y) * static_cast<size_t>(stride24);
      ComposeRow(r + s, g + s, b + s, width, row, mr, mg, mb);
    }
  });
  return out;
}

// Same arithmetic as ScalePlane, on which the promise of equal bytes rests; a change to either
// must go into both. Factor 1.5 takes level 100 to 150, and level 200 to 300, which is clipped to
// 255.
std::array<uint8_t, 256> ScaleTable(Single factor) {
  std::array<uint8_t, 256> t;
  for (int v = 0; v < 256; ++v) {
    const Single scaled = factor * static_cast<Single>(v);
    t[static_cast<size_t>(v)] = ClipToByte(scaled);
  }
  return t;
}

}  // namespace

OpResult<std::vector<uint8_t>> InterleaveComposite(std::span<const uint8_t> red,
                                                   std::span<const uint8_t> green,
                                                   std::span<const uint8_t> blue, Long width,
                                                   Long height, Long rowStride) {
  auto same = [](uint8_t v) { return v; };
  return ComposeBlock(red, green, blue, width, height, rowStride, same, same, same);
}

OpResult<std::vector<uint8_t>> ComposeColourRows(std::span<const uint8_t> red, Single redFactor,
                                                 std::span<const uint8_t> green, Single greenFactor,
                                                 std::span<const uint8_t> blue, Single blueFactor,
                                                 Long width, Long height, Long rowStride) {
  // Factors come before sizes, as in CheckColourRows, so that when both are bad the two give the
  // same refusal.
  if (OpProblem p = FactorProblem(redFactor, greenFactor, blueFactor)) return *p;
  // A level's scaled value depends on the level alone: one table a colour.
  const std::array<uint8_t, 256> tr = ScaleTable(redFactor), tg = ScaleTable(greenFactor),
                                 tb = ScaleTable(blueFactor);
  return ComposeBlock(red, green, blue, width, height, rowStride, [&](uint8_t v) { return tr[v]; },
                      [&](uint8_t v) { return tg[v]; }, [&](uint8_t v) { return tb[v]; });
}

OpProblem CheckColourRows(Single redFactor, Single greenFactor, Single blueFactor, Long width, Long height,
                          Long rowStride, size_t planeBytes) {
  if (OpProblem p = FactorProblem(redFactor, greenFactor, blueFactor)) return p;
  return SizeProblem(width, height, rowStride, planeBytes);
}

ColourRowComposer::ColourRowComposer(Single redFactor, Single greenFactor, Single blueFactor)
    : red_(ScaleTable(redFactor)), green_(ScaleTable(greenFactor)), blue_(ScaleTable(blueFactor)) {}

// The tables are only read here, so calls for different bands may overlap in time if their out
// ranges do not. The padding of each output row keeps whatever the caller left there.
void ColourRowComposer::Compose(const uint8_t* red, const uint8_t* green, const uint8_t* blue, Long width,
                                Long rows, Long rowStride, uint8_t* out) const {
  const size_t stride24 = static_cast<size_t>(Stride24(width));
  for (Long y = 0; y < rows; ++y) {
    const size_t s = static_cast<size_t>(y) * static_cast<size_t>(rowStride);
    ComposeRow(red + s, green + s, blue + s, width, out + static_cast<size_t>(y) * stride24,
               [this](uint8_t v) { return red_[v]; }, [this](uint8_t v) { return green_[v]; },
               [this](uint8_t v) { return blue_[v]; });
  }
}

}  // namespace vt
