/*
 * Moves a slot's pixels from its working bitmap through memory into a build file, then renames
 * that file onto the slot. Each step returns an empty StepProblem on success, so a refusal is
 * handed straight up to the caller. Nothing is remembered between calls: the paths passed in and
 * the files on disk are the whole state.
 */
#include "multi/align_steps.h"

#include <filesystem>
#include <new>

#include "formats/file_io.h"
#include "formats/working_bitmap.h"
#include "multi/ops/crop.h"

namespace vt {

StepProblem ReadSlotBlock(const std::string& slotFile, PixelBlock& block) {
  const BitmapHeader h = ReadBitmapHeaderOf(slotFile);
  if (!h.ok()) return StepRefusal{"The working copy " + slotFile + " could not be read: " + h.problem + "."};
  // The block the rows span, which the checked header holds within the file.
  const int64_t size = h.stride * h.height;
  WorkingPixels px = ReadWorkingPixelsOf(slotFile, size);
  // Tested before ok() so that a memory shortage keeps its own flag and is not reported as an
  // unreadable file.
  if (px.noMemory) return StepRefusal{"There is not enough memory to read " + slotFile + ".", true};
  if (!px.ok()) return StepRefusal{"The working copy " + slotFile + " could not be read."};
  // The block is filled only after both reads succeed, so a refusal leaves the caller's block as
  // it was.
  block.width = static_cast<int32_t>(h.width);
  block.height = static_cast<int32_t>(h.height);
  block.stride = static_cast<int32_t>(h.stride);
  block.bytes = std::move(px.bytes);
  return std::nullopt;
}

StepProblem WriteCanvasFile(const std::string& target, const std::string& greyTemplate,
                            const PixelBlock& canvas) {
  TemplateStatus status = TemplateStatus::Ok;
  const bool written = WriteWorkingBitmap(
      target, greyTemplate,
      StandardFields(static_cast<uint32_t>(canvas.width), static_cast<uint32_t>(canvas.height),
                     static_cast<uint32_t>(canvas.bytes.size())),
      canvas.bytes.data(), canvas.bytes.size(), &status);
  if (written) return std::nullopt;
  // A failed write may leave part of a file; during a crop this is the build file, never the
  // slot's.
  DeleteFile(target);
  if (status != TemplateStatus::Ok)
    return StepRefusal{"The bitmap template " + greyTemplate + " is missing or damaged, so " +
                       target + " could not be written."};
  return StepRefusal{"The file " + target + " could not be written."};
}

StepProblem CropSlotFile(const CropFiles& files, const SlotMark& mark, const CropExtents& e) {
  PixelBlock source;
  if (StepProblem p = ReadSlotBlock(files.slotFile, source)) return p;
  OpResult<PixelBlock> crop = CropBlock(source, mark, e);
  if (!crop)
    return StepRefusal{"The crop of " + files.slotFile + " was refused: " + crop.refusal().reason + ".",
                       crop.refusal().noMemory};
  source = PixelBlock{};  // the memory back before the file is built
  if (StepProblem p = WriteCanvasFile(files.buildFile, files.greyTemplate, crop.value())) return p;
  // The hold file first, as a second name of the working bitmap (or a copy
  // where the folder has no links), so the slot keeps its working bitmap
  // while the crop is renamed onto it.
  DeleteFile(files.holdFile);
  // A hard link cannot be made over an existing name, hence the delete just before. With ec the
  // call reports failure instead of throwing, which lets the copy take over.
  std::error_code ec;
  std::filesystem::create_hard_link(files.slotFile, files.holdFile, ec);
  if (ec && !CopyFile(files.slotFile, files.holdFile)) {
    DeleteFile(files.holdFile);
    DeleteFile(files.buildFile);
    return StepRefusal{"The working copy " + files.slotFile + " could not be kept as " +
                       files.holdFile + "."};
  }
  // This must stay a rename: the hold file may share its data with the slot file, so writing the
  // crop in place would change both.
  if (!ReplaceFile(files.buildFile, files.slotFile)) {
    DeleteFile(files.holdFile);
    DeleteFile(files.buildFile);
    return StepRefusal{"The crop " + files.buildFile + " could not replace the working copy " +
                       files.slotFile + "."};
  }
  return std::nullopt;
}

// The rename uses up the hold file, so a second call finds none and returns false.
bool RestoreHoldFile(const std::string& holdFile, const std::string& slotFile) {
  if (!FileExists(holdFile)) return false;
  return ReplaceFile(holdFile, slotFile);
}

}  // namespace vt
