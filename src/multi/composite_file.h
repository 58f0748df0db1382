// The RGB composite's file: the pixel blocks of three working bitmaps, each
// grey level times its colour's factor, interleaved into 24-bit rows and
// written from the 54-byte template "gr_24.bm_". Plain C++ over the file
// readers and the pure operations, so the whole Combine can be measured
// without a window.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/outcome.h"
#include "pixels/numbers.h"

namespace vt {

inline constexpr const char* kCompositeTemplateName = "gr_24.bm_";

struct CompositeRequest {
  // The working bitmaps of the red, green and blue sources, and their
  // factors in the same order.
  std::array<std::string, 3> sources;
  std::array<Single, 3> factors{1.0f, 1.0f, 1.0f};
  // The sources' names in the image list, for the memory message; the
  // composite is named by its red source.
  std::array<std::string, 3> names;
  // The sources' size as the blue one's header gives it: N bytes of pixel
  // block from offset 1078, W x H pixels in rows of rowStride bytes.
  int64_t blockSize = 0;
  Long width = 0, height = 0, rowStride = 0;
  std::string templatePath;  // "gr_24.bm_" beside the program
  std::string target;        // "temp.bmp"
};

// Reads the three blocks, builds the composite and writes target. Returns
// the composite's pixel rows (Stride24 x H bytes, as written from offset 54).
// A source block that is not there whole, a size no bitmap can have, a
// missing or damaged template or a failed write gives a "DATA SAVE ERROR"
// naming the file; a write that fails leaves no part of target behind. No
// memory for the composite is the memory message naming the red source.
Outcome<std::vector<uint8_t>> WriteCompositeFile(const CompositeRequest& request);

}  // namespace vt
