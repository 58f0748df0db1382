#include "enhance/ops/level_map.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pixels/block_access.h"
#include "pixels/parallel.h"

namespace vt {

namespace {

constexpr int64_t kChunk = int64_t{1} << 18;  // bytes per task of a flat pass

// Eight lookups per step: one 64-bit load and store instead of eight byte
// loads and stores, which leaves the table reads as the only byte traffic.
void MapRange(const uint8_t* src, uint8_t* dst, int64_t n, const uint8_t* t) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, src + i, 8);
    uint64_t r = static_cast<uint64_t>(t[w & 255]) | static_cast<uint64_t>(t[(w >> 8) & 255]) << 8 |
                 static_cast<uint64_t>(t[(w >> 16) & 255]) << 16 |
                 static_cast<uint64_t>(t[(w >> 24) & 255]) << 24 |
                 static_cast<uint64_t>(t[(w >> 32) & 255]) << 32 |
                 static_cast<uint64_t>(t[(w >> 40) & 255]) << 40 |
                 static_cast<uint64_t>(t[(w >> 48) & 255]) << 48 | static_cast<uint64_t>(t[w >> 56]) << 56;
    std::memcpy(dst + i, &r, 8);
  }
  for (; i < n; ++i) dst[i] = t[src[i]];
}

// Four tables in turn, so a run of one level (a dark sky) does not wait on
// its own last increment.
void CountRows(const uint8_t* p, size_t size, int64_t width, int64_t stride, int64_t y0, int64_t y1,
               std::array<std::array<uint64_t, 256>, 4>& t) {
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t start = y * stride;
    if (start >= static_cast<int64_t>(size)) break;
    const int64_t n = std::min<int64_t>(width, static_cast<int64_t>(size) - start);
    const uint8_t* r = p + start;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
      ++t[0][r[i]];
      ++t[1][r[i + 1]];
      ++t[2][r[i + 2]];
      ++t[3][r[i + 3]];
    }
    for (; i < n; ++i) ++t[0][r[i]];
  }
}

}  // namespace

LevelTable IdentityTable() {
  LevelTable t{};
  for (int v = 0; v < 256; ++v) t[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
  return t;
}

void MapLevels(const uint8_t* src, uint8_t* dst, size_t n, const LevelTable& table) {
  if (n == 0) return;
  const int64_t count = static_cast<int64_t>(n);
  const uint8_t* t = table.data();
  ParallelFor((count + kChunk - 1) / kChunk, 1, [=](int64_t c0, int64_t c1) {
    const int64_t begin = c0 * kChunk;
    MapRange(src + begin, dst + begin, std::min(count, c1 * kChunk) - begin, t);
  });
}

PixelBlock MapLevels(const PixelBlock& src, const LevelTable& table) {
  PixelBlock out;
  out.width = src.width;
  out.height = src.height;
  out.stride = src.stride;
  out.bytes.resize(src.bytes.size());
  MapLevels(src.bytes.data(), out.bytes.data(), src.bytes.size(), table);
  return out;
}

void MapLevelsInPlace(PixelBlock& block, const LevelTable& table) {
  MapLevels(block.bytes.data(), block.bytes.data(), block.bytes.size(), table);
}

LevelCounts CountLevels(const PixelBlock& block) {
  LevelCounts counts{};
  if (!Walkable(block) || block.width == 0 || block.height == 0 || block.bytes.empty()) return counts;
  const int64_t width = block.width, height = block.height, stride = block.stride;
  const uint8_t* p = block.bytes.data();
  const size_t size = block.bytes.size();
  // At most one partial count per thread; the counts are whole numbers, so
  // the order in which they are added does not matter.
  const int64_t rowsPerTask = RowsFor(width, int64_t{1} << 19);
  const int64_t tasks = std::clamp<int64_t>(height / rowsPerTask, 1, WorkerCount());
  std::vector<std::array<std::array<uint64_t, 256>, 4>> parts(static_cast<size_t>(tasks));
  for (auto& part : parts)
    for (auto& t : part) t.fill(0);
  RunTasks(tasks, [&](int64_t k) {
    CountRows(p, size, width, stride, height * k / tasks, height * (k + 1) / tasks, parts[static_cast<size_t>(k)]);
  });
  for (const auto& part : parts)
    for (const auto& t : part)
      for (int g = 0; g < 256; ++g) counts[static_cast<size_t>(g)] += t[static_cast<size_t>(g)];
  return counts;
}

}  // namespace vt
