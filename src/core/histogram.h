// The histogram panel: counts per grey level, their logarithms, the decades
// of the count axis, and the lines and texts that draw the bars, the decade
// grid, the axis ticks and the labels. Everything here is plain data, so the
// histogram window and the enhancement windows' own panels draw from the
// same rules; the windows only paint the result.
//
// Counts are exact integers held in doubles (a Single stops counting at
// 2^24, and an image may hold up to 32767 x 32767 pixels of one level).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pixels/numbers.h"

namespace vt {

using HistogramCounts = std::array<double, 256>;
using HistogramLogs = std::array<Single, 256>;

// Adds the grey levels of a pixel block (rows of stride bytes, width pixels
// used per row, height rows) to counts. The row padding is not counted, nor
// any pixel that lies beyond the size bytes of the block.
void CountGreyLevels(const uint8_t* pixels, size_t size, int64_t width, int64_t height,
                     int64_t stride, HistogramCounts& counts);

// log10 of each count above 1 (computed as ln(count) / ln(10) in double,
// stored single), else 0.
void LogCounts(const HistogramCounts& counts, HistogramLogs& logs);

// Decades of the count axis: Int(largest log, at least 1) + 1; at least 2.
Single DecadesOf(const HistogramLogs& logs);

// Height of one decade in panel units: Int(160 / decades), at most 80.
Integer PixelsPerDecade(Single decades);

// --- drawing ---------------------------------------------------------------

struct PanelColour {
  int r = 0, g = 0, b = 0;
  bool foreground = false;  // the surface's own foreground colour
};
inline constexpr PanelColour kBarColour{232, 232, 232, false};
inline constexpr PanelColour kDecadeLineColour{176, 176, 176, false};
inline constexpr PanelColour kBlack{0, 0, 0, false};
inline constexpr PanelColour kForeground{0, 0, 0, true};

struct PanelLine {
  double x1, y1, x2, y2;
  PanelColour colour;
};
// A text placed by its top-left corner.
struct PanelText {
  double x, y;
  std::string text;
};
struct PanelDrawing {
  std::vector<PanelLine> lines;
  std::vector<PanelText> texts;
  void Clear() {
    lines.clear();
    texts.clear();
  }
};

// The bars and decade lines in the histogram picture's own coordinates
// (x -1..257, y -1 at the bottom to 162 at the top): a bar from (g, 0) to
// (g, pxPerDecade x log) for every level whose log is above 0, then a grid
// line from (-1, k x pxPerDecade) to (256, k x pxPerDecade) for
// k = 0..decades.
PanelDrawing HistogramBars(const HistogramLogs& logs, Single decades, Integer pxPerDecade);

// 10 to the power k with digits grouped by three ("1", "10", "1,000").
std::string DecadeLabel(int k, const std::string& groupSeparator = ",");

// The position of the histogram picture on the surface it is drawn beside.
struct PanelBox {
  int left, top, width, height;
};

// Decade ticks and labels right of the picture: for k = 0..decades a black
// tick from (xr, yb - k P) to (xr + 8, yb - k P) and the label at
// (xr + 10, yb - k P - 6), with yb = top + height - 1, xr = left + width + 4.
void AddDecadeTicks(PanelDrawing& d, const PanelBox& box, Single decades, Integer pxPerDecade,
                    const std::string& groupSeparator = ",");

// Grey-level ticks under the picture: (xl, yc)-(xl, yc + 5) and
// (xl + 254, yc)-(xl + 254, yc + 5) in the foreground colour.
void AddGreyLevelTicks(PanelDrawing& d, int xl, int yc);

// The histogram window's caption and grey-level labels for a pixel type:
// 8 bits "0" and "255"; 16 bits DataMin and DataMax rounded to whole
// numbers; 32 bits (integer or float) in the format "0.000E+00". Another
// type leaves the caption and draws no label (caption nullopt).
struct GreyLevelLabels {
  std::optional<std::string> caption;
  std::vector<PanelText> texts;
};
GreyLevelLabels LabelsForPixelType(Integer pixelType, Single dataMin, Single dataMax, int xl, int yc);

// The enhancement windows' labels, whatever the data: "0" at (xl - 3, y)
// and "255" at (xl + 245, y).
void AddPlainGreyLabels(PanelDrawing& d, int xl, int y);

// Letters spelled down a side: letters[i] at (x, y0 + i x dy).
void AddSideLetters(PanelDrawing& d, const std::string& letters, int x, int y0, int dy);

// The axes of an enhancement window's scaling-map box (left, top, height):
// ticks with "0" and "255" under and left of it, and "FINAL" down its left.
void AddStretchAxes(PanelDrawing& d, int left, int top, int height);

// The text of a number in the format "0.000E+00" (three decimals, a signed
// exponent of at least two digits).
std::string ScientificText(double v);
// The text of a value rounded half to even to a whole number.
std::string WholeNumberText(double v);

// --- the shared state --------------------------------------------------------

// LumHistogram and LogHistogram back to zeros.
void ClearHistogramArrays();
// Counts PixelBytes (ImageWidth x ImageHeight, RowStride) into
// LumHistogram, then fills LogHistogram and HistDecades; returns the
// pixels per decade.
Integer CountHistogram();
// LogHistogram and HistDecades from LumHistogram as it stands; returns the
// pixels per decade.
Integer UpdateHistogramScale();

}  // namespace vt
