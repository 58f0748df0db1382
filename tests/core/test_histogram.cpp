/*
 * Checks the histogram from counting to drawing: grey levels are counted out of a padded pixel
 * block, then turned into logarithms, decades and pixels per decade, which set the bars, decade
 * lines and ticks. ScaleOf runs the three scaling steps in order, as each needs the result of the
 * one before. Drawing is judged from the lines and texts collected in a PanelDrawing. One test
 * works through the shared ModVT values instead, and the last compares large blocks with a plain
 * reference count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ModVT.h"
#include "core/histogram.h"
#include "support/test_support.h"

using namespace vt;
using vt::test::ModuleTest;

namespace {
struct Scale {
  HistogramLogs logs;
  Single decades;
  Integer ppd;
};
Scale ScaleOf(const HistogramCounts& c) {
  Scale s{};
  LogCounts(c, s.logs);
  s.decades = DecadesOf(s.logs);
  s.ppd = PixelsPerDecade(s.decades);
  return s;
}
// Picks the decade lines out of the drawing by their span, one unit past levels 0 and 255 on
// either side, and keeps their drawing order. The exact comparison works because these small whole
// numbers have no rounding error.
std::vector<double> DecadeLineHeights(const PanelDrawing& d) {
  std::vector<double> ys;
  for (const PanelLine& l : d.lines)
    if (l.x1 == -1.0 && l.x2 == 256.0) ys.push_back(l.y1);
  return ys;
}
// A bar is a vertical line, so equal x ends tell it from a decade line; each true comparison adds
// 1.
int Bars(const PanelDrawing& d) {
  int n = 0;
  for (const PanelLine& l : d.lines) n += (l.x1 == l.x2);
  return n;
}
}  // namespace

TEST(Histogram, RowPaddingAndBytesPastTheBlockAreNotCounted) {
  // 5 pixels wide, stride 8, 3 rows: the padding holds 7s, the pixels 0 and 9.
  std::vector<uint8_t> px(24, 7);
  // Column 2 holds the 9 in each of the 3 rows, leaving 4 x 3 = 12 zeros; a counted padding byte
  // would show up at level 7.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) px[y * 8 + x] = (x == 2) ? 9 : 0;
  HistogramCounts c{};
  CountGreyLevels(px.data(), px.size(), 5, 3, 8, c);
  EXPECT_EQ(c[0], 12.0);
  EXPECT_EQ(c[9], 3.0);
  EXPECT_EQ(c[7], 0.0);
  // A block shorter than its header claims: only the bytes there are counted.
  HistogramCounts shortBlock{};
  CountGreyLevels(px.data(), 10, 5, 3, 8, shortBlock);
  EXPECT_EQ(shortBlock[0] + shortBlock[9], 7.0);  // row 0 and 2 pixels of row 1
  // Counting adds to what is there.
  CountGreyLevels(px.data(), px.size(), 5, 3, 8, c);
  EXPECT_EQ(c[0], 24.0);
}

// The expected decades are the whole part of the largest logarithm plus one, but at least 2: 99
// gives 1 + 1 = 2 and 100 gives 2 + 1 = 3. The pixels per decade match 160 / decades cut to a
// whole number, so 7 decades give 22, not 23.
TEST(Histogram, DecadesAndPixelsPerDecade) {
  struct Case {
    double largest;
    Single log;
    Single decades;
    Integer ppd;
  } cases[] = {
      {10, 1.0f, 2, 80},        {99, std::log10(99.0f), 2, 80}, {100, 2.0f, 3, 53},
      {1000, 3.0f, 4, 40},      {1e6, 6.0f, 7, 22},             {2, std::log10(2.0f), 2, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largest);
    HistogramCounts counts{};
    counts[17] = c.largest;
    // A single pixel has logarithm 0, so this second level must not affect the scale.
    counts[200] = 1;
    Scale s = ScaleOf(counts);
    EXPECT_FLOAT_EQ(s.logs[17], c.log);
    EXPECT_EQ(s.logs[200], 0.0f);
    EXPECT_EQ(s.decades, c.decades);
    EXPECT_EQ(s.ppd, c.ppd);
  }
  // No level above one pixel: still two decades.
  HistogramCounts ones{};
  ones.fill(1);
  EXPECT_EQ(DecadesOf(ScaleOf(ones).logs), 2.0f);
}

TEST(Histogram, BarsAndDecadeLines) {
  HistogramCounts c{};
  c[0] = 10;
  c[5] = 1;  // one pixel: log 0, no bar
  c[255] = 3;
  Scale s = ScaleOf(c);
  PanelDrawing d = HistogramBars(s.logs, s.decades, s.ppd);
  EXPECT_EQ(Bars(d), 2);
  EXPECT_EQ(DecadeLineHeights(d), (std::vector<double>{0, 80, 160}));
  // Bars come first, in order of level, and the decade lines follow. Level 0 holds 10 pixels, so
  // its bar is log 1 x 80 = 80 high; level 255 supplies the second bar.
  const PanelLine& bar = d.lines[0];
  EXPECT_EQ(bar.x1, 0.0);
  EXPECT_EQ(bar.y1, 0.0);
  EXPECT_DOUBLE_EQ(bar.y2, 80.0);
  EXPECT_EQ(bar.colour.r, 232);
  EXPECT_EQ(d.lines.back().colour.r, 176);
  EXPECT_EQ(d.lines[1].x1, 255.0);

  // Seven decades of 22 pixels need eight lines, the last at 7 x 22 = 154, because both ends of
  // the axis are drawn.
  HistogramCounts million{};
  million[128] = 1e6;
  Scale m = ScaleOf(million);
  EXPECT_EQ(DecadeLineHeights(HistogramBars(m.logs, m.decades, m.ppd)),
            (std::vector<double>{0, 22, 44, 66, 88, 110, 132, 154}));
}

TEST(Histogram, CountsStayExactBeyondWhereASingleStops) {
  // 2^24 + 3 pixels of one level: a Single count stops at 2^24.
  const int64_t n = (int64_t{1} << 24) + 3;
  std::vector<uint8_t> px(static_cast<size_t>(n), 42);
  HistogramCounts c{};
  // The whole block is a single row, with width and stride both n, so the row length too must be
  // carried beyond 2^24.
  CountGreyLevels(px.data(), px.size(), n, 1, n, c);
  EXPECT_EQ(c[42], static_cast<double>(n));
  // 10^8 pixels in a level give 8 decades and a ninth on the axis.
  HistogramCounts big{};
  big[3] = 1e8;
  EXPECT_EQ(ScaleOf(big).decades, 9.0f);
}

TEST(Histogram, DecadeLabelsGroupDigitsByThree) {
  const char* expected[] = {"1", "10", "100", "1,000", "10,000", "100,000", "1,000,000", "10,000,000"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(DecadeLabel(k), expected[k]);
  // The group separator can be replaced; only the character between the digit groups changes.
  EXPECT_EQ(DecadeLabel(4, "."), "10.000");
}

TEST(Histogram, DecadeTicksBesideThePicture) {
  PanelDrawing d;
  // The box is given as left, top, width and height. Seven decades again make eight ticks, running
  // upwards from the bottom edge, each with its own label.
  AddDecadeTicks(d, {16, 8, 255, 163}, 7, 22);
  ASSERT_EQ(d.lines.size(), 8u);
  ASSERT_EQ(d.texts.size(), 8u);
  // yb = 8 + 163 - 1 = 170, xr = 16 + 255 + 4 = 275.
  EXPECT_EQ(d.lines[0].x1, 275.0);
  EXPECT_EQ(d.lines[0].x2, 283.0);
  EXPECT_EQ(d.lines[0].y1, 170.0);
  EXPECT_EQ(d.lines[7].y1, 170.0 - 154.0);
  // A label starts 2 units right of its tick's end and 6 above the tick.
  EXPECT_EQ(d.texts[7].x, 285.0);
  EXPECT_EQ(d.texts[7].y, 170.0 - 154.0 - 6.0);
  EXPECT_EQ(d.texts[7].text, "10,000,000");
  EXPECT_FALSE(d.lines[0].colour.foreground);
  EXPECT_EQ(d.lines[0].colour.r, 0);
}

TEST(Histogram, GreyLevelLabelsByPixelType) {
  const int xl = 16, yc = 171;
  // Type 1 shows 0 and 255 whatever the data range is. Type 2 rounds the range half to even, so
  // 9.5 and 10.5 both read 10 and -0.4 reads 0 without a sign. Types 4 and -4 use exponent form.
  // The left label moves further left as it grows: 3 units for "5", 8 for "-50", 13 for "-1000".
  struct Case {
    Integer type;
    Single mn, mx;
    const char* caption;  // nullptr: unchanged
    const char* left;
    int leftDx;
    const char* right;
    int rightDx;
  } cases[] = {
      {1, 5, 900, "Image Histogram at 8 Bits Per Pixel", "0", -3, "255", 245},
      {2, 5, 900, "  Image Histogram (BITPIX = 16)", "5", -3, "900", 240},
      {2, -50, 900, "  Image Histogram (BITPIX = 16)", "-50", -8, "900", 240},
      {2, -1000.4f, 32767, "  Image Histogram (BITPIX = 16)", "-1000", -13, "32767", 240},
      {2, 9.5f, 10.5f, "  Image Histogram (BITPIX = 16)", "10", -8, "10", 240},
      {2, -0.4f, 2.5f, "  Image Histogram (BITPIX = 16)", "0", -3, "2", 240},
      {4, -12, 0.25f, "  Image Histogram (BITPIX = 32)", "-1.200E+01", -13, "2.500E-01", 230},
      {-4, 0, 123456, "  Image Histogram (BITPIX = -32)", "0.000E+00", -13, "1.235E+05", 230},
      {0, 0, 1, nullptr, nullptr, 0, nullptr, 0},
      {3, 0, 1, nullptr, nullptr, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.mn);
    GreyLevelLabels l = LabelsForPixelType(c.type, c.mn, c.mx, xl, yc);
    // Types 0 and 3 have neither caption nor labels, so the loop must move on before the checks
    // below compare with null pointers.
    if (!c.caption) {
      EXPECT_FALSE(l.caption.has_value());
      EXPECT_TRUE(l.texts.empty());
      continue;
    }
    ASSERT_TRUE(l.caption.has_value());
    EXPECT_EQ(*l.caption, c.caption);
    // Stops the test here if a label is absent, before the list is indexed.
    ASSERT_EQ(l.texts.size(), 2u);
    EXPECT_EQ(l.texts[0].text, c.left);
    EXPECT_EQ(l.texts[0].x, xl + c.leftDx);
    EXPECT_EQ(l.texts[0].y, yc + 7);
    EXPECT_EQ(l.texts[1].text, c.right);
    EXPECT_EQ(l.texts[1].x, xl + c.rightDx);
  }
}

// Both helpers append to the same drawing, so the plain labels keep places 0 and 1: x = 11 - 3 = 8
// and x = 11 + 245 = 256.
TEST(Histogram, EnhancementPanelAxes) {
  PanelDrawing d;
  AddPlainGreyLabels(d, 11, 200);
  AddStretchAxes(d, 300, 50, 160);
  ASSERT_GE(d.texts.size(), 2u);
  EXPECT_EQ(d.texts[0].text, "0");
  EXPECT_EQ(d.texts[0].x, 8.0);
  EXPECT_EQ(d.texts[1].text, "255");
  EXPECT_EQ(d.texts[1].x, 256.0);
  // ys = 210: the "255" beside the box at (Ls - 28, ys - 165), FINAL at Ls - 15.
  bool found255 = false;
  std::string letters;
  // The stretch labels are searched for by position, not by index. Joining the texts at x = 285 in
  // drawing order lets a word drawn letter by letter still read as FINAL.
  for (const PanelText& t : d.texts) {
    if (t.text == "255" && t.x == 272.0 && t.y == 45.0) found255 = true;
    if (t.x == 285.0) letters += t.text;
  }
  EXPECT_TRUE(found255);
  EXPECT_EQ(letters, "FINAL");
  EXPECT_EQ(d.lines.size(), 4u);
}

class HistogramState : public ModuleTest {};

TEST_F(HistogramState, CountsThePixelBlockOnShow) {
  ModVT::ImageWidth = 3;
  ModVT::ImageHeight = 2;
  ModVT::RowStride = 4;
  // Three pixels and one padding byte make a row; the 99s are padding and must stay uncounted.
  ModVT::PixelBytes = {1, 1, 1, 99, 2, 2, 1, 99};
  // Counting adds to what is there, so the shared arrays are cleared first.
  ClearHistogramArrays();
  // The decades are left in ModVT::HistDecades while the pixels per decade come back as the
  // result: log 4 is about 0.6, hence 2 decades and 80.
  Integer ppd = CountHistogram();
  EXPECT_EQ(ModVT::LumHistogram[1], 4.0);
  EXPECT_EQ(ModVT::LumHistogram[2], 2.0);
  EXPECT_EQ(ModVT::LumHistogram[99], 0.0);
  EXPECT_FLOAT_EQ(ModVT::LogHistogram[1], std::log10(4.0f));
  EXPECT_EQ(ModVT::HistDecades, 2.0f);
  EXPECT_EQ(ppd, 80);
}

namespace {

// A block large enough to be counted in bands on several threads: the same
// counts as one plain pass, padding and a block cut short included.
TEST(CountGreyLevelsBands, LargeBlocksCountAsOnePlainPass) {
  struct Case {
    int64_t w, h, stride;
    size_t cut;  // bytes left out at the end
  };
  // The shapes cover padded rows, rows without padding, a block cut short and very many tiny rows.
  // The cut one keeps 2000000 - 1234567 = 765433 bytes, so it ends 433 bytes into row 765.
  const Case cases[] = {{1501, 1003, 1504, 0}, {4096, 300, 4096, 0}, {999, 2000, 1000, 1234567}, {3, 200000, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    std::vector<uint8_t> px(static_cast<size_t>(c.stride * c.h));
    // A fixed formula gives the same bytes on every run. It fills the padding as well, so wrongly
    // counted padding would raise the totals.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const size_t size = px.size() - c.cut;
    std::array<double, 256> plain{};
    for (int64_t y = 0; y < c.h; ++y)
      for (int64_t x = 0; x < c.w; ++x) {
        // The reference visits pixels one by one and drops those whose index lies at or past the
        // shortened size.
        const size_t at = static_cast<size_t>(y * c.stride + x);
        if (at < size && y * c.stride < static_cast<int64_t>(size)) plain[px[at]] += 1;
      }
    vt::HistogramCounts counts{};
    counts[7] = 5;  // added to, not cleared
    // The reference gets the same head start, so the two stay comparable only if counting adds to
    // level 7.
    plain[7] += 5;
    vt::CountGreyLevels(px.data(), size, c.w, c.h, c.stride, counts);
    for (int g = 0; g < 256; ++g) ASSERT_EQ(counts[g], plain[g]) << g;
  }
}

}  // namespace
