// Fuzz target of the FITS reader: every input is a file given to the open
// road (header, data, display bitmap). Nothing may crash, hang, leak or
// trip the sanitizers, whatever the bytes.
//
// The silent platform answers every message box. The working folder is a
// temporary folder; the template "gr_8.bm_" comes from TANDRY_DATA_DIR when
// it is set, else a grey template is written into a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/fits_input.h"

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
    }
  }
  // Keep the memory of one input from adding up across inputs.
  M::ImageData.Clear();
  M::PixelBytes.clear();
  M::PixelBytes.shrink_to_fit();
  return 0;
}
