// What an open image costs in memory, by kind: each file is opened in the
// image processor (offscreen, its dialog answered by the scripted platform)
// and closed again. The counters are the open's resident peak above what the
// program held before it (peak_GiB) and what the open image keeps resident
// while it is shown (held_GiB), beside the time the open takes. The files
// (8-bit and 24-bit bitmaps, 8-bit, 16-bit and single-precision FITS) are a
// sky of kSide x kSide pixels written row by row, so making them needs no
// block of their size.
//
//   TANDRY_BENCH_SIDE=32767 build/bin/bench_open_window --benchmark_min_time=0.01
#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/ModVT.h"
#include "core/startup.h"
#include "core/workfiles.h"
#include "processor/frmExamine.h"
#include "support/scripted_platform.h"

namespace {

namespace M = vt::ModVT;
const int kSide = bench::Side();

// The seed belongs to the caller and advances on each call, so a fixed start seed makes a file's
// pixels repeatable. Its top three bits add noise of 0 to 7 to the gradient: x = 640, y = 256
// gives 10 + 2 plus that noise.
uint32_t Sky(int x, int y, uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<uint32_t>(x / 64 + y / 128) + (seed >> 29);
}

// Low byte first, as BMP headers store numbers. The vector must already hold at + 4 bytes, since
// nothing here grows it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteBitmap(const std::string& path, int bytesPerPixel) {
  // BMP rows are padded to a multiple of four bytes: a side of 32767 needs 32768 bytes a row at
  // one byte per pixel and 98304 at three. The type is 64-bit because 98304 * 32767 =
  // 3,221,127,168 overflows an int, though it still fits the header's unsigned 32-bit fields.
  const int64_t stride = (int64_t{kSide} * bytesPerPixel + 3) / 4 * 4;
  // The file and info headers take 54 bytes; the 8-bit form adds 256 palette entries of four
  // bytes, 54 + 1024 = 1078.
  const uint32_t offset = bytesPerPixel == 1 ? 1078 : 54;
  std::vector<uint8_t> head(offset, 0);
  head[0] = 'B', head[1] = 'M';
  Put32(head, 2, static_cast<uint32_t>(offset + stride * kSide));
  Put32(head, 10, offset);
  Put32(head, 14, 40);
  Put32(head, 18, static_cast<uint32_t>(kSide));
  Put32(head, 22, static_cast<uint32_t>(kSide));
  head[26] = 1;
  head[28] = static_cast<uint8_t>(8 * bytesPerPixel);
  Put32(head, 34, static_cast<uint32_t>(stride * kSide));
  // A grey palette: the three colours of entry i all equal i, so a pixel byte is its own
  // brightness.
  if (bytesPerPixel == 1)
    for (int i = 0; i < 256; ++i) head[54 + 4 * i] = head[55 + 4 * i] = head[56 + 4 * i] = static_cast<uint8_t>(i);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(head.data(), 1, head.size(), f);
  std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
  uint32_t seed = 7;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x)
      for (int c = 0; c < bytesPerPixel; ++c)
        row[static_cast<size_t>(x * bytesPerPixel + c)] = static_cast<uint8_t>(Sky(x, y, seed) + c);
    if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) std::abort();
  }
  if (std::fclose(f) != 0) std::abort();
}


void WriteFits(const std::string& path, int bitpix) {
  using bench::FitsCard;
  std::string head = FitsCard("SIMPLE", "T") + FitsCard("BITPIX", std::to_string(bitpix)) + FitsCard("NAXIS", "2") +
                     FitsCard("NAXIS1", std::to_string(kSide)) + FitsCard("NAXIS2", std::to_string(kSide)) +
                     FitsCard("END", "");
  head.resize(2880, ' ');
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(head.data(), 1, head.size(), f);
  const size_t bytes = static_cast<size_t>(std::abs(bitpix) / 8);
  std::vector<uint8_t> row(static_cast<size_t>(kSide) * bytes);
  uint32_t seed = 11;
  int64_t written = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const uint32_t v = Sky(x, y, seed);
      // The value is moved to the top of a 32-bit word so that one loop can write any width
      // highest byte first, the order FITS requires. With BITPIX 16, v = 10 becomes 610 = 0x0262
      // in the upper half and is written as 02 62.
      uint32_t raw = v;
      if (bitpix == 16) raw = (v * 61) << 16;
      if (bitpix == -32) {
        // The factor gives the data fractional values; the bit pattern is then copied, not
        // converted, so its bytes can be written like an integer's.
        const float fv = static_cast<float>(v) * 0.37f;
        std::memcpy(&raw, &fv, 4);
      }
      if (bitpix == 8) raw <<= 24;
      for (size_t k = 0; k < bytes; ++k) row[x * bytes + k] = static_cast<uint8_t>(raw >> (24 - 8 * k));
    }
    if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) std::abort();
    written += static_cast<int64_t>(row.size());
  }
  // FITS data ends on a whole 2880-byte block. At a side of 4096 and BITPIX 8, 16,777,216 bytes
  // leave a remainder of 1216 and get 1664 bytes of padding; the outer remainder turns a padding
  // of 2880 into 0.
  std::vector<uint8_t> pad(static_cast<size_t>((2880 - written % 2880) % 2880), 0);
  std::fwrite(pad.data(), 1, pad.size(), f);
  if (std::fclose(f) != 0) std::abort();
}


struct Setup {
  vt::platform::ScriptedPlatform ui;
  bench::TempFolder files{"tandry-bench-openw-XXXXXX"};
  bench::TempFolder work{"tandry-bench-openw-work-XXXXXX"};
  QApplication* app = nullptr;
  vt::frmExamine* window = nullptr;

  Setup() {
    // Qt chooses its platform plugin while QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps using argc and argv for as long as it lives, so they need static storage.
    static int argc = 1;
    static char name[] = "bench_open_window";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vt::platform::Install(&ui);
    ui.onYield = [] {};
    vt::SetStartValues(QCoreApplication::applicationDirPath().toStdString());
    M::WorkPath = work.path;
    window = new vt::frmExamine();
    window->show();
    QCoreApplication::processEvents();
  }
  // A kind of 1 or 3 is a bitmap's bytes per pixel; any other value is taken as a BITPIX. The file
  // is written on the first request only, so repeated runs share it.
  std::string File(const char* name, int kind) {
    const std::string p = vt::JoinPath(files.path, name);
    if (!vt::FileExists(p)) {
      if (kind == 1 || kind == 3) WriteBitmap(p, kind);
      else WriteFits(p, kind);
    }
    return p;
  }
};

// Shared by all the benchmarks here, because a process can hold only one QApplication.
Setup& TheSetup() {
  static Setup s;
  return s;
}

void Open(benchmark::State& state, const char* name, int kind) {
  Setup& s = TheSetup();
  const std::string path = s.File(name, kind);
  double peak = 0, held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Both counters are differences from this reading, so it has to come before the open, and the
    // peak is reset here so that an earlier pass cannot supply it.
    const double before = bench::StatusGiB("VmRSS:");
    bench::ResetResidentPeak();
    s.ui.Clear();
    s.ui.openResults.push_back(vt::platform::ScriptedPlatform::Chosen(path));
    state.ResumeTiming();
    s.window->mnuFileSel_Click(0);
    // Still inside the timed span, so work the click left in the event queue counts towards the
    // open.
    QCoreApplication::processEvents();
    state.PauseTiming();
    peak = std::max(peak, bench::StatusGiB("VmHWM:") - before);
    // Read before the close below, while the image is still shown; the largest value of the passes
    // is kept.
    held = std::max(held, bench::StatusGiB("VmRSS:") - before);
    if (M::OpenImageCount != 1) {
      state.SkipWithError(("the file did not open: " + s.ui.LastText()).c_str());
      break;
    }
    s.window->mnuFileSel_Click(2);  // Close File
    QCoreApplication::processEvents();
    // The last image's full-depth data outlives its close until the next
    // open; each pass starts without it.
    M::ImageData.Clear();
    state.ResumeTiming();
  }
  state.counters["peak_GiB"] = peak;
  state.counters["held_GiB"] = held;
}

void BM_OpenBitmap8(benchmark::State& state) { Open(state, "sky8.bmp", 1); }
void BM_OpenBitmap24(benchmark::State& state) { Open(state, "sky24.bmp", 3); }
void BM_OpenFits8(benchmark::State& state) { Open(state, "sky8.fit", 8); }
void BM_OpenFits16(benchmark::State& state) { Open(state, "sky16.fit", 16); }
void BM_OpenFitsFloat(benchmark::State& state) { Open(state, "skyf.fit", -32); }

BENCHMARK(BM_OpenBitmap8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenBitmap24)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenFits8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenFits16)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenFitsFloat)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
