// The pictures of the bitmaps the program writes (the working bitmaps, the
// 24-bit composite, the histogram pictures), made by one loader for every
// window. The bitmap layout is the program's own, so the rows are read
// straight into the picture: no toolkit reader with its own size limits
// stands between a working bitmap and its view, and there is no copy of
// the rows on the way (an 8-bit image of 32767 x 32767 pixels is 1 GiB).
#pragma once
#include <QImage>
#include <string>

#include "formats/outcome.h"
#include "formats/picture_rows.h"

namespace vt {

// The picture of a bitmap file: an 8-bit file gives an indexed picture with
// the file's palette (filled up to 256 entries with black), a 24-bit file a
// picture of its own colours. The Failure names the file and says why the
// picture cannot be made (a damaged file, no memory for the picture).
Outcome<QImage> ReadPicture(const std::string& path);

// The same refusal for a working bitmap whose header or pixel block the
// window could not read, before its picture was asked for.
Failure UnreadablePicture(const std::string& path);

}  // namespace vt
