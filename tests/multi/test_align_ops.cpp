// Crop and mosaic of the marked images: the extents from the marks, the crop
// of pixel blocks and of full-depth data, the paste of both into the mosaic's
// canvases, Keep16 and the mosaic's source list. Checked against references
// written from the index formulas of the rules, on random blocks of odd
// widths with non-zero padding, and the written bitmaps read back by Pillow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/working_bitmap.h"
#include "multi/ops/crop.h"
#include "multi/ops/crop_extents.h"
#include "multi/ops/mosaic_extents.h"
#include "multi/ops/mosaic_paste.h"
#include "multi/ops/mosaic_sources.h"
#include "support/test_support.h"

using namespace vt;

namespace {

// One open image: its block (rows bottom first, non-zero random padding),
// its full-depth data (FITS rows, top first) tied to the block so that the
// two can be compared, and its mark.
struct Slot {
  PixelBlock block;
  SingleArray2D data;
  SlotMark mark;
};

// Full-depth value of the pixel the block holds at column x, storage row y:
// a value that tells both the level and the position apart.
Single DepthOf(uint8_t level, int x, int y) {
  // The position term stays within 0..96, less than the step of 128 between levels, so two levels
  // never share a value: level 2 ends at 352.25 and level 3 starts at 384.25. One column or one
  // row off changes the value too, by 7 or 3 before the remainder.
  return static_cast<Single>(level) * 128.0f + static_cast<Single>((x * 7 + y * 3) % 97) + 0.25f;
}

// The block is drawn first and the full-depth data is derived from it, so both describe the same
// picture. The mark must lie inside the image; it is stored as given, without a check.
Slot MakeSlot(std::mt19937& rng, int w, int h, int mx, int my) {
  Slot s;
  s.block.width = w;
  s.block.height = h;
  // Rows are rounded up to a multiple of four bytes: width 13 takes 16, and width 16 stays 16.
  s.block.stride = static_cast<int32_t>((w + 3) / 4 * 4);
  s.block.bytes.resize(static_cast<size_t>(h) * s.block.stride);
  // Levels run from 1 to 255 as well, so a 0 in a crop or a mosaic can come from nothing but
  // padding or uncovered canvas.
  for (auto& v : s.block.bytes) v = static_cast<uint8_t>(1 + rng() % 255);  // padding never 0
  s.data.width = w;
  s.data.height = h;
  s.data.values.resize(static_cast<size_t>(w) * h);
  for (int fy = 0; fy < h; ++fy)
    for (int x = 0; x < w; ++x) {
      // The two layouts run in opposite directions: in an image 9 high, FITS row 0 is storage row
      // 8.
      const int y = h - 1 - fy;
      s.data.values[static_cast<size_t>(fy) * w + x] =
          DepthOf(s.block.bytes[static_cast<size_t>(y) * s.block.stride + x], x, y);
    }
  // The mark counts rows from the bottom, as the block does, and carries the last valid indices,
  // not the sizes.
  s.mark = {static_cast<Integer>(mx), static_cast<Integer>(my), static_cast<Integer>(w - 1),
            static_cast<Integer>(h - 1)};
  return s;
}

// --- references, from the index formulas -----------------------------------

struct RefCrop {
  // The four reaches count the pixels kept beside the mark, without the mark itself. That is why
  // one is added to get the width and the height.
  int left, below, right, above, width, height;
};

// The crop keeps the smallest reach on each side, the part that all images share around their
// marks. For the "different sizes" scene this gives left 3, below 2, right 5 and above 3, so a
// crop 9 wide and 6 high.
RefCrop RefCropExtents(const std::vector<Slot>& slots) {
  // The starting value is also a cap: a reach of 10001 is not below 10000 and so never replaces
  // it.
  int CropLeft = 10000, CropBelow = 10000, CropRight = 10000, CropAbove = 10000;
  for (const Slot& s : slots) {
    if (s.mark.x < CropLeft) CropLeft = s.mark.x;
    if (s.mark.y < CropBelow) CropBelow = s.mark.y;
    if (s.mark.lastColumn - s.mark.x < CropRight) CropRight = s.mark.lastColumn - s.mark.x;
    if (s.mark.lastRow - s.mark.y < CropAbove) CropAbove = s.mark.lastRow - s.mark.y;
  }
  return {CropLeft, CropBelow, CropRight, CropAbove, CropLeft + CropRight + 1,
          CropBelow + CropAbove + 1};
}

// WorkBytes(m * i + j) = PixelBytes(RowStride * (y - CropBelow + i) + x - CropLeft + j)
std::vector<uint8_t> RefCropBytes(const Slot& s, const RefCrop& c) {
  const int m = (c.width + 3) / 4 * 4;
  // The work block starts as zeros and the loops stop at the crop's width, so the row padding
  // stays 0 and takes nothing from the source's padding.
  std::vector<uint8_t> work(static_cast<size_t>(m) * c.height, 0);
  const int x = s.mark.x, y = s.mark.y;
  // Both loops include their upper bound, which gives below + above + 1 rows. Row 0 comes from
  // storage row y - below; for the 9 by 14 image marked at (3, 10) with below 2, that is row 8.
  for (int i = 0; i <= c.below + c.above; i++)
    for (int j = 0; j <= c.left + c.right; j++)
      work[static_cast<size_t>(m) * i + j] =
          s.block.bytes[static_cast<size_t>(s.block.stride) * (y - c.below + i) + x - c.left + j];
  return work;
}

// CropData(j, i) = ImageData(x - CropLeft + j, H - 1 - y - CropAbove + i)
std::vector<Single> RefCropData(const Slot& s, const RefCrop& c) {
  std::vector<Single> out(static_cast<size_t>(c.width) * c.height);
  // H - 1 - y turns the mark's storage row into its FITS row, and the crop starts c.above rows
  // before it. With H 14, y 10 and above 3 this is 14 - 1 - 10 - 3 = 0, the top row of the image.
  const int x = s.mark.x, y = s.mark.y, H = s.mark.lastRow + 1;
  for (int i = 0; i < c.height; i++)
    for (int j = 0; j < c.width; j++)
      out[static_cast<size_t>(i) * c.width + j] =
          s.data.values[static_cast<size_t>(H - 1 - y - c.above + i) * s.data.width + x - c.left + j];
  return out;
}

struct RefMosaic {
  int left, below, right, above, width, height, stride;
  std::vector<uint8_t> bytes;
  std::vector<Single> data;
};

// The mosaic takes the largest reach on each side, so all images fit whole. The "different sizes"
// scene gives left 15, below 10, right 8 and above 5: 24 wide, 16 high and a stride of 24.
RefMosaic RefMosaicOf(const std::vector<Slot>& slots) {
  RefMosaic r{0, 0, 0, 0, 0, 0, 0, {}, {}};
  for (const Slot& s : slots) {
    r.left = std::max<int>(r.left, s.mark.x);
    r.below = std::max<int>(r.below, s.mark.y);
    r.right = std::max<int>(r.right, s.mark.lastColumn - s.mark.x);
    r.above = std::max<int>(r.above, s.mark.lastRow - s.mark.y);
  }
  r.width = r.left + r.right + 1;
  r.height = r.above + r.below + 1;
  r.stride = (r.width + 3) / 4 * 4;
  r.bytes.assign(static_cast<size_t>(r.height) * r.stride, 0);
  r.data.assign(static_cast<size_t>(r.width) * r.height, 0.0f);
  // Slots are written in order, so a later image overwrites an earlier one where they overlap. The
  // code under test must be fed in the same order.
  for (const Slot& s : slots) {
    const int x = s.mark.x, y = s.mark.y, W = s.block.width, H = s.block.height;
    // The copy stops at the image's width. Taking the stride instead would lay the non-zero
    // padding over neighbouring pixels or the black ground.
    for (int i = 0; i <= H - 1; i++)
      for (int j = 0; j <= W - 1; j++)
        r.bytes[static_cast<size_t>(r.below - y + i) * r.stride + r.left - x + j] =
            s.block.bytes[static_cast<size_t>(s.block.stride) * i + j];
    // The full-depth canvas is measured from the top, so the offset uses the rows above the mark.
    // For the image 14 high marked at y 10, that is 5 - 3 = 2: it fills FITS rows 2 to 15, which
    // are storage rows 0 to 13 of a canvas 16 high.
    for (int i = 0; i <= H - 1; i++)
      for (int j = 0; j <= W - 1; j++)
        r.data[static_cast<size_t>(r.above - (H - 1 - y) + i) * r.width + r.left - x + j] =
            s.data.values[static_cast<size_t>(i) * W + j];
  }
  return r;
}

std::vector<SlotMark> MarksOf(const std::vector<Slot>& slots) {
  std::vector<SlotMark> m;
  for (const Slot& s : slots) m.push_back(s.mark);
  return m;
}

struct Scene {
  const char* what;
  std::vector<std::vector<int>> images;  // w, h, mark x, mark y
};

// The same scenes serve the crop and the mosaic. In the two widest ones the cap shortens the crop
// to 10001 columns, while the mosaic, which has no such cap, keeps all 10002.
std::vector<Scene> Scenes() {
  return {
      {"one size, one mark", {{13, 9, 6, 4}, {13, 9, 6, 4}}},
      {"one size, marks apart", {{13, 9, 2, 7}, {13, 9, 10, 1}}},
      {"different sizes", {{17, 11, 8, 5}, {9, 14, 3, 10}, {21, 7, 15, 2}}},
      {"mark on column 0", {{11, 8, 0, 4}, {15, 10, 7, 5}}},
      {"mark on the bottom row", {{11, 8, 5, 0}, {15, 10, 7, 5}}},
      {"mark on the last column", {{11, 8, 10, 3}, {15, 10, 2, 5}}},
      {"mark on the top row", {{11, 8, 3, 7}, {15, 10, 7, 2}}},
      {"width 1 and height 1", {{1, 6, 0, 2}, {7, 1, 3, 0}}},
      {"odd widths 5 and 7", {{5, 5, 2, 2}, {7, 3, 1, 1}, {5, 7, 4, 6}}},
      {"the 10000 cap on both sides", {{10002, 3, 10001, 1}, {10002, 3, 10001, 1}}},
      {"the 10000 cap on the right", {{10002, 2, 0, 0}, {10002, 2, 0, 1}}},
  };
}

// The generator is passed on by reference, so images of equal size in one scene still get
// different pixels and a mixed-up slot shows.
std::vector<Slot> Build(const Scene& sc, std::mt19937& rng) {
  std::vector<Slot> slots;
  for (const auto& im : sc.images) slots.push_back(MakeSlot(rng, im[0], im[1], im[2], im[3]));
  return slots;
}

}  // namespace

TEST(Crop, ExtentsBlocksAndDataMatchTheReference) {
  // A fixed seed makes the blocks the same on each run, so a failure can be repeated.
  std::mt19937 rng(21);
  for (const Scene& sc : Scenes()) {
    const std::vector<Slot> slots = Build(sc, rng);
    const std::vector<SlotMark> marks = MarksOf(slots);
    const RefCrop want = RefCropExtents(slots);
    auto got = CropExtentsOf(marks);
    ASSERT_TRUE(got.ok()) << sc.what;
    const CropExtents& e = got.value();
    EXPECT_EQ(e.left, want.left) << sc.what;
    EXPECT_EQ(e.below, want.below) << sc.what;
    EXPECT_EQ(e.right, want.right) << sc.what;
    EXPECT_EQ(e.above, want.above) << sc.what;
    EXPECT_EQ(e.width, want.width) << sc.what;
    EXPECT_EQ(e.height, want.height) << sc.what;
    EXPECT_LE(std::max({e.left, e.below, e.right, e.above}), 10000) << sc.what;

    for (size_t n = 0; n < slots.size(); ++n) {
      // The crop is given the extents computed by the code under test, and its result is compared
      // with a reference built from independent extents. An error in either step shows up here.
      auto block = CropBlock(slots[n].block, slots[n].mark, e);
      ASSERT_TRUE(block.ok()) << sc.what << " slot " << n << ": " << block.refusal().reason;
      EXPECT_EQ(block.value().width, want.width);
      EXPECT_EQ(block.value().height, want.height);
      EXPECT_EQ(block.value().stride, (want.width + 3) / 4 * 4);
      EXPECT_EQ(block.value().bytes, RefCropBytes(slots[n], want)) << sc.what << " slot " << n;

      auto data = CropFullDepth(slots[n].data, slots[n].mark, e);
      ASSERT_TRUE(data.ok()) << sc.what << " slot " << n << ": " << data.refusal().reason;
      EXPECT_EQ(data.value().width, want.width);
      EXPECT_EQ(data.value().height, want.height);
      EXPECT_EQ(data.value().values, RefCropData(slots[n], want)) << sc.what << " slot " << n;

      // The two crops agree: CropData row 0 is the bitmap crop's top row.
      const PixelBlock& b = block.value();
      bool agree = true;
      for (int fy = 0; fy < b.height; ++fy)
        for (int j = 0; j < b.width; ++j) {
          const int srcX = slots[n].mark.x - e.left + j;
          // The crop's FITS row is first turned into its storage row, then moved to the source.
          // For a crop 6 high with mark row 10 and below 2, fy 0 gives 10 - 2 + 5 = 13, the top
          // row of the image 14 high.
          const int srcY = slots[n].mark.y - e.below + (b.height - 1 - fy);
          // DepthOf needs the source position, because the data was made there. The results are
          // gathered into one flag so that a wide scene does not report thousands of separate
          // failures.
          agree &= data.value()(j, fy) == DepthOf(b.at(j, b.height - 1 - fy), srcX, srcY);
        }
      EXPECT_TRUE(agree) << sc.what << " slot " << n;
    }
  }
}

TEST(Crop, MarksOnOneSpotKeepTheWholeImage) {
  std::mt19937 rng(4);
  std::vector<Slot> slots = {MakeSlot(rng, 13, 9, 6, 4), MakeSlot(rng, 13, 9, 6, 4)};
  auto e = CropExtentsOf(MarksOf(slots));
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.value().width, 13);
  EXPECT_EQ(e.value().height, 9);
  auto b = CropBlock(slots[1].block, slots[1].mark, e.value());
  ASSERT_TRUE(b.ok());
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 13; ++x) EXPECT_EQ(b.value().at(x, y), slots[1].block.at(x, y));
  // Width 13 is stored in rows of 16, so columns 13 to 15 are padding. The source holds non-zero
  // bytes there, and a plain copy of whole rows would bring them along.
  for (int y = 0; y < 9; ++y)
    for (int x = 13; x < 16; ++x) EXPECT_EQ(b.value().at(x, y), 0) << "padding is 0";
}

TEST(Crop, RefusesWhatDoesNotFit) {
  std::mt19937 rng(8);
  // This image reaches 4 pixels left of its mark, 3 below, 5 right and 4 above. The cases further
  // down are built around these four limits.
  Slot s = MakeSlot(rng, 10, 8, 4, 3);
  // Without marks there is no smallest reach to take, so an empty list is refused.
  EXPECT_FALSE(CropExtentsOf({}).ok());
  SlotMark off = s.mark;
  off.x = 11;  // beyond its last column
  EXPECT_FALSE(CropExtentsOf(std::vector<SlotMark>{s.mark, off}).ok());
  off = s.mark;
  off.y = -1;
  EXPECT_FALSE(CropExtentsOf(std::vector<SlotMark>{off}).ok());

  // Extents from another image that reach beyond this one, on each side.
  struct Reach { Integer left, below, right, above; };
  // Each entry goes exactly one pixel past the image on one side and stays at 0 on the others, so
  // each of the four bounds is tested by itself.
  for (Reach r : {Reach{5, 0, 0, 0}, Reach{0, 4, 0, 0}, Reach{0, 0, 6, 0}, Reach{0, 0, 0, 5}}) {
    // The width and height agree with the reaches, so the refusal has to come from comparing the
    // extents with the image.
    CropExtents e{r.left, r.below, r.right, r.above, r.left + r.right + 1, r.below + r.above + 1};
    EXPECT_FALSE(CropBlock(s.block, s.mark, e).ok()) << r.left << r.below << r.right << r.above;
    EXPECT_FALSE(CropFullDepth(s.data, s.mark, e).ok()) << r.left << r.below << r.right << r.above;
  }
  // These extents touch all four edges without crossing them, which guards against a bound that is
  // one too strict.
  CropExtents fits{4, 3, 5, 4, 10, 8};
  EXPECT_TRUE(CropBlock(s.block, s.mark, fits).ok());
  EXPECT_TRUE(CropFullDepth(s.data, s.mark, fits).ok());
  SingleArray2D shortData = s.data;
  // 20 values are left of the 80 that a 10 by 8 image needs. Short full-depth data is refused,
  // unlike a short pixel block, which is filled up with zeros.
  shortData.values.resize(20);
  EXPECT_FALSE(CropFullDepth(shortData, s.mark, fits).ok());
}

TEST(Crop, ShortBlockReadsMissingBytesAsZero) {
  std::mt19937 rng(12);
  Slot s = MakeSlot(rng, 10, 8, 4, 3);
  PixelBlock shortBlock = s.block;
  // Five full rows of 12 bytes and 3 more leave 63 of 96 bytes. Storage row 5 keeps columns 0 to
  // 2, and the rows above it are missing entirely.
  shortBlock.bytes.resize(5 * 12 + 3);
  Slot zeroed = s;
  std::fill(zeroed.block.bytes.begin() + 5 * 12 + 3, zeroed.block.bytes.end(), 0);
  // The extents cover the whole image, so the crop has to read past the end of the shortened
  // block.
  CropExtents e{4, 3, 5, 4, 10, 8};
  auto b = CropBlock(shortBlock, s.mark, e);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b.value().bytes, RefCropBytes(zeroed, {4, 3, 5, 4, 10, 8}));
}

TEST(Mosaic, CanvasesMatchTheReference) {
  std::mt19937 rng(31);
  for (const Scene& sc : Scenes()) {
    const std::vector<Slot> slots = Build(sc, rng);
    const RefMosaic want = RefMosaicOf(slots);
    auto ext = MosaicExtentsOf(MarksOf(slots));
    ASSERT_TRUE(ext.ok()) << sc.what;
    const MosaicExtents& e = ext.value();
    EXPECT_EQ(e.left, want.left) << sc.what;
    EXPECT_EQ(e.below, want.below) << sc.what;
    EXPECT_EQ(e.right, want.right) << sc.what;
    EXPECT_EQ(e.above, want.above) << sc.what;
    EXPECT_EQ(e.width, want.width) << sc.what;
    EXPECT_EQ(e.height, want.height) << sc.what;
    EXPECT_EQ(e.stride, want.stride) << sc.what;

    auto canvas = NewMosaicCanvas(e);
    auto full = NewMosaicFullDepth(e);
    ASSERT_TRUE(canvas.ok() && full.ok()) << sc.what;
    for (const Slot& s : slots) {
      // A paste returns a value when it refuses, so an empty result means success. The slots go in
      // the same order as in the reference, which decides who wins where they overlap.
      EXPECT_FALSE(PasteBlock(canvas.value(), s.block, s.mark, e).has_value()) << sc.what;
      EXPECT_FALSE(PasteFullDepth(full.value(), s.data, s.mark, e).has_value()) << sc.what;
    }
    EXPECT_EQ(canvas.value().bytes, want.bytes) << sc.what;
    EXPECT_EQ(full.value().values, want.data) << sc.what;

    // The mark of the last image lands on canvas storage row e.below and on
    // FITS row e.above, at column e.left, in both canvases.
    const Slot& last = slots.back();
    // The last image is used because nothing is pasted over it, so the pixel at its mark must
    // still be visible.
    const uint8_t level = last.block.at(last.mark.x, last.mark.y);
    EXPECT_EQ(canvas.value().at(e.left, e.below), level) << sc.what;
    // This ties the two canvases together: the mark's storage row, counted from the top, has to be
    // its FITS row.
    EXPECT_EQ(e.height - 1 - e.below, e.above) << sc.what;
    EXPECT_EQ(full.value()(e.left, e.above), DepthOf(level, last.mark.x, last.mark.y)) << sc.what;
  }
}

TEST(Mosaic, LaterSlotsCoverEarlierOnesAndTheRestIsBlack) {
  std::mt19937 rng(2);
  std::vector<Slot> slots = {MakeSlot(rng, 8, 6, 2, 2), MakeSlot(rng, 8, 6, 5, 3)};
  auto e = MosaicExtentsOf(MarksOf(slots));
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.value().width, 11);  // 5 left of the mark, 5 right
  // Both the largest reach below and the largest above are 3, so the height is 3 + 3 + 1 = 7.
  EXPECT_EQ(e.value().height, 7);
  auto canvas = NewMosaicCanvas(e.value());
  ASSERT_TRUE(canvas.ok());
  for (const Slot& s : slots) ASSERT_FALSE(PasteBlock(canvas.value(), s.block, s.mark, e.value()));
  const PixelBlock& c = canvas.value();
  // Slot 1 sits at columns 0..7, rows 0..5; slot 0 at columns 3..10, rows 1..6.
  int covered = 0, black = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.stride; ++x) {
      const bool in1 = x <= 7 && y <= 5, in0 = x >= 3 && x <= 10 && y >= 1;
      // Slot 1 was pasted last and is tested first, so the shared area must show its pixels. Slot
      // 0 starts at column 5 - 2 = 3 and row 3 - 2 = 1, which explains the shifts in its
      // comparison.
      if (in1) {
        EXPECT_EQ(c.at(x, y), slots[1].block.at(x, y));
        ++covered;
      } else if (in0) {
        EXPECT_EQ(c.at(x, y), slots[0].block.at(x - 3, y - 1));
      } else {
        EXPECT_EQ(c.at(x, y), 0) << x << "," << y;
        ++black;
      }
    }
  // The counters make sure that both branches really ran; a wrong canvas size could otherwise
  // leave one of them untested.
  EXPECT_GT(covered, 0);
  EXPECT_GT(black, 0);
}

TEST(Mosaic, RefusesWhatDoesNotFit) {
  std::mt19937 rng(6);
  // 20000 pixels on each side of the mark: 39999 wide, above the limit.
  std::vector<SlotMark> wide = {{19999, 0, 19999, 0}, {0, 0, 19999, 0}};
  auto tooWide = MosaicExtentsOf(wide);
  ASSERT_FALSE(tooWide.ok());
  // The refusal must name the computed width, which is 19999 + 19999 + 1.
  EXPECT_NE(tooWide.refusal().reason.find("39999"), std::string::npos) << tooWide.refusal().reason;
  // The height comes to 20000 + 12767 + 1 = 32768, one more than the largest size accepted below.
  std::vector<SlotMark> tall = {{0, 20000, 0, 20000}, {0, 0, 0, 12767}};
  EXPECT_FALSE(MosaicExtentsOf(tall).ok());
  std::vector<SlotMark> atLimit = {{16383, 0, 16383, 0}, {0, 0, 16383, 0}};  // 32767 wide
  ASSERT_TRUE(MosaicExtentsOf(atLimit).ok());
  EXPECT_EQ(MosaicExtentsOf(atLimit).value().width, 32767);
  EXPECT_FALSE(MosaicExtentsOf({}).ok());

  Slot a = MakeSlot(rng, 8, 6, 2, 2);
  auto e = MosaicExtentsOf(std::vector<SlotMark>{a.mark});
  ASSERT_TRUE(e.ok());
  auto canvas = NewMosaicCanvas(e.value());
  auto full = NewMosaicFullDepth(e.value());
  ASSERT_TRUE(canvas.ok() && full.ok());
  // A copy is kept because a refused paste must leave the canvas as it was; the check has to come
  // before the first byte is written.
  const std::vector<uint8_t> before = canvas.value().bytes;
  // An image the extents were not made for reaches outside the canvas.
  Slot big = MakeSlot(rng, 12, 6, 2, 2);
  EXPECT_TRUE(PasteBlock(canvas.value(), big.block, big.mark, e.value()).has_value());
  EXPECT_TRUE(PasteFullDepth(full.value(), big.data, big.mark, e.value()).has_value());
  EXPECT_EQ(canvas.value().bytes, before);
  // Full-depth data of another size than the marked image.
  SingleArray2D other = a.data;
  other.width = 7;
  EXPECT_TRUE(PasteFullDepth(full.value(), other, a.mark, e.value()).has_value());
  // A canvas of other extents.
  PixelBlock wrong = canvas.value();
  // The wider stride no longer matches the extents. Row offsets worked out from one and used on
  // the other would land in the wrong place, so the paste has to refuse.
  wrong.stride += 4;
  EXPECT_TRUE(PasteBlock(wrong, a.block, a.mark, e.value()).has_value());
  // The proper image still goes in after all the refusals, so they were not caused by a canvas
  // that had become unusable.
  EXPECT_FALSE(PasteBlock(canvas.value(), a.block, a.mark, e.value()).has_value());
}

TEST(Mosaic, SixteenBitCheck) {
  struct Case {
    std::vector<bool> marked;
    std::vector<Integer> types;
    bool keep16;
  };
  const Case cases[] = {
      {{true, true}, {2, 2}, true},
      {{true, true, false}, {2, 2, 1}, true},     // an unmarked 8-bit slot does not count
      {{true, true, true}, {2, 1, 2}, false},     // one 8-bit image among 16-bit ones
      {{true, true}, {2, 4}, false},              // 32-bit integer
      {{true, true}, {-4, 2}, false},             // 32-bit float
      {{true, true}, {0, 2}, false},              // no full-depth data
      {{false, false}, {1, 4}, true},             // nothing marked: nothing refuses
  };
  for (const Case& c : cases) {
    // A vector of bool packs its values and cannot be viewed as a span of bool, so the marks are
    // copied to a plain array. It holds 10, which limits the length of a case.
    bool marked[10] = {};
    for (size_t i = 0; i < c.marked.size(); ++i) marked[i] = c.marked[i];
    EXPECT_EQ(SixteenBitCheck(std::span<const bool>(marked, c.marked.size()), c.types), c.keep16);
  }
  // Slots past 9 are never looked at.
  std::vector<Integer> types(12, 2);
  // Slot 10 is marked below and has a type that would refuse within the first ten slots. The
  // result stays true because the search ends before it.
  types[10] = 1;
  bool marked[12];
  std::fill(std::begin(marked), std::end(marked), true);
  EXPECT_TRUE(SixteenBitCheck(marked, types));
}

TEST(Mosaic, SourceInfo) {
  struct Case {
    std::vector<bool> marked;
    std::vector<Integer> types;
    std::vector<std::string> names;
    Integer type;
    std::string text;
  };
  // The expected type comes from the marked slots alone: a 1 or a -4 among them gives 1, a mix of
  // 2 and 4 gives 2, and a shared 2 or 4 stays. The text lists the marked names in slot order
  // without a trailing separator.
  const Case cases[] = {
      {{true, true}, {2, 2}, {"a.fts", "b.fit"}, 2, "a.fts, b.fit"},
      {{true, false, true}, {2, 1, 4}, {"a", "skip", "c"}, 2, "a, c"},
      {{true, true}, {4, 4}, {"x", "y"}, 4, "x, y"},
      {{true, true, true}, {2, 1, 2}, {"p", "q", "r"}, 1, "p, q, r"},
      {{true, true}, {-4, 2}, {"f", "g"}, 1, "f, g"},
      {{true, true}, {2, -4}, {"f", "g"}, 1, "f, g"},
      {{true}, {2}, {"ab"}, 2, "ab"},
      {{true}, {2}, {""}, 2, ", "},  // a list shorter than three characters stays whole
  };
  for (const Case& c : cases) {
    bool marked[10] = {};
    for (size_t i = 0; i < c.marked.size(); ++i) marked[i] = c.marked[i];
    MosaicSources s =
        MosaicSourceInfo(std::span<const bool>(marked, c.marked.size()), c.types, c.names);
    EXPECT_EQ(s.pixelType, c.type) << c.text;
    EXPECT_EQ(s.originalFilesText, c.text);
  }
}

// The crop and the mosaic written as working bitmaps through the template
// writer: Pillow reads the sizes and pixels back, so the patched fields and
// the zero padding are right.
TEST(AlignFiles, PillowReadsCropAndMosaic) {
  if (vt::test::DebianPython().empty()) GTEST_SKIP() << "no Debian python3";
  vt::test::TempDir dir;
  std::mt19937 rng(17);
  // These images give a crop 7 by 7 and a mosaic 13 by 13. Neither width is a multiple of four, so
  // both files contain row padding.
  std::vector<Slot> slots = {MakeSlot(rng, 13, 9, 6, 4), MakeSlot(rng, 7, 11, 1, 8)};
  auto ce = CropExtentsOf(MarksOf(slots));
  auto me = MosaicExtentsOf(MarksOf(slots));
  ASSERT_TRUE(ce.ok() && me.ok());
  std::vector<std::pair<std::string, PixelBlock>> files;
  auto crop = CropBlock(slots[1].block, slots[1].mark, ce.value());
  ASSERT_TRUE(crop.ok());
  files.emplace_back(dir.File("1temp.bmp"), crop.value());
  auto canvas = NewMosaicCanvas(me.value());
  ASSERT_TRUE(canvas.ok());
  for (const Slot& s : slots) ASSERT_FALSE(PasteBlock(canvas.value(), s.block, s.mark, me.value()));
  files.emplace_back(dir.File("2temp.bmp"), canvas.value());

  for (const auto& [path, b] : files) {
    ASSERT_NE(b.width % 4, 0) << "the case needs row padding";
    ASSERT_TRUE(WriteWorkingBitmap(path, vt::test::DataDir() + "/gr_8.bm_",
                                   StandardFields(b.width, b.height, static_cast<uint32_t>(b.bytes.size())),
                                   b.bytes.data(), b.bytes.size()));
    // Expected grey levels, top row first, padding left out.
    std::vector<uint8_t> topFirst;
    // The block is stored from the bottom row up, while Pillow hands out pixels from the top, so
    // the rows are reversed before they are compared.
    for (int y = b.height - 1; y >= 0; --y)
      for (int x = 0; x < b.width; ++x) topFirst.push_back(b.at(x, y));
    vt::test::WriteBytes(path + ".want", topFirst);
    std::string out;
    const int rc = vt::test::RunPython(
        "from PIL import Image\n"
        "im = Image.open(r'''" + path + "''')\n"
        "im.load()\n"
        "want = open(r'''" + path + ".want''', 'rb').read()\n"
        "grey = im.convert('L') if im.mode == 'P' else im\n"
        "bad = []\n"
        "if im.size != (" + std::to_string(b.width) + ", " + std::to_string(b.height) + "): bad.append('size %r' % (im.size,))\n"
        "if grey.tobytes() != want: bad.append('pixels differ')\n"
        "print('OK' if not bad else '; '.join(bad))\n",
        &out);
    EXPECT_EQ(rc, 0) << out;
    // The script prints what differs and still ends normally, so the exit code alone would miss
    // wrong pixels. The printed OK has to be checked too.
    EXPECT_NE(out.find("OK"), std::string::npos) << path << ": " << out;
    // The file holds the zero padding as written.
    const std::vector<uint8_t> file = vt::test::ReadBytes(path);
    // The pixel bytes start at offset 1078. The crop has 7 rows of 8 bytes, so its file must be
    // 1078 + 56 = 1134 bytes long.
    ASSERT_EQ(file.size(), 1078 + b.bytes.size());
    // Pillow leaves the padding out of its pixels, so the raw bytes are compared here, padding
    // included.
    EXPECT_TRUE(std::equal(b.bytes.begin(), b.bytes.end(), file.begin() + 1078));
  }
}
