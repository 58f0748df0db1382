// Views of the image processor made in full before they replace the one on
// show: the pixel block, the file it is shown from and its picture. Every
// allocation whose size follows the image is made here, while the window
// still shows what it showed, so that when memory runs out the refusal
// leaves the slot, the picture, the pixel block and the header values as
// they were. Nothing here touches the shared state.
#pragma once
#include <QImage>
#include <new>
#include <string>
#include <string_view>

#include "core/memory_message.h"
#include "formats/outcome.h"
#include "pixels/pixel_block.h"

namespace vt::examine_detail {

struct StagedView {
  PixelBlock block;
  std::string file;  // where the picture was read from
  QImage picture;
};

// The current image as the user knows it: its name in the image list.
std::string CurrentImageName();
// The refusal for lack of memory for the current image.
Failure NoMemoryFor(std::string_view doing);

// A working file's stand-in while its new contents are made: written
// beside it and renamed onto it only once the new view is complete.
std::string StagingPath(const char* workFileName);

// The pixel block of a working bitmap with its header's width, height and
// stride. Refused with unreadableText (caption "FILE OPEN ERROR") when the
// header or the block is not all there, for lack of memory as doing.
Outcome<PixelBlock> ReadBlockOf(const std::string& path, std::string_view doing,
                                const std::string& unreadableText);

// The picture of a working file, refused for lack of memory as doing; a
// damaged file's refusal names the file and ends with tail.
Outcome<QImage> PictureOf(const std::string& path, std::string_view doing,
                          std::string_view tail);

// A block made by make(), refused for lack of memory as doing.
template <class Make>
Outcome<PixelBlock> Computed(Make make, std::string_view doing) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    return NoMemoryFor(doing);
  }
}

// The slot file's block and picture (an effect switched off, the
// deconvolution's view of the slot's own image).
Outcome<StagedView> StageSlotView(std::string_view doing, const std::string& unreadableText);

}  // namespace vt::examine_detail
