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

// Whose picture is being made, for the refusal the user reads: the image's
// name in the image list, what was being done with it and what stays as it
// was, as NoMemoryFailure words them ("show", "show the negative of", ...).
struct PictureFor {
  std::string image;
  std::string doing = "show";
  std::string outcome = "The open images are left as they were.";
};

// The picture of a bitmap file: an 8-bit file gives an indexed picture with
// the file's palette (filled up to 256 entries with black), a 24-bit file a
// picture of its own colours. A damaged file is refused with a message that
// names the file and says why. When the memory for the picture is short the
// refusal is NoMemoryFailure(who.doing, who.image, who.outcome) (caption "MEMORY ERROR")
// when the image is named, else the file's refusal saying so.
Outcome<QImage> ReadPicture(const std::string& path, const PictureFor& who = {});

// Whether a refusal is one for lack of memory (rather than a damaged file).
bool ShortOfMemory(const Failure& failure);

// The same refusal for a working bitmap whose header or pixel block the
// window could not read, before its picture was asked for.
Failure UnreadablePicture(const std::string& path);

}  // namespace vt
