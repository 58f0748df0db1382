/*
 * Turns single-precision image data into a zero-padded 16-bit FITS data block, scanning the range
 * first because normalising needs it, then packing the normalised copy.
 */
#include "formats/sixteen_bit_block.h"

#include <algorithm>
#include <new>

#include "formats/fits_output.h"
#include "pixels/range_scan.h"

namespace vt {

Outcome<SixteenBitBlock> MakeSixteenBitBlock(const SingleArray2D& data, Integer pixelType) {
  SixteenBitBlock out;
  try {
    const int64_t w = std::max<Long>(data.width, 0), h = std::max<Long>(data.height, 0);
    // Bounds the packing: surplus values cannot overrun the buffer, and missing ones stay zero
    // bytes.
    const size_t count = std::min(data.values.size(), static_cast<size_t>(w * h));
    out.data.width = data.width;
    out.data.height = data.height;
    out.data.values.resize(data.values.size());
    Single mn, mx;
    ScanRange(data.values.data(), data.values.size(), mn, mx);
    // Replaces the scanned range with the resulting one: type 2 data spanning -100..200 gives
    // 0..300.
    NormalizeSixteenBit(pixelType, data.values.data(), out.data.values.data(), data.values.size(),
                        mn, mx);
    out.min = mn;
    out.max = mx;
    const int64_t n = SixteenBitBlockLength(w, h);
    out.buffer.resize(static_cast<size_t>(n));
    ZeroBytes(out.buffer.data(), out.buffer.size());
    PackSixteenBitValues(out.data.values.data(), count, out.buffer.data());
    // Adds the header block: 100 x 100 pixels need 20000 bytes, padded to 20160, giving 23040.
    out.fileSizeText = DecimalText(static_cast<long long>(n + kFitsBlockLength));
  } catch (const std::bad_alloc&) {
    return Failure{"There is not enough memory for the 16-bit data block.", "DATA SAVE ERROR"};
  }
  return out;
}

}  // namespace vt
