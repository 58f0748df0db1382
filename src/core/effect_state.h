// The effect and enlargement files written from the shared pixel block, and
// the shared pixel block taken from or made into a PixelBlock.
#pragma once
#include "formats/effect_files.h"
#include "pixels/pixel_block.h"

namespace vt {

// The shared pixel block (PixelBytes with ImageWidth, ImageHeight, RowStride).
PixelBlock BlockFromState();
// Makes block the shared pixel block and its header values the block's:
// ImageWidth, ImageHeight, RowStride, PixelDataSize = its length,
// PixelDataOffset = 1078, BmpFileSize = length + 1078, AspectRatio = W / H
// (1 when H is not positive).
void SetStateFromBlock(PixelBlock block);

// "dummy.bmp" in the working folder from the shared pixel block and the
// palette template of PseudoColorScheme.
bool WritePseudoColorEffect(TemplateStatus* status = nullptr);
// "dummy.bmp" as a new working bitmap of the shared pixel block (after the
// quarter turn has been made the shared block).
bool WriteRotatedEffect(TemplateStatus* status = nullptr);
// The shared pixel block over "dummy.bmp" from offset 1078 (raster, edge,
// negative, half turn and flips, after the slot file was copied there).
bool WriteEffectBlock();
// "expand.bmp" in the working folder as a new working bitmap of block.
bool WriteEnlargement(const PixelBlock& block, TemplateStatus* status = nullptr);

}  // namespace vt
