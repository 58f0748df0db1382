// Fuzz target of the FITS reader: every input is a file given to the open
// road (header, data, display bitmap). Nothing may crash, hang, leak or
// trip the sanitizers, whatever the bytes. Where an opened image is
// stretched onto the grey levels, its darkest value shows 0, its brightest
// 255, and the levels follow the order of the values.
//
// The silent platform answers every message box. The working folder is a
// temporary folder; the template "gr_8.bm_" comes from TANDRY_DATA_DIR when
// it is set, else a grey template is written into a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/fits_input.h"
#include "pixels/range_scan.h"

namespace {

std::string g_input;

std::string MakeTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tandry-fuzz-fits-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  return buf.data();
}

// A 1078-byte 8-bit grey bitmap header: file header, info header, palette.
std::vector<uint8_t> GreyTemplate() {
  std::vector<uint8_t> b(1078, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 1078);
  put32(10, 1078);
  put32(14, 40);
  put32(18, 1);
  put32(22, 1);
  b[26] = 1;
  b[28] = 8;
  put32(46, 256);
  for (int i = 0; i < 256; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<uint8_t>(i);
  return b;
}

// The display mapping of the image just opened. Integer data are stretched
// when their range is 255 or more (also when the difference overflows),
// floating data whenever they are not flat.
void CheckStretch() {
  namespace M = vt::ModVT;
  const vt::Integer type = M::PixelType;
  if (type != 2 && type != 4 && type != -4) return;
  const bool stretched = type == -4 ? M::DataMax > M::DataMin : M::DataMax - M::DataMin >= 255.0f;
  if (!stretched) return;
  const vt::SingleArray2D& data = M::ImageData;
  const int64_t w = data.width, h = data.height, stride = M::RowStride;
  if (w <= 0 || h <= 0 || stride < w) std::abort();
  if (static_cast<int64_t>(M::PixelBytes.size()) < h * stride) std::abort();
  auto grey = [&](int64_t x, int64_t y) { return M::PixelBytes[static_cast<size_t>((h - 1 - y) * stride + x)]; };

  // Undefined values never reach the mapping.
  vt::Single darkest = data.values[0], brightest = data.values[0];
  for (vt::Single v : data.values) {
    if (!std::isfinite(v)) std::abort();
    darkest = std::min(darkest, v);
    brightest = std::max(brightest, v);
  }
  // The scan starts a little inside the float range: data within it give
  // their own extremes.
  if (darkest <= vt::kScanStartMin && darkest != M::DataMin) std::abort();
  if (brightest >= vt::kScanStartMax && brightest != M::DataMax) std::abort();

  std::vector<std::pair<vt::Single, uint8_t>> levels;
  const bool ordered = w * h <= (int64_t{1} << 16);
  if (ordered) levels.reserve(static_cast<size_t>(w * h));
  for (int64_t y = 0; y < h; ++y) {
    const vt::Single* row = data.Row(static_cast<vt::Long>(y));
    for (int64_t x = 0; x < w; ++x) {
      const vt::Single v = row[x];
      const uint8_t g = grey(x, y);
      if (v <= M::DataMin && g != 0) std::abort();
      if (v >= M::DataMax && g != 255) std::abort();
      if (ordered) levels.push_back({v, g});
    }
  }
  std::sort(levels.begin(), levels.end());
  for (size_t i = 1; i < levels.size(); ++i)
    if (levels[i].second < levels[i - 1].second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string work = MakeTempFolder();
  vt::ModVT::WorkPath = work;
  const char* data = std::getenv("TANDRY_DATA_DIR");
  if (data && *data && vt::FileExists(vt::JoinPath(data, "gr_8.bm_"))) {
    vt::ModVT::AppPath = data;
  } else {
    std::string app = vt::JoinPath(work, "app");
    ::mkdir(app.c_str(), 0700);
    std::vector<uint8_t> t = GreyTemplate();
    if (!vt::WriteWholeFile(vt::JoinPath(app, "gr_8.bm_"), t.data(), t.size())) std::abort();
    vt::ModVT::AppPath = app;
  }
  g_input = vt::JoinPath(work, "input.fts");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace M = vt::ModVT;
  if (!vt::WriteWholeFile(g_input, data, size)) std::abort();
  M::OpenImageCount = 0;
  M::OpenFailed = false;
  // The readers as the Open command runs them; every refusal comes back as a
  // value and agrees with the flag the open road tests.
  const std::optional<vt::Failure> header = vt::ReadFitsHeader(g_input);
  if (!M::FitsHeaderValid && !header) std::abort();
  if (M::FitsHeaderValid) {
    const std::optional<vt::Failure> data = vt::ReadFitsData(g_input);
    if (data.has_value() != M::OpenFailed) std::abort();
    if (!M::OpenFailed) {
      const std::optional<vt::Failure> shown = vt::MakeDisplayBitmap();
      if (shown.has_value() != M::OpenFailed) std::abort();
      if (!M::OpenFailed) CheckStretch();
    }
  }
  // Keep the memory of one input from adding up across inputs.
  M::ImageData.Clear();
  M::PixelBytes.clear();
  M::PixelBytes.shrink_to_fit();
  return 0;
}
