// The 16-bit data block of a crop or a mosaic, against literal bytes.
#include <gtest/gtest.h>

#include <vector>

#include "formats/sixteen_bit_block.h"

using namespace vt;

namespace {
// Fills the array in storage order. v may hold fewer than w * h values, even none, but must not
// hold more, because the loop writes by index without a bounds check.
SingleArray2D Data(int w, int h, std::vector<Single> v) {
  SingleArray2D d;
  d.Resize(w, h);
  for (size_t i = 0; i < v.size(); ++i) d.values[i] = v[i];
  return d;
}
}  // namespace

TEST(SixteenBitBlock, BlockLengthsAndSizeText) {
  // Two bytes per value, padded up to a multiple of 2880: 40 x 36 takes exactly 2880 bytes and
  // gains no extra block, while 1441 x 1 takes 2882 and grows to 5760. The size text is the buffer
  // length plus 2880 in each row.
  struct Case {
    int w, h;
    size_t bytes;
    const char* sizeText;
  } cases[] = {{2, 2, 2880, "5760"}, {40, 36, 2880, "5760"}, {1441, 1, 5760, "8640"}, {1, 1, 2880, "5760"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * c.h);
    Outcome<SixteenBitBlock> b = MakeSixteenBitBlock(Data(c.w, c.h, {}), 2);
    ASSERT_TRUE(b);
    EXPECT_EQ(b.value().buffer.size(), c.bytes);
    EXPECT_EQ(b.value().fileSizeText, c.sizeText);
  }
}

TEST(SixteenBitBlock, ValuesRescaledAndPackedHighByteFirst) {
  // Two rows worked through: with maximum 65534, 1000 * 32767 / 65534 = 500, stored as 01 F4.
  // Floats -1..1 shift to 0..2 with factor 16383.5, so 0 lands on 16383.5 and rounds to the even
  // 16384, 40 00.
  struct Case {
    const char* label;
    Integer type;
    std::vector<Single> in;
    std::vector<uint8_t> bytes;  // the first 2 x n bytes
    Single min, max;
  } cases[] = {
      {"within 0..32767 unchanged", 2, {0, 1, 32767, 258}, {0, 0, 0, 1, 0x7F, 0xFF, 1, 2}, 0, 32767},
      {"a maximum above 32767 scales all", 2, {1000, 65534, 0, 2}, {0x01, 0xF4, 0x7F, 0xFF, 0, 0, 0, 1}, 0, 32767},
      {"half to even", 2, {100.5f, 101.5f, 0, 32767}, {0, 100, 0, 102, 0, 0, 0x7F, 0xFF}, 0, 32767},
      {"negative integer data shifted", 4, {-10, 20, 0, 5}, {0, 0, 0, 30, 0, 10, 0, 15}, 0, 30},
      {"flat float data keeps factor 1", -4, {7, 7, 7, 7}, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"float data spread over 0..32767", -4, {-1, 1, 0, 0}, {0, 0, 0x7F, 0xFF, 0x40, 0x00, 0x40, 0x00}, 0, 32767},
      {"an 8-bit code is copied; -3 packs as 0", 1, {-3, 5, 300, 0}, {0, 0, 0, 5, 1, 44, 0, 0}, -3, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome<SixteenBitBlock> r = MakeSixteenBitBlock(Data(2, 2, c.in), c.type);
    ASSERT_TRUE(r);
    const SixteenBitBlock& b = r.value();
    ASSERT_EQ(b.buffer.size(), 2880u);
    EXPECT_EQ(std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + 8), c.bytes);
    // Four values fill 8 bytes; the rest of the 2880 must be zero padding.
    for (size_t i = 8; i < b.buffer.size(); ++i) ASSERT_EQ(b.buffer[i], 0) << i;
    EXPECT_EQ(b.min, c.min);
    EXPECT_EQ(b.max, c.max);
    EXPECT_EQ(b.data.width, 2);
    EXPECT_EQ(b.data.height, 2);
  }
}
