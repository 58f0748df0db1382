// Setup and baselines that several benchmark programs share: a scratch
// folder, a prepared 16-bit slot, and the plain copies and writes the
// operations are measured against. Kept in one place so that every program
// measures its baseline the same way.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/ModVT.h"
#include "formats/fits_output.h"

namespace bench {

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

}  // namespace bench
