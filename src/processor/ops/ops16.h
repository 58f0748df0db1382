// The full-depth (single-precision) forms of the image processor's
// negative, rotations, flips and enlargement, used when a 16-bit FITS file
// repeats on the data what the window shows. Rows are FITS rows: row 0 is
// the top row of the picture.
#pragma once
#include "pixels/single_array.h"

namespace vt {

// Every value v becomes 32767 - v (the normalised data run 0..32767).
SingleArray2D Negative16(const SingleArray2D& data);
// Quarter turn counter-clockwise: H columns, W rows, new(y, W-1-x) = old(x, y).
SingleArray2D Rotate90_16(const SingleArray2D& data);
// Half turn: new(W-1-x, H-1-y) = old(x, y).
SingleArray2D Rotate180_16(const SingleArray2D& data);
// Left and right change places: new(W-1-x, y) = old(x, y).
SingleArray2D FlipVert16(const SingleArray2D& data);
// Top and bottom change places: new(x, H-1-y) = old(x, y).
SingleArray2D FlipHor16(const SingleArray2D& data);

// The same four operations in place, for the 16-bit save: no new array of
// the image's size is built (and faulted in). Results are identical to the
// copying forms. An array whose dimensions do not match its values is left
// as it is.
void Negative16InPlace(SingleArray2D& data);
void Rotate180_16InPlace(SingleArray2D& data);
void FlipVert16InPlace(SingleArray2D& data);
void FlipHor16InPlace(SingleArray2D& data);

// Enlargement by factor m (below 1 counts as 1) of a W x H array to m W x m H,
// with the 8-bit enlargement's arithmetic on the data's own rows (row 0 at
// the top): repeating gives m x m squares; interpolating places source value
// (x, y) at (m x, m y), the top-left corner of its square, interpolates along
// the rows and then down the columns in single precision without rounding or
// upper limit, repeats the last source column to the right and the last
// source row downwards (the bottom rows of the picture), and raises every
// value below 0 to 0. Any other mode gives zeros. Unlike the 8-bit picture,
// whose rows are stored bottom first, the interpolated values therefore sit
// one source row's share lower than on the screen.
SingleArray2D Magnify16(const SingleArray2D& data, int m, int mode);

}  // namespace vt
