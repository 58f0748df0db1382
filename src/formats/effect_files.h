// The files the image processor's effects and enlargement write: the
// pseudo-colour effect file from a palette template, the quarter-turned
// effect file and the enlargement as new working bitmaps, and the pixel
// block of an effect written over a copy of the slot file. Plus the thin
// wrappers that do the same from the shared pixel block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/working_bitmap.h"
#include "pixels/pixel_block.h"

namespace vt {

constexpr int kDefaultPseudoColorScheme = 0;

// A stored scheme other than 0, 1 or 2 takes scheme 0, so a template is
// always chosen.
int EffectivePseudoColorScheme(int scheme);
// "btgw_fc.bm_" (0, Blue-Turq.), "royw_fc.bm_" (1, Red-Yellow),
// "brw_fc.bm_" (2, Blue-Red); other schemes give scheme 0's.
const char* PseudoColorTemplateName(int scheme);

// The pseudo-colour effect file: the scheme's palette template (in the data
// folder) with bfSize = H x S + 1078, biSizeImage = H x S, biWidth = W,
// biHeight = H written in that order (the bit count stays the template's),
// then the block's first H x S bytes, its grey values unchanged (missing
// bytes of a short block written as 0), so the file agrees with its header.
bool WritePseudoColorFile(const std::string& target, const PixelBlock& block, int scheme,
                          TemplateStatus* status = nullptr);

// A new working bitmap from "gr_8.bm_": bfSize = N + 1078, biWidth,
// biHeight, the bytes 8, 0, 0, 0 at the bit count, biSizeImage = N (in that
// order), N = height x stride, then the block's first N bytes. The quarter
// turn and the enlargement are written this way. The target is deleted
// first, so a failed write leaves no stale file behind.
bool WriteNewWorkingBitmap(const std::string& target, const PixelBlock& block,
                           TemplateStatus* status = nullptr);

// Writes bytes over an existing bitmap from offset 1078 (the effect file
// copied from the slot file), leaving its header as it is. Checked.
bool WriteEffectPixels(const std::string& path, const std::vector<uint8_t>& bytes);

// --- the same on the shared pixel block ------------------------------------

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
