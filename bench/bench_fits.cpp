// Opening a large FITS file: header, data and display bitmap, against a
// baseline that only reads the same file and byte-swaps its values.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/fits_input.h"

namespace {

namespace M = vt::ModVT;
const int kSide = bench::Side();

// Pads with blanks to the 80 characters of one FITS card; longer text would be cut to 80.
std::string Card(std::string text) {
  text.resize(80, ' ');
  return text;
}
// Lays out a card with the key in 8 columns, "= ", then the value right-aligned so that it ends in
// column 30 (8 + 2 + 20). The value must have at most 20 characters, since 20 - value.size() is
// unsigned and would wrap.
std::string Kw(const std::string& key, const std::string& value) {
  std::string k = key;
  k.resize(8, ' ');
  return Card(k + "= " + std::string(20 - value.size(), ' ') + value);
}

// Folder with a grey template, the working files and the two test files;
// removed at exit.
struct Files {
  std::string dir, int16Path, floatPath;

  Files() {
    dir = bench::MakeTempFolder("tandry-bench-XXXXXX");

    // 1078 = 14 + 40 + 256 * 4: the two BMP headers and a palette of 256 four-byte entries.
    std::vector<uint8_t> t(1078, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      // BMP fields are little-endian, so the lowest byte goes first.
      for (int i = 0; i < 4; ++i) t[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    t[0] = 'B', t[1] = 'M';
    put32(2, 1078), put32(10, 1078), put32(14, 40), put32(18, 1), put32(22, 1);
    t[26] = 1, t[28] = 8;
    // Entry i starts at 54 + 4 * i; equal blue, green and red make it grey level i, and the fourth
    // byte stays 0.
    for (int i = 0; i < 256; ++i) t[54 + 4 * i] = t[55 + 4 * i] = t[56 + 4 * i] = static_cast<uint8_t>(i);
    vt::WriteWholeFile(vt::JoinPath(dir, "gr_8.bm_"), t.data(), t.size());

    int16Path = vt::JoinPath(dir, "big16.fts");
    floatPath = vt::JoinPath(dir, "bigf.fts");
    Write(int16Path, 16, true);
    Write(floatPath, -32, false);
    // The globals are set here, so TheFiles() has to run before any open; the callers of OpenFile
    // do that when they evaluate its path argument.
    M::AppPath = dir;
    M::WorkPath = dir;
  }
  ~Files() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  static void Write(const std::string& path, int bitpix, bool bzero) {
    std::vector<std::string> cards = {Kw("SIMPLE", "T"), Kw("BITPIX", std::to_string(bitpix)), Kw("NAXIS", "2"),
                                      Kw("NAXIS1", std::to_string(kSide)), Kw("NAXIS2", std::to_string(kSide))};
    if (bzero) cards.push_back(Kw("BZERO", "32768")), cards.push_back(Kw("BSCALE", "1"));
    cards.push_back(Card("END"));
    std::vector<uint8_t> file;
    for (const auto& c : cards) file.insert(file.end(), c.begin(), c.end());
    // At most 8 cards (640 bytes) are written, so one 2880-byte block holds the header; Baseline
    // skips exactly that much.
    file.resize(2880, ' ');
    const size_t bytes = bitpix == 16 ? 2 : 4;
    size_t at = file.size();
    file.resize(at + static_cast<size_t>(kSide) * kSide * bytes);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x, at += bytes) {
        // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same data in
        // every run.
        seed = seed * 1664525u + 1013904223u;
        // A sky of gradient and noise.
        const uint32_t v = static_cast<uint32_t>(x * 7 + y * 3) + (seed >> 22);
        if (bitpix == 16) {
          // Flipping the top bit subtracts 32768 modulo 65536: 1000 (0x03E8) becomes 0x83E8, which
          // is -31768 as a signed value, and adding BZERO gives 1000 again.
          uint16_t r = static_cast<uint16_t>(v ^ 0x8000u);  // stored value less BZERO
          file[at] = static_cast<uint8_t>(r >> 8), file[at + 1] = static_cast<uint8_t>(r);
        } else {
          float f = static_cast<float>(v) * 0.37f - 1000.0f;
          uint32_t b;
          std::memcpy(&b, &f, 4);
          // FITS data are big-endian, so the top byte of the float's bits is written first.
          for (int k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(b >> (24 - 8 * k));
        }
      }
    }
    // Rounds up to whole 2880-byte blocks: at a side of 4096 the 16-bit file grows from 33557312
    // to 33557760 bytes.
    file.resize((file.size() + 2879) / 2880 * 2880, 0);
    vt::WriteWholeFile(path, file.data(), file.size());
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void OpenFile(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    // These globals outlive an iteration, so a failure left by an earlier open would otherwise be
    // taken for this one's.
    M::OpenImageCount = 0;
    M::OpenFailed = false;
    vt::ReadFitsHeader(path);
    vt::ReadFitsData(path);
    if (!M::OpenFailed) vt::MakeDisplayBitmap();
    if (M::OpenFailed || !M::FitsHeaderValid) {
      state.SkipWithError("the file did not open");
      // SkipWithError does not leave the loop by itself, hence the break.
      break;
    }
    benchmark::DoNotOptimize(M::PixelBytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(vt::FileLength(path)));
}

void BM_OpenInt16Bzero(benchmark::State& state) { OpenFile(state, TheFiles().int16Path); }
void BM_OpenFloat32(benchmark::State& state) { OpenFile(state, TheFiles().floatPath); }

// Baseline: read the whole file and byte-swap its values with a plain loop.
template <typename T>
void Baseline(benchmark::State& state, const std::string& path) {
  std::vector<uint8_t> file;
  std::vector<T> values(static_cast<size_t>(kSide) * kSide);
  for (auto _ : state) {
    vt::ReadWholeFile(path, file);
    const uint8_t* p = file.data() + 2880;
    for (size_t i = 0; i < values.size(); ++i, p += sizeof(T)) {
      // Shifting the bytes in from the top reads big-endian values whatever the host's order:
      // 0x83, 0xE8 gives 0x83E8.
      T v = 0;
      for (size_t k = 0; k < sizeof(T); ++k) v = static_cast<T>((v << 8) | p[k]);
      values[i] = v;
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

void BM_BaselineReadSwap16(benchmark::State& state) { Baseline<uint16_t>(state, TheFiles().int16Path); }
// The floats are swapped as 32-bit patterns; no arithmetic is done on them.
void BM_BaselineReadSwap32(benchmark::State& state) { Baseline<uint32_t>(state, TheFiles().floatPath); }

BENCHMARK(BM_BaselineReadSwap16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInt16Bzero)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadSwap32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFloat32)->Unit(benchmark::kMillisecond);

}  // namespace
