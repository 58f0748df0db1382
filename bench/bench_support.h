// Setup and baselines that several benchmark programs share: a scratch
// folder, the data files' folder, working bitmaps of random grey levels, a
// prepared 16-bit slot, and the plain copies and writes the
// operations are measured against. Kept in one place so that every program
// measures its baseline the same way.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/ModVT.h"
#include "formats/fits_output.h"
#include "formats/working_bitmap.h"
#include "pixels/pixel_block.h"

namespace bench {

// The side of the square images a program measures: TANDRY_BENCH_SIDE, or
// 4096 when it is not set. Read once and recorded in the benchmark context
// as "side", so every report says what it measured. A value that is not a
// whole number from 16 to 32767 (the largest side of a bitmap here) stops
// the program rather than measuring some other size. Call it before the
// benchmarks run (from a namespace-scope constant or at registration): the
// context is printed first. The programs' comments give the sizes at the
// default side.
inline int Side() {
  static const int side = [] {
    long s = 4096;
    if (const char* v = std::getenv("TANDRY_BENCH_SIDE"); v && *v) {
      char* end = nullptr;
      s = std::strtol(v, &end, 10);
      if (*end != '\0' || s < 16 || s > 32767) {
        std::fprintf(stderr, "TANDRY_BENCH_SIDE=%s is not a side from 16 to 32767\n", v);
        std::exit(2);
      }
    }
    benchmark::AddCustomContext("side", std::to_string(s));
    return static_cast<int>(s);
  }();
  return side;
}

// A fresh folder under the system's temporary folder; `pattern` ends in
// "XXXXXX" as mkdtemp wants. Aborts when none can be made: a benchmark
// without its folder would only measure failures.
inline std::string MakeTempFolder(const char* pattern) {
  std::string templ = (std::filesystem::temp_directory_path() / pattern).string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  return buf.data();
}

// A scratch folder that is removed with everything in it when the program
// ends (held in a function-local static).
struct TempFolder {
  std::string path;
  explicit TempFolder(const char* pattern) : path(MakeTempFolder(pattern)) {}
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

// The folder of the data files: TANDRY_DATA_DIR, else the program's own.
inline std::string DataFolder() {
  if (const char* d = std::getenv("TANDRY_DATA_DIR")) return d;
  std::vector<char> buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string exe(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.find_last_of('/'));
}

// A w x h working bitmap at `path` on the grey template `templ`, its levels
// drawn from `rng` row after row (so one generator gives several files in
// turn). Aborts when it cannot be written.
inline void WriteRandomGreyBitmap(const std::string& path, const std::string& templ, int w, int h,
                                  std::mt19937& rng) {
  std::vector<uint8_t> px(static_cast<size_t>(vt::RowStrideOf(w)) * static_cast<size_t>(h));
  for (auto& v : px) v = static_cast<uint8_t>(rng());
  if (!vt::WriteWorkingBitmap(path, templ,
                              vt::StandardFields(static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                 static_cast<uint32_t>(px.size())),
                              px.data(), px.size()))
    std::abort();
}

// Slot 0 holds `data` as an open 16-bit FITS image and is the current one,
// as a 16-bit save finds it.
inline void InstallSixteenBitSlot(vt::SingleArray2D data) {
  namespace M = vt::ModVT;
  M::ResetState();
  const auto width = static_cast<vt::Single>(data.width);
  const auto height = static_cast<vt::Single>(data.height);
  M::SlotData[0] = std::move(data);
  M::SlotPixelType[0] = 2;
  M::SlotNames[0] = "bench.fts";
  M::CurrentSlot = 0;
  M::OpenImageCount = 1;
  M::ImageWidth = width;
  M::ImageHeight = height;
  M::FitsComment = vt::MakeFitsComment("benchmark");
}

// The floor for a pass that reads `bytes` and writes as many: memcpy into
// a buffer that already exists.
inline void MemcpyLoop(benchmark::State& state, const void* src, void* dst, size_t bytes) {
  for (auto _ : state) {
    std::memcpy(dst, src, bytes);
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The same between two buffers of its own.
inline void MemcpyBaseline(benchmark::State& state, size_t bytes) {
  std::vector<uint8_t> src(bytes, 1), dst(bytes, 2);
  MemcpyLoop(state, src.data(), dst.data(), bytes);
}

// The floor for writing a file of `bytes` bytes: one plain write() of them.
inline void PlainWriteLoop(benchmark::State& state, const std::string& path, int64_t bytes) {
  std::vector<uint8_t> data(static_cast<size_t>(bytes), 1);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const ssize_t w = ::write(fd, data.data(), data.size());
    ::close(fd);
    if (w != static_cast<ssize_t>(data.size())) state.SkipWithError("short write");
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// An 80-character FITS card: the keyword, and the value right-aligned to
// column 30 (no value: the keyword alone, as END).
inline std::string FitsCard(const std::string& key, const std::string& value) {
  std::string k = key;
  k.resize(8, ' ');
  std::string c = value.empty() ? k : k + "= " + std::string(20 - value.size(), ' ') + value;
  c.resize(80, ' ');
  return c;
}

// The process's resident peak, reset (so that it is a pass's own when read
// after it) and read from the kernel's high-water mark.
inline void ResetResidentPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}
// A memory line of /proc/self/status ("VmHWM:", "VmRSS:") in GiB.
inline double StatusGiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0)
      return std::strtod(line.c_str() + std::strlen(field), nullptr) / (1024.0 * 1024.0);
  return 0;
}

}  // namespace bench
