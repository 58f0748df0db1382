// The files the image processor's effects and enlargement write: the
// pseudo-colour effect file from a palette template, the quarter-turned
// effect file and the enlargement as new working bitmaps, and the pixel
// block of an effect written over a copy of the slot file. The templates
// lie in templateFolder (the data folder beside the program).
#pragma once
#include <cstddef>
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

// Rows to be written without copying them: geometry and the bytes, which
// may be shorter than height x stride.
struct RowsView {
  int32_t width = 0, height = 0, stride = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
};
inline RowsView ViewOf(const PixelBlock& b) { return {b.width, b.height, b.stride, b.bytes.data(), b.bytes.size()}; }

// The pseudo-colour effect file: the scheme's palette template with
// bfSize = H x S + 1078, biSizeImage = H x S, biWidth = W, biHeight = H
// written in that order (the bit count stays the template's), then the
// block's first H x S bytes, its grey values unchanged (missing bytes of a
// short block written as 0), so the file agrees with its header.
bool WritePseudoColorFile(const std::string& target, const std::string& templateFolder,
                          const RowsView& rows, int scheme, TemplateStatus* status = nullptr);
inline bool WritePseudoColorFile(const std::string& target, const std::string& templateFolder,
                                 const PixelBlock& block, int scheme,
                                 TemplateStatus* status = nullptr) {
  return WritePseudoColorFile(target, templateFolder, ViewOf(block), scheme, status);
}

// A new working bitmap from "gr_8.bm_": bfSize = N + 1078, biWidth,
// biHeight, the bytes 8, 0, 0, 0 at the bit count, biSizeImage = N (in that
// order), N = height x stride, then the block's first N bytes. The quarter
// turn and the enlargement are written this way. The target is deleted
// first, so a failed write leaves no stale file behind.
bool WriteNewWorkingBitmap(const std::string& target, const std::string& templateFolder,
                           const RowsView& rows, TemplateStatus* status = nullptr);
inline bool WriteNewWorkingBitmap(const std::string& target, const std::string& templateFolder,
                                  const PixelBlock& block, TemplateStatus* status = nullptr) {
  return WriteNewWorkingBitmap(target, templateFolder, ViewOf(block), status);
}

// Writes bytes over an existing bitmap from offset 1078 (the effect file
// copied from the slot file), leaving its header as it is. Checked.
bool WriteEffectPixels(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vt
