/*
 * Counts the grey levels of the shared pixel block, turns the counts into base-10 logarithms and
 * lays out the histogram panel as lists of lines and texts. The values flow one way, from counts
 * to logarithms, to decades, to pixels per decade. The bars, the grid and the decade ticks line up
 * only when they are given the same decades and pixels per decade. Counting adds to LumHistogram,
 * so ClearHistogramArrays must run before a new picture is counted.
 */
#include "core/histogram.h"

#include "pixels/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ModVT.h"

namespace vt {

namespace {

using LevelTables = std::array<std::array<uint64_t, 256>, 4>;

// Four tables in turn, so a run of one level (a dark sky) does not wait on
// its own last increment.
void CountRows(const uint8_t* pixels, size_t size, int64_t used, int64_t stride, int64_t y0, int64_t y1,
               LevelTables& t) {
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t start = y * stride;
    if (start >= static_cast<int64_t>(size)) break;
    // A last row cut short is counted as far as it goes: with 1000 bytes, a stride of 300 and 298
    // pixels used, row 3 starts at 900 and adds 100 pixels, and row 4 ends the loop.
    const int64_t end = std::min<int64_t>(start + used, static_cast<int64_t>(size));
    const uint8_t* p = pixels + start;
    const int64_t n = end - start;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
      ++t[0][p[i]];
      ++t[1][p[i + 1]];
      ++t[2][p[i + 2]];
      ++t[3][p[i + 3]];
    }
    // The last one to three pixels of a row go to table 0; the four tables are summed later, so it
    // does not matter which one takes them.
    for (; i < n; ++i) ++t[0][p[i]];
  }
}

}  // namespace

void CountGreyLevels(const uint8_t* pixels, size_t size, int64_t width, int64_t height,
                     int64_t stride, HistogramCounts& counts) {
  if (!pixels || width <= 0 || height <= 0 || stride <= 0) return;
  // Capping the width at the stride keeps a row from running into the next one, which would count
  // pixels twice.
  const int64_t used = std::min(width, stride);
  // Counted in 64-bit integers, then added to the (exact) double counts;
  // large images by bands of rows on the pool's threads, each band with
  // tables of its own, the bands' counts summed afterwards (whole numbers,
  // so the order of the sums changes nothing).
  const int64_t minRows = std::max<int64_t>(1, (int64_t{1} << 18) / std::max<int64_t>(used, 1));
  // A band has at least 2^18 pixels when there is more than one: at width 1024 that is 256 rows,
  // so 1000 rows make 3 bands if there are that many workers. A small image gives 0 here and is
  // raised to 1.
  const int64_t bands = std::clamp<int64_t>(height / minRows, 1, WorkerCount());
  std::vector<LevelTables> t(static_cast<size_t>(bands), LevelTables{});
  if (bands == 1) {
    CountRows(pixels, size, used, stride, 0, height, t[0]);
  } else {
    RunTasks(bands, [&](int64_t b) {
      // Neighbouring bands compute their common edge by the same formula, so no row is missed or
      // counted twice: 1000 rows in 3 bands split at 333 and 666.
      CountRows(pixels, size, used, stride, height * b / bands, height * (b + 1) / bands, t[static_cast<size_t>(b)]);
    });
  }
  for (int g = 0; g < 256; ++g) {
    uint64_t sum = 0;
    for (const LevelTables& band : t) sum += band[0][g] + band[1][g] + band[2][g] + band[3][g];
    counts[g] += static_cast<double>(sum);
  }
}

// A level with a single pixel gets the same 0 as an empty one, and so no bar. The quotient for
// 1000 can fall a hair below 3 in double; storing it as Single rounds it to 3, so that DecadesOf
// returns 4 and not 3.
void LogCounts(const HistogramCounts& counts, HistogramLogs& logs) {
  for (int g = 0; g < 256; ++g)
    logs[g] = counts[g] > 1.0 ? static_cast<Single>(std::log(counts[g]) / std::log(10.0)) : 0.0f;
}

// A largest count of 50000 has the logarithm 4.699, which gives 5 decades, and PixelsPerDecade
// then gives 32.
Single DecadesOf(const HistogramLogs& logs) {
  Single m = 1.0f;
  for (Single v : logs) m = std::max(m, v);
  return std::floor(m) + 1.0f;
}

Integer PixelsPerDecade(Single decades) {
  // The negated test also catches a NaN, which would otherwise reach the cast to Integer.
  if (!(decades >= 2.0f)) return 80;
  return static_cast<Integer>(std::floor(160.0f / decades));
}

PanelDrawing HistogramBars(const HistogramLogs& logs, Single decades, Integer pxPerDecade) {
  PanelDrawing d;
  for (int g = 0; g < 256; ++g)
    if (logs[g] > 0.0f)
      d.lines.push_back({static_cast<double>(g), 0.0, static_cast<double>(g),
                         static_cast<double>(pxPerDecade) * logs[g], kBarColour});
  // Both ends of the axis get a line, so 5 decades draw 6 lines, at 0, 32 and so on up to 160.
  const int k1 = static_cast<int>(decades);
  for (int k = 0; k <= k1; ++k) {
    const double y = static_cast<double>(k) * pxPerDecade;
    d.lines.push_back({-1.0, y, 256.0, y, kDecadeLineColour});
  }
  return d;
}

std::string DecadeLabel(int k, const std::string& groupSeparator) {
  std::string digits = "1" + std::string(static_cast<size_t>(std::max(k, 0)), '0');
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A separator goes in wherever the number of digits still to come is a multiple of three: for
    // k = 4 that is before the third of five digits, giving "10,000".
    if (i > 0 && (n - i) % 3 == 0) out += groupSeparator;
    out += digits[i];
  }
  return out;
}

void AddDecadeTicks(PanelDrawing& d, const PanelBox& box, Single decades, Integer pxPerDecade,
                    const std::string& groupSeparator) {
  const int yb = box.top + box.height - 1;
  const int xr = box.left + box.width + 4;
  const int k1 = static_cast<int>(decades);
  for (int k = 0; k <= k1; ++k) {
    // Here y grows downwards, while in HistogramBars it grows upwards, hence the subtraction. With
    // top 10, height 164 and 32 pixels per decade, the tick for k = 2 is at 173 - 64 = 109.
    const int y = yb - k * pxPerDecade;
    d.lines.push_back({double(xr), double(y), double(xr + 8), double(y), kBlack});
    d.texts.push_back({double(xr + 10), double(y - 6), DecadeLabel(k, groupSeparator)});
  }
}

void AddGreyLevelTicks(PanelDrawing& d, int xl, int yc) {
  d.lines.push_back({double(xl), double(yc), double(xl), double(yc + 5), kForeground});
  d.lines.push_back({double(xl + 254), double(yc), double(xl + 254), double(yc + 5), kForeground});
}

std::string ScientificText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3E", v);
  return buf;
}

std::string WholeNumberText(double v) {
  double r = RoundHalfEven(v);
  if (r == 0.0) r = 0.0;  // no "-0"
  // The largest double has 309 digits before the point, so every finite value fits with its sign.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", r);
  return buf;
}

GreyLevelLabels LabelsForPixelType(Integer pixelType, Single dataMin, Single dataMax, int xl, int yc) {
  GreyLevelLabels out;
  const double y = yc + 7;
  switch (pixelType) {
    case 1:
      out.caption = "Image Histogram at 8 Bits Per Pixel";
      out.texts.push_back({double(xl - 3), y, "0"});
      out.texts.push_back({double(xl + 245), y, "255"});
      break;
    case 2: {
      out.caption = "  Image Histogram (BITPIX = 16)";
      const double low = RoundHalfEven(static_cast<double>(dataMin));
      const double a = std::fabs(low);
      // The label moves further left as its number gets longer. The rounded value decides, so 9.6,
      // shown as "10", is shifted by 8 and not by 3.
      const int dx = a < 10.0 ? -3 : (a >= 1000.0 ? -13 : -8);
      out.texts.push_back({double(xl + dx), y, WholeNumberText(dataMin)});
      out.texts.push_back({double(xl + 240), y, WholeNumberText(dataMax)});
      break;
    }
    case 4:
    case -4:
      out.caption = std::string("  Image Histogram (BITPIX = ") + (pixelType == 4 ? "32" : "-32") + ")";
      out.texts.push_back({double(xl - 13), y, ScientificText(dataMin)});
      out.texts.push_back({double(xl + 230), y, ScientificText(dataMax)});
      break;
    default:
      break;
  }
  return out;
}

void AddPlainGreyLabels(PanelDrawing& d, int xl, int y) {
  d.texts.push_back({double(xl - 3), double(y), "0"});
  d.texts.push_back({double(xl + 245), double(y), "255"});
}

void AddSideLetters(PanelDrawing& d, const std::string& letters, int x, int y0, int dy) {
  for (size_t i = 0; i < letters.size(); ++i)
    d.texts.push_back({double(x), double(y0 + static_cast<int>(i) * dy), std::string(1, letters[i])});
}

void AddStretchAxes(PanelDrawing& d, int ls, int ts, int hs) {
  // Both scales span 159 pixels from level 0 to level 255, whatever hs is: across from ls to ls +
  // 159, and up from ys - 1 to ys - 160.
  const int ys = ts + hs;
  auto line = [&d](int x1, int y1, int x2, int y2) {
    d.lines.push_back({double(x1), double(y1), double(x2), double(y2), kForeground});
  };
  auto text = [&d](int x, int y, const char* t) { d.texts.push_back({double(x), double(y), t}); };
  line(ls, ys, ls, ys + 6);
  text(ls - 3, ys + 8, "0");
  line(ls + 159, ys, ls + 159, ys + 6);
  text(ls + 150, ys + 8, "255");
  line(ls, ys - 1, ls - 6, ys - 1);
  text(ls - 14, ys - 6, "0");
  line(ls - 6, ys - 160, ls, ys - 160);
  text(ls - 28, ys - 165, "255");
  AddSideLetters(d, "FINAL", ls - 15, ts + 50, 12);
}

void ClearHistogramArrays() {
  ModVT::LumHistogram.fill(0.0);
  ModVT::LogHistogram.fill(0.0f);
}

// Works on the counts as they stand, so it also serves after RefreshDisplayBitmap, which stores
// new counts but leaves the logarithms at zero.
Integer UpdateHistogramScale() {
  LogCounts(ModVT::LumHistogram, ModVT::LogHistogram);
  ModVT::HistDecades = DecadesOf(ModVT::LogHistogram);
  return PixelsPerDecade(ModVT::HistDecades);
}

Integer CountHistogram() {
  CountGreyLevels(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(), static_cast<int64_t>(ModVT::ImageWidth),
                  static_cast<int64_t>(ModVT::ImageHeight), ModVT::RowStride, ModVT::LumHistogram);
  return UpdateHistogramScale();
}

}  // namespace vt
