// The file work of the aligner's Align and Resize and of its Undo, apart
// from the window: the crop of one slot's working bitmap with its hold
// file kept, the restore of a hold file, and the mosaic's working bitmap.
// Every step is checked and answers "" or a message naming the file; a step
// that fails leaves the slot's working bitmap in place.
#pragma once
#include <optional>
#include <string>

#include "multi/ops/crop_extents.h"
#include "multi/ops/mosaic_extents.h"
#include "multi/ops/slot_mark.h"
#include "pixels/pixel_block.h"

namespace vt {

// The paths one crop works with.
struct CropFiles {
  std::string slotFile;      // the slot's working bitmap
  std::string holdFile;      // its hold file, the working bitmap as it was
  std::string buildFile;     // "temp.bmp", where the crop is built
  std::string greyTemplate;  // "gr_8.bm_" beside the program
};

// A step's refusal: a file that could not be read or written (the reason,
// naming the file), or memory that ran short for the image.
struct StepRefusal {
  std::string reason;
  bool noMemory = false;
};
using StepProblem = std::optional<StepRefusal>;

// Reads the slot's working bitmap (its header values and pixel block), cuts
// the crop of e around mark, writes it into the build file from the
// template and then makes it the slot's working bitmap in one atomic
// rename, the previous one kept as the hold file. The slot's working bitmap
// exists at every moment: on any failure it is the one it was, and neither
// the build file nor a new hold file is left behind.
StepProblem CropSlotFile(const CropFiles& files, const SlotMark& mark, const CropExtents& e);

// Puts a hold file back as the slot's working bitmap in one atomic rename
// (Undo, or taking back a crop that Align could not finish). False when
// there is no hold file or the rename is refused; the working bitmap then
// stays as it is.
bool RestoreHoldFile(const std::string& holdFile, const std::string& slotFile);

// Reads the pixel block of a working bitmap with the sizes its header
// gives, checked against the file's length before it is asked for.
StepProblem ReadSlotBlock(const std::string& slotFile, PixelBlock& block);

// Writes the finished canvas as a working bitmap from the template,
// replacing what was there or leaving nothing behind.
StepProblem WriteCanvasFile(const std::string& target, const std::string& greyTemplate,
                            const PixelBlock& canvas);

}  // namespace vt
