// The 16-bit data block of a FITS file made from full-depth data on its
// own: the data brought into 0..32767 by its pixel type code with its own
// least and greatest value, then packed high byte first into whole
// 2880-byte blocks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/outcome.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"

namespace vt {

struct SixteenBitBlock {
  SingleArray2D data;           // the rescaled values, as the slot stores them
  Single min = 0, max = 0;      // their range after the rescaling
  std::vector<uint8_t> buffer;  // the data block, zero after the values
  std::string fileSizeText;     // the block's length plus one header block
};

// data (FITS rows, top row first) rescaled by pixelType (2 or 4: shifted
// when negative and compressed when wider than 32767; -4: spread over
// 0..32767, factor 1 when flat; other codes: copied) and packed value by
// value in row order. Fails only when there is no memory for the block.
Outcome<SixteenBitBlock> MakeSixteenBitBlock(const SingleArray2D& data, Integer pixelType);

}  // namespace vt
