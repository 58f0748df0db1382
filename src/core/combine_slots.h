// The file work of combining two open slots into a new image: the 8-bit
// blocks read from the slots' working bitmaps and the result written as
// "temp.bmp", and the 16-bit data of both slots brought into 0..32767 and
// packed for a FITS write. The combination itself is the caller's, so the
// image combiner and its benchmark run the same steps.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/outcome.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"

namespace vt {

// Reads n bytes (row padding included) of slot1's and slot2's pixel blocks,
// lets combine build the result in place over the first from both (false:
// refused), and writes it as "temp.bmp" from the grey template with the
// size fields of ImageWidth x ImageHeight rows of RowStride bytes. On
// success PixelBytes holds the result and nothing is returned; otherwise
// the message to show, with PixelBytes unchanged and no "temp.bmp" left
// behind: a block that did not fit in memory is the memory message naming
// its image, anything else a "DATA SAVE ERROR" naming the file.
using BlockCombination = std::function<bool(std::vector<uint8_t>& a, const std::vector<uint8_t>& b)>;
std::optional<Failure> CombineSlotBlocks(int slot1, int slot2, int64_t n,
                                         const BlockCombination& combine);

// Normalize16 of slot1 and then of slot2 (CurrentSlot switched and set back;
// each normalised copy is taken over, not copied again), combine of the two
// into ImageData (false: refused), then FitsDataBuffer sized and packed and
// FitsFileSizeText set. PixelType, DataMin and DataMax are left as slot2's
// normalisation set them. False when combine refused (nothing packed).
using DataCombination =
    std::function<bool(const SingleArray2D& a, const SingleArray2D& b, SingleArray2D& out)>;
bool CombineSlotsSixteenBit(int slot1, int slot2, const DataCombination& combine);

}  // namespace vt
