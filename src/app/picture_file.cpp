#include "app/picture_file.h"

#include <cstdlib>

#include "core/memory_message.h"
#include "formats/picture_rows.h"
#include "pixels/fresh_buffer.h"

namespace vt {

namespace {
void FreeRows(void* rows) { std::free(rows); }

Failure NoPictureMemory(const std::string& path, const PictureFor& who) {
  if (who.image.empty()) return PictureFailure(path, "there is not enough memory for its picture");
  return NoMemoryFailure(who.doing, who.image, who.outcome);
}
}  // namespace

bool ShortOfMemory(const Failure& failure) { return failure.caption == kMemoryCaption; }

Outcome<QImage> ReadPicture(const std::string& path, const PictureFor& who) {
  Outcome<PictureLayout> layout = ReadPictureLayout(path);
  if (!layout) return layout.failure();
  const PictureLayout& l = layout.value();
  // A bitmap's rows are 4-byte aligned as a picture's scan lines are: the
  // picture is built on a block the rows are read into, one stored row per
  // scan line. Asked of the system directly, so that a picture too large
  // for the memory at hand is a refusal rather than an abort; in large
  // pages where the system gives them, since a fresh block's page faults
  // cost more than reading the rows into it.
  const size_t bytes = static_cast<size_t>(l.rowBytes) * static_cast<size_t>(l.height);
  auto* rows = static_cast<uchar*>(AllocateFresh(bytes));
  if (!rows) return NoPictureMemory(path, who);
  if (!ReadPictureRows(path, l, rows, l.rowBytes)) {
    std::free(rows);
    return PictureFailure(path, "the file is shorter than its pixel rows");
  }
  QImage picture(rows, static_cast<int>(l.width), static_cast<int>(l.height),
                 static_cast<qsizetype>(l.rowBytes),
                 l.bitCount == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888, FreeRows,
                 rows);
  if (picture.isNull()) {
    std::free(rows);
    return NoPictureMemory(path, who);
  }
  if (l.bitCount == 8) {
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    for (size_t i = 0; i < l.palette.size() && i < 256; ++i)
      colours[static_cast<qsizetype>(i)] = l.palette[i];
    picture.setColorTable(colours);
  }
  return picture;
}

Failure UnreadablePicture(const std::string& path) {
  return PictureFailure(path, "the file cannot be read whole");
}

}  // namespace vt
