// The open road of every window that appends to the open-image list: the
// file limit, the "File to View" dialog, the choice of reader by the file
// title's ending and the readers themselves, writing the working bitmap of
// slot OpenImageCount. The windows then add the image to their lists and
// show it, each in its own way.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pixels/numbers.h"
#include "pixels/single_array.h"

#include "platform/platform.h"

namespace vt {

// Where the windows' roads part inside the reader chain: when the pixel
// block is emptied to one byte before the image itself is read.
struct OpenRoadOptions {
  bool emptyPixelsAfterBitmapCheck = false;
  bool emptyPixelsAfterFitsHeader = false;
  // Appended to a name typed without one; empty for none.
  std::string defaultExt;
  // The window's own dialog (which keeps what it was given); unset: the
  // platform's dialog.
  std::function<platform::FileDialogResult(const platform::FileDialogRequest&)> showOpen;
};

// What the readers change of the shared image state on their way to a new
// slot, held from before the open so that a refused open gives it all back:
// the full-depth data and its range, the header cards, the pixel block's
// header values. The data is shared with its slot, so holding it costs no
// memory. The pixel block is not held (the windows empty it before a large
// read, and read the shown slot's block again after a refusal); a block the
// refused image left in it is given back to the system.
class OpenedImageState {
 public:
  explicit OpenedImageState(int slot);
  // Before a reader that may build the new image's pixel block.
  void PixelsMayChange() { pixelsMayChange_ = true; }
  // Everything back, the new slot's working bitmap deleted; returns -1, the
  // road's answer for nothing opened.
  int GiveBack();

 private:
  int slot_;
  SingleArray2D data_;
  Single dataMin_, dataMax_, displayScale_;
  Integer pixelType_, slotPixelType_;
  std::vector<std::string> cards_;
  Integer cardCount_;
  bool headerValid_;
  std::string fileSizeText_;
  Single width_, height_;
  Long rowStride_;
  int64_t pixelDataOffset_, bmpFileSize_, pixelDataSize_;
  Single aspectRatio_, bitsPerPixel_, infoHeaderSize_;
  const uint8_t* pixels_;
  size_t pixelCount_;
  bool pixelsMayChange_ = false;
};

// Runs the road up to the new slot's data. Returns the new slot's number
// (OpenImageCount, not yet counted; SlotNames is left to the window), or -1
// when nothing was opened: ten images open, Cancel, a dialog error, a file
// that does not exist, a refused ending or a reader's refusal, each with its
// message already shown (Cancel silently) and the pointer back to the
// default. CurrentFileTitle, DefaultDir and OpenFilePath change only once
// the dialog has ended without error. A refusal gives back the shared image
// state as it was before the open (see OpenedImageState). When `kept` is
// given, an open that succeeded leaves that state there, for a window that
// then cannot show the new image to take the open back: it closes the new
// slot, then calls GiveBack.
int ReadImageIntoNewSlot(const OpenRoadOptions& options, std::optional<OpenedImageState>* kept = nullptr);

}  // namespace vt
