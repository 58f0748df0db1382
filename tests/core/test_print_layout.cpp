#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/ModVT.h"
#include "core/print_layout.h"
#include "support/test_support.h"

using namespace vt;
using vt::test::ModuleTest;

namespace {
// A page of 600 x 800 picture units: one unit is one twip here.
PrintPage Page(Single w = 600, Single h = 800) { return {w, h}; }
PrintPicture Picture(Single w, Single h, Single left = 0, Single top = 0) {
  PrintPicture p;
  p.scaleLeft = left;
  p.scaleTop = top;
  p.scaleWidth = w;
  p.scaleHeight = h;
  p.twipsPerUnitX = 1;
  p.twipsPerUnitY = 1;
  return p;
}
}  // namespace

TEST(PrintLayout, CasesOnAPortraitPage) {
  struct Case {
    Single w, h;
    bool scaled;
    Single reduction, offsetX, offsetY;
    PrinterScale scale;
  } cases[] = {
      // Wider than the page: spans the page width, centred vertically.
      {1200, 400, true, 2.0f, 0.0f, 300.0f, {0, 0, 600, 800}},
      // Taller: spans the page height, centred horizontally.
      {300, 900, true, 1.125f, (600.0f - 300.0f / 1.125f) / 2.0f, 0.0f, {0, 0, 600, 800}},
      // Fits: the page is laid around the picture's centre.
      {400, 300, false, 0, 0, 0, {-100, -250, 500, 550}},
      // The page's own aspect: the height branch.
      {900, 1200, true, 1.5f, 0.0f, 0.0f, {0, 0, 600, 800}},
      // Exactly the page: not larger in either direction.
      {600, 800, false, 0, 0, 0, {0, 0, 600, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    auto l = LayOutPrint(Page(), Picture(c.w, c.h));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->scaled, c.scaled);
    if (c.scaled) {
      EXPECT_FLOAT_EQ(l->reduction, c.reduction);
      EXPECT_FLOAT_EQ(l->offsetX, c.offsetX);
      EXPECT_FLOAT_EQ(l->offsetY, c.offsetY);
    }
    EXPECT_FLOAT_EQ(l->scale.x1, c.scale.x1);
    EXPECT_FLOAT_EQ(l->scale.y1, c.scale.y1);
    EXPECT_FLOAT_EQ(l->scale.x2, c.scale.x2);
    EXPECT_FLOAT_EQ(l->scale.y2, c.scale.y2);
  }
  // 166.67 to two decimals.
  EXPECT_NEAR(LayOutPrint(Page(), Picture(300, 900))->offsetX, 166.67f, 0.01f);
}

TEST(PrintLayout, PageInTwipsIsBroughtIntoPictureUnits) {
  // A 4 x 3 inch page (5760 x 4320 twips) and a picture in screen pixels
  // (15 twips each): 384 x 288 pixels of page.
  PrintPicture pic = Picture(100, 50, 0, 0);
  pic.twipsPerUnitX = pic.twipsPerUnitY = 15;
  auto fit = LayOutPrint({5760, 4320}, pic);
  ASSERT_TRUE(fit);
  EXPECT_FALSE(fit->scaled);
  EXPECT_FLOAT_EQ(fit->scale.x1, 50 - 192);
  EXPECT_FLOAT_EQ(fit->scale.y2, 25 + 144);
  pic.scaleWidth = 768;
  auto reduced = LayOutPrint({5760, 4320}, pic);
  ASSERT_TRUE(reduced);
  EXPECT_TRUE(reduced->scaled);
  EXPECT_FLOAT_EQ(reduced->reduction, 2.0f);
  EXPECT_FLOAT_EQ(reduced->offsetY, (288.0f - 25.0f) / 2.0f);
}

TEST(PrintLayout, AnImageOneRowHighIsLaidOutFromItsPixels) {
  // The picture's extent in pixels is 1 high, never 0.
  auto l = LayOutPrint(Page(), Picture(500, 1));
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->scaled);
  EXPECT_FLOAT_EQ(l->scale.y1, 0.5f - 400.0f);
  auto wide = LayOutPrint(Page(), Picture(1200, 1));
  ASSERT_TRUE(wide);
  EXPECT_TRUE(wide->scaled);
  EXPECT_FLOAT_EQ(wide->reduction, 2.0f);
  EXPECT_FLOAT_EQ(wide->offsetY, (800.0f - 0.5f) / 2.0f);
}

TEST(PrintLayout, NothingToLayOutGivesNoLayout) {
  const Single inf = std::numeric_limits<Single>::infinity();
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  struct Case {
    PrintPage page;
    PrintPicture pic;
  } cases[] = {
      {Page(0, 800), Picture(100, 100)},   {Page(600, 0), Picture(100, 100)},
      {Page(-600, 800), Picture(100, 100)}, {Page(nan, 800), Picture(100, 100)},
      {Page(inf, 800), Picture(100, 100)}, {Page(), Picture(100, 0)},
      {Page(), Picture(0, 100)},           {Page(), Picture(nan, 100)},
  };
  for (const Case& c : cases) EXPECT_FALSE(LayOutPrint(c.page, c.pic).has_value());
  PrintPicture noUnits = Picture(10, 10);
  noUnits.twipsPerUnitY = 0;
  EXPECT_FALSE(LayOutPrint(Page(), noUnits).has_value());
}

class PrintPlacement : public ModuleTest {};

TEST_F(PrintPlacement, SharedValuesKeepTheEarlierReductionWhenThePictureFits) {
  ASSERT_TRUE(FitToPrinter(Page(), Picture(1200, 400)));
  EXPECT_TRUE(ModVT::PrintScaled);
  EXPECT_FLOAT_EQ(ModVT::PrintReduction, 2.0f);
  EXPECT_FLOAT_EQ(ModVT::PrintOffsetY, 300.0f);
  auto s = FitToPrinter(Page(), Picture(400, 300));
  ASSERT_TRUE(s);
  EXPECT_FALSE(ModVT::PrintScaled);
  EXPECT_FLOAT_EQ(ModVT::PrintReduction, 2.0f);
  EXPECT_FLOAT_EQ(ModVT::PrintOffsetY, 300.0f);
  EXPECT_FLOAT_EQ(s->x1, -100.0f);
  // A failed layout changes nothing.
  ModVT::PrintScaled = true;
  EXPECT_FALSE(FitToPrinter(Page(0, 0), Picture(400, 300)));
  EXPECT_TRUE(ModVT::PrintScaled);
}
