// The open road of every window that appends to the open-image list: the
// file limit, the "File to View" dialog, the choice of reader by the file
// title's ending and the readers themselves, writing the working bitmap of
// slot OpenImageCount. The windows then add the image to their lists and
// show it, each in its own way.
#pragma once
#include <functional>
#include <string>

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

// Runs the road up to the new slot's data. Returns the new slot's number
// (OpenImageCount, not yet counted; SlotNames is left to the window), or -1
// when nothing was opened: ten images open, Cancel, a dialog error, a file
// that does not exist, a refused ending or a reader's refusal, each with its
// message already shown (Cancel silently) and the pointer back to the
// default. CurrentFileTitle, DefaultDir and OpenFilePath change only once
// the dialog has ended without error.
int ReadImageIntoNewSlot(const OpenRoadOptions& options);

}  // namespace vt
