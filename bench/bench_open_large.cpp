// Opening a large FITS file the whole way an open takes it (header, data,
// display bitmap, the slot's copy), with the peak resident memory of the
// open as a counter, beside the floors it cannot beat: a plain read of the
// file into a fresh block, and a fill of a fresh single-precision array of
// the image's size. Run it with a large TANDRY_BENCH_SIDE (32767 is the
// largest image) on a machine with the memory for it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "pixels/fresh_buffer.h"

namespace {

namespace M = vt::ModVT;
const int kSide = bench::Side();


// A FITS file of kSide x kSide values of `bitpix` (8 or 16), a sky of
// gradient and noise, written row by row so that making it needs no block
// of its size.
void WriteSky(const std::string& path, int bitpix) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  using bench::FitsCard;
  std::string head = FitsCard("SIMPLE", "T") + FitsCard("BITPIX", std::to_string(bitpix)) + FitsCard("NAXIS", "2") +
                     FitsCard("NAXIS1", std::to_string(kSide)) + FitsCard("NAXIS2", std::to_string(kSide));
  if (bitpix == 16) head += FitsCard("BZERO", "32768") + FitsCard("BSCALE", "1");
  head += FitsCard("END", "");
  head.resize(2880, ' ');
  std::fwrite(head.data(), 1, head.size(), f);
  const size_t bytes = bitpix == 16 ? 2 : 1;
  std::vector<uint8_t> row(static_cast<size_t>(kSide) * bytes);
  uint32_t seed = 12345;
  int64_t written = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t v = static_cast<uint32_t>(x / 64 + y / 128) + (seed >> 26);
      if (bitpix == 16) {
        const uint16_t r = static_cast<uint16_t>((v * 97) ^ 0x8000u);
        row[2 * static_cast<size_t>(x)] = static_cast<uint8_t>(r >> 8);
        row[2 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(r);
      } else {
        row[static_cast<size_t>(x)] = static_cast<uint8_t>(v);
      }
    }
    if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) std::abort();
    written += static_cast<int64_t>(row.size());
  }
  std::vector<uint8_t> pad(static_cast<size_t>((2880 - written % 2880) % 2880), 0);
  std::fwrite(pad.data(), 1, pad.size(), f);
  if (std::fclose(f) != 0) std::abort();
}

struct Files {
  bench::TempFolder folder{"tandry-bench-open-XXXXXX"};
  std::string fits8, fits16;
  Files() {
    M::AppPath = bench::DataFolder();
    M::WorkPath = folder.path;
    fits8 = vt::JoinPath(folder.path, "sky8.fit");
    fits16 = vt::JoinPath(folder.path, "sky16.fit");
  }
  const std::string& Get(int bitpix) {
    std::string& p = bitpix == 16 ? fits16 : fits8;
    if (!vt::FileExists(p)) WriteSky(p, bitpix);
    return p;
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

// Nothing the open left behind survives into the next pass.
void ForgetImage() {
  M::ImageData.Clear();
  M::SlotData[0].Clear();
  std::vector<uint8_t>().swap(M::PixelBytes);
  M::FitsHeaderCards.clear();
  M::SlotHeaders[0].clear();
}

void Open(benchmark::State& state, int bitpix) {
  const std::string path = TheFiles().Get(bitpix);
  double peak = 0;
  // The resident peak is reset before each pass and read after it: the
  // counter is the pass's own peak.
  for (auto _ : state) {
    state.PauseTiming();
    ForgetImage();
    bench::ResetResidentPeak();
    state.ResumeTiming();
    M::OpenImageCount = 0;
    M::OpenFailed = false;
    vt::ReadFitsHeader(path);
    vt::ReadFitsData(path);
    if (!M::OpenFailed) vt::MakeDisplayBitmap();
    if (M::OpenFailed || !M::FitsHeaderValid || !vt::StoreSlot(0)) {
      state.SkipWithError("the file did not open");
      break;
    }
    benchmark::DoNotOptimize(M::PixelBytes.data());
    state.PauseTiming();
    peak = std::max(peak, bench::StatusGiB("VmHWM:"));
    state.ResumeTiming();
  }
  ForgetImage();
  state.counters["peak_GiB"] = peak;
  state.SetBytesProcessed(state.iterations() * vt::FileLength(path));
}

void BM_OpenFits8(benchmark::State& state) { Open(state, 8); }
void BM_OpenFits16(benchmark::State& state) { Open(state, 16); }

// The file read with one read() into a fresh block of its size.
void BM_ReadFileFresh(benchmark::State& state) {
  const std::string path = TheFiles().Get(8);
  const int64_t length = vt::FileLength(path);
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::ResetResidentPeak();
    state.ResumeTiming();
    auto* block = static_cast<uint8_t*>(vt::AllocateFresh(static_cast<size_t>(length)));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int64_t got = 0;
    while (fd >= 0 && got < length) {
      const ssize_t n = ::read(fd, block + got, static_cast<size_t>(length - got));
      if (n <= 0) break;
      got += n;
    }
    if (fd >= 0) ::close(fd);
    benchmark::DoNotOptimize(block);
    state.PauseTiming();
    peak = std::max(peak, bench::StatusGiB("VmHWM:"));
    state.ResumeTiming();
    std::free(block);
    if (got != length) state.SkipWithError("short read");
  }
  state.counters["peak_GiB"] = peak;
  state.SetBytesProcessed(state.iterations() * length);
}

// A fresh single-precision array of the image's size, every value written.
void BM_FillFreshSingles(benchmark::State& state) {
  const size_t n = static_cast<size_t>(kSide) * static_cast<size_t>(kSide);
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::ResetResidentPeak();
    state.ResumeTiming();
    auto* block = static_cast<float*>(vt::AllocateFresh(n * sizeof(float)));
    for (size_t i = 0; i < n; ++i) block[i] = static_cast<float>(i & 255);
    benchmark::DoNotOptimize(block);
    state.PauseTiming();
    peak = std::max(peak, bench::StatusGiB("VmHWM:"));
    state.ResumeTiming();
    std::free(block);
  }
  state.counters["peak_GiB"] = peak;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n * sizeof(float)));
}

BENCHMARK(BM_ReadFileFresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_FillFreshSingles)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenFits8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OpenFits16)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
