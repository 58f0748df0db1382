// The row kernels of the 8-bit median (not for the windows): whole bands of
// output rows computed with the windows of neighbouring pixels side by side
// in vector registers, in the widest vectors the processor has.
#pragma once
#include <cstdint>
#include <vector>

#include "pixels/numbers.h"

namespace vt::filter_detail {

// Rows [y0, y1) of the median of radius r (1..3), r <= y0 and y1 <= H - r,
// for the columns x = r..W-r-1 (W > 2r); nothing else of `out` is written.
// px holds H rows of S bytes; out has the same layout. Each column of
// 2r + 1 values is sorted once and shared by the 2r + 1 windows beside it,
// and each window's median is taken from its sorted columns by merges
// pruned to the ranks that can still be the median.
void MedianBand8(const uint8_t* px, uint8_t* out, Long W, Long S, Long y0, Long y1, int r);

// The vector widths in bytes that this processor can run, widest first: 32
// (AVX2), 16, and 1 for the plain loop.
std::vector<int> MedianVectorWidths();
// Makes MedianBand8 use vectors of at most `bytes` bytes (one of the widths
// above; 0 restores the widest). For the tests, which check every width
// against the reference; not to be changed while a median runs.
void SetMedianVectorWidth(int bytes);

}  // namespace vt::filter_detail
