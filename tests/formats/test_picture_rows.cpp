// The rows of the program's own bitmaps for their pictures: strided and
// reversed reads of a file's rows, the layout of a working bitmap, and the
// refusals of a damaged one.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "core/workfiles.h"
#include "formats/file_io.h"
#include "formats/picture_rows.h"
#include "formats/working_bitmap.h"
#include "support/test_support.h"

using namespace vt;

// Each test writes its own input files, reads them back and compares the bytes or the refusal
// text. Two tests drive ReadRowsAt directly with a signed stride and a pointer to where the file's
// first row goes. The other two go through the bitmap format: WriteWorkingBitmap makes a sound
// file, ReadPictureLayout turns its header into a layout, and ReadPictureRows needs that layout to
// fetch pixels. A layout may be used only after ok() has been tested.
class PictureRows : public test::ModuleTest {};

TEST_F(PictureRows, RowsAreReadInOrderReversedOrApart) {
  // Row r of the file holds bytes 100 r + i. The reversed reads cover runs
  // of one row, several rows and more rows than one run holds.
  struct Case {
    int64_t rowBytes, rows, gap;  // gap: bytes between destination rows
    bool reversed;
  } cases[] = {{8, 5, 0, false}, {8, 5, 0, true},     {12, 3, 4, true},
               {300000, 3, 0, true}, {4096, 200, 0, true}, {4, 1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rowBytes << " x " << c.rows << " gap " << c.gap
                                    << (c.reversed ? " reversed" : ""));
    // Ten bytes precede the rows, matching the offset passed to the read, so a read that ignored
    // the offset would give shifted bytes.
    std::vector<uint8_t> file(static_cast<size_t>(10 + c.rowBytes * c.rows));
    for (int64_t r = 0; r < c.rows; ++r)
      for (int64_t i = 0; i < c.rowBytes; ++i)
        file[static_cast<size_t>(10 + r * c.rowBytes + i)] = static_cast<uint8_t>(100 * r + i);
    test::WriteBytes(Work("rows.bin"), file);
    const int64_t stride = c.rowBytes + c.gap;
    // The 0xEE fill marks bytes the read must not touch, including the gap after the last row.
    std::vector<uint8_t> dst(static_cast<size_t>(stride * c.rows), 0xEE);
    // A reversed read starts at the last destination row and steps back by a negative stride. With
    // 3 rows of 12 bytes and a gap of 4, the stride is 16 and the file's rows land at 32, 16 and
    // 0.
    uint8_t* first = c.reversed ? dst.data() + (c.rows - 1) * stride : dst.data();
    ASSERT_EQ(ReadRowsAt(Work("rows.bin"), 10, c.rowBytes, c.rows, first, c.reversed ? -stride : stride),
              c.rows);
    for (int64_t r = 0; r < c.rows; ++r) {
      const int64_t at = (c.reversed ? c.rows - 1 - r : r) * stride;
      for (int64_t i = 0; i < c.rowBytes; ++i)
        ASSERT_EQ(dst[static_cast<size_t>(at + i)], static_cast<uint8_t>(100 * r + i)) << r << ", " << i;
      for (int64_t i = c.rowBytes; i < stride; ++i)
        ASSERT_EQ(dst[static_cast<size_t>(at + i)], 0xEE);  // the gap is left alone
    }
  }
}

TEST_F(PictureRows, AShortFileGivesTheWholeRowsItHolds) {
  // 75 rows of 4096 bytes, cut inside row 68: the reversed read, whose runs
  // are 64 rows, gets 68 whole rows, each in its place, four of them from a
  // run the file ends in.
  const int64_t rowBytes = 4096, rows = 75, whole = 68;
  // The extra 100 bytes are the start of row 68, which must not be counted as a row.
  std::vector<uint8_t> file(static_cast<size_t>(rowBytes * whole + 100));
  // Row r is filled with r + 1, at most 69, so it fits a byte and never equals the zero fill of
  // the destination.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i / rowBytes + 1);
  test::WriteBytes(Work("short.bin"), file);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    std::vector<uint8_t> dst(static_cast<size_t>(rowBytes * rows), 0);
    uint8_t* first = reversed ? dst.data() + (rows - 1) * rowBytes : dst.data();
    ASSERT_EQ(ReadRowsAt(Work("short.bin"), 0, rowBytes, rows, first, reversed ? -rowBytes : rowBytes), whole);
    for (int64_t r = 0; r < whole; ++r) {
      // Places are counted from the 75 rows asked for, not the 68 obtained: reversed, row 67
      // belongs in slot 7, and slots 0 to 6 are those of the missing rows.
      const int64_t at = (reversed ? rows - 1 - r : r) * rowBytes;
      ASSERT_EQ(dst[static_cast<size_t>(at)], r + 1) << r;
      ASSERT_EQ(dst[static_cast<size_t>(at + rowBytes - 1)], r + 1) << r;
    }
  }
  // A file that cannot be opened gives -1, which stays distinct from a count of rows. The old
  // buffer serves only as a destination.
  EXPECT_EQ(ReadRowsAt(Work("none.bin"), 0, 4, 1, file.data(), 4), -1);
}

TEST_F(PictureRows, AWorkingBitmapsLayoutAndRows) {
  const int w = 5, h = 3;
  // Rows are padded to a multiple of four bytes, so 5 pixels take 8 bytes and the block is 24
  // bytes.
  const int64_t stride = RowStrideOf(w);
  std::vector<uint8_t> px(static_cast<size_t>(stride * h));
  // The values 1 to 24 are all different, so a misplaced row or padding byte shows.
  std::iota(px.begin(), px.end(), uint8_t{1});
  ASSERT_TRUE(WriteWorkingBitmap(Work("w.bmp"), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  Outcome<PictureLayout> l = ReadPictureLayout(Work("w.bmp"));
  ASSERT_TRUE(l.ok()) << l.failure().text;
  EXPECT_EQ(l.value().width, w);
  EXPECT_EQ(l.value().height, h);
  EXPECT_EQ(l.value().bitCount, 8);
  EXPECT_FALSE(l.value().topDown);
  // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes make 1078.
  EXPECT_EQ(l.value().pixelOffset, 1078);
  EXPECT_EQ(l.value().rowBytes, stride);
  // The grey template's palette: level v is grey v.
  ASSERT_EQ(l.value().palette.size(), 256u);
  for (uint32_t v : {0u, 1u, 128u, 255u})
    EXPECT_EQ(l.value().palette[v], 0xff000000u | (v << 16) | (v << 8) | v) << v;
  std::vector<uint8_t> rows(static_cast<size_t>(stride * h), 0);
  // Row 0 of the result must be the block's third row, which begins at byte 16 with the value 17.
  // The comparison runs over the stride, so padding is expected to be copied too.
  ASSERT_TRUE(ReadPictureRows(Work("w.bmp"), l.value(), rows.data(), stride));
  // Top row first: the file's last row.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride; ++x)
      EXPECT_EQ(rows[static_cast<size_t>(y * stride + x)], px[static_cast<size_t>((h - 1 - y) * stride + x)]);
}

TEST_F(PictureRows, DamagedFilesAreRefusedNamingTheFile) {
  const int w = 6, h = 4;
  std::vector<uint8_t> px(static_cast<size_t>(RowStrideOf(w) * h), 9);
  ASSERT_TRUE(WriteWorkingBitmap(Work("good.bmp"), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  const std::vector<uint8_t> good = test::ReadBytes(Work("good.bmp"));
  // Header fields are little-endian, low byte first: 32768 is stored as 00 80 00 00.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  struct Case {
    const char* what;
    // Changes a copy of the sound 1110-byte file in place. Some cases sit right at a limit: 53
    // bytes is one short of the two headers, and a pixel offset of 1076 cuts two bytes into a
    // 256-entry palette while the rows still fit in the file. Width 32768 would also need more
    // pixel bytes than there are, so the side limit has to be reported ahead of the short rows.
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string reason;
  } cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "the file is shorter than a bitmap header"},
      {"cut in the header", [](std::vector<uint8_t>& b) { b.resize(53); },
       "the file is shorter than a bitmap header"},
      {"cut in the rows", [](std::vector<uint8_t>& b) { b.pop_back(); },
       "the file is shorter than its pixel rows"},
      {"signature", [](std::vector<uint8_t>& b) { b[1] = 'A'; }, "its bitmap header is damaged"},
      {"info header", [&](std::vector<uint8_t>& b) { put32(b, 14, 12); }, "its bitmap header is damaged"},
      {"compressed", [&](std::vector<uint8_t>& b) { put32(b, 30, 1); },
       "it is not an uncompressed 8-bit or 24-bit bitmap"},
      {"32 bits", [](std::vector<uint8_t>& b) { b[28] = 32; },
       "it is not an uncompressed 8-bit or 24-bit bitmap"},
      {"width 0", [&](std::vector<uint8_t>& b) { put32(b, 18, 0); },
       "its header gives 0 x 4 pixels, outside 1 to 32767 a side"},
      {"width 32768", [&](std::vector<uint8_t>& b) { put32(b, 18, 32768); },
       "its header gives 32768 x 4 pixels, outside 1 to 32767 a side"},
      {"pixels inside the header", [&](std::vector<uint8_t>& b) { put32(b, 10, 20); },
       "its bitmap header is damaged"},
      {"palette over the pixels", [&](std::vector<uint8_t>& b) { put32(b, 10, 54 + 4 * 255 + 2); },
       "its palette is damaged"},
      {"palette of 257", [&](std::vector<uint8_t>& b) { put32(b, 46, 257); }, "its palette is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting again from the sound bytes keeps the damage of one case out of the next.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    test::WriteBytes(Work("bad.bmp"), bytes);
    Outcome<PictureLayout> l = ReadPictureLayout(Work("bad.bmp"));
    ASSERT_FALSE(l.ok());
    EXPECT_EQ(l.failure().caption, "FILE OPEN ERROR");
    EXPECT_EQ(l.failure().text, "The picture of " + Work("bad.bmp") + " cannot be shown: " + c.reason +
                                    ". The open images are left as they were.");
  }
  Outcome<PictureLayout> missing = ReadPictureLayout(Work("none.bmp"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.failure().text.find("the file cannot be read"), std::string::npos);
  // A palette of fewer entries is taken as it is.
  std::vector<uint8_t> few = good;
  // Only the entry count changes. The pixels stay at 1078 although 16 entries end at 118, so a
  // space between palette and pixels must be accepted.
  put32(few, 46, 16);
  test::WriteBytes(Work("few.bmp"), few);
  Outcome<PictureLayout> l = ReadPictureLayout(Work("few.bmp"));
  ASSERT_TRUE(l.ok()) << l.failure().text;
  EXPECT_EQ(l.value().palette.size(), 16u);
}
