// The working bitmap's header reader and pixel read: the derived header
// values, short files, and a header that asks for more memory than there is.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "support/test_support.h"

using namespace vt;
namespace M = vt::ModVT;

class WorkingBitmap : public test::ModuleTest {};

TEST_F(WorkingBitmap, HeaderValuesAndTheirDerivedSizes) {
  struct Case {
    uint32_t w, h;
    // Row length in bytes, the width rounded up to a multiple of 4: 5 gives 8, 8 stays 8, 1 gives
    // 4.
    Long stride;
    Single aspect;
  } cases[] = {{5, 2, 8, 2.5f}, {8, 4, 8, 2.0f}, {1, 3, 4, 1.0f / 3.0f}, {640, 480, 640, 640.0f / 480.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    // Sized by the stride, not the width, so 5 x 2 needs 16 bytes rather than 10.
    std::vector<uint8_t> px(static_cast<size_t>(c.stride) * c.h, 3);
    ASSERT_TRUE(WriteWorkingBitmap(Work("w.bmp"), DataFilePath("gr_8.bm_"),
                                   StandardFields(c.w, c.h, static_cast<uint32_t>(px.size())), px.data(), px.size()));
    ASSERT_TRUE(ReadBitmapHeader(Work("w.bmp")));
    EXPECT_EQ(M::ImageWidth, static_cast<Single>(c.w));
    EXPECT_EQ(M::ImageHeight, static_cast<Single>(c.h));
    EXPECT_EQ(M::RowStride, c.stride);
    // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes make 1078.
    EXPECT_EQ(M::PixelDataOffset, 1078);
    EXPECT_EQ(M::BmpFileSize, 1078 + static_cast<int64_t>(px.size()));
    EXPECT_EQ(M::PixelDataSize, static_cast<int64_t>(px.size()));
    // Exact comparison works even for 1/3, because the expected value is itself a single precision
    // quotient.
    EXPECT_EQ(M::AspectRatio, c.aspect);
    ASSERT_TRUE(ReadWorkingPixels(Work("w.bmp")));
    EXPECT_EQ(M::PixelBytes, px);
  }
  // A height of 0 gives the aspect ratio 1.
  std::vector<uint8_t> none;
  ASSERT_TRUE(WriteWorkingBitmap(Work("z.bmp"), DataFilePath("gr_8.bm_"), StandardFields(7, 0, 0), none.data(), 0));
  ASSERT_TRUE(ReadBitmapHeader(Work("z.bmp")));
  EXPECT_EQ(M::AspectRatio, 1.0f);
}

TEST_F(WorkingBitmap, AShortFileReadsAsFarAsItGoes) {
  std::vector<uint8_t> px(16, 9);
  ASSERT_TRUE(WriteWorkingBitmap(Work("w.bmp"), DataFilePath("gr_8.bm_"), StandardFields(4, 4, 16), px.data(), px.size()));
  std::vector<uint8_t> bytes = test::ReadBytes(Work("w.bmp"));
  // Keeps the header and 10 of the 16 pixel bytes, while the header still claims all 16.
  bytes.resize(1078 + 10);
  test::WriteBytes(Work("w.bmp"), bytes);
  ASSERT_TRUE(ReadBitmapHeader(Work("w.bmp")));
  EXPECT_FALSE(ReadWorkingPixels(Work("w.bmp")));
  // The read reports failure, yet the block has the full size the header claims: indexes 0 to 9
  // come from the file and the missing tail is zero.
  ASSERT_EQ(M::PixelBytes.size(), 16u);
  EXPECT_EQ(M::PixelBytes[9], 9);
  EXPECT_EQ(M::PixelBytes[10], 0);
}

TEST_F(WorkingBitmap, ABlockTooLargeForMemoryLeavesAnEmptyPixelBlock) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  // A damaged header claiming a 3 GB block, read with the address space held
  // to a little above what the test already uses.
  std::vector<uint8_t> px(16, 9);
  ASSERT_TRUE(WriteWorkingBitmap(Work("w.bmp"), DataFilePath("gr_8.bm_"),
                                 {{3, 3000000000u}, {19, 60000}, {23, 50000}}, px.data(), px.size()));
  ASSERT_TRUE(ReadBitmapHeader(Work("w.bmp")));
  // The size follows from the claimed file length less the 1078 header bytes, not from the real
  // file, which holds only 16 pixel bytes. 3000000000 is beyond a signed 32-bit integer, so the
  // value must not pass through one.
  ASSERT_EQ(M::PixelDataSize, 3000000000 - 1078);
  // Old pixels are put in first, so that the final check proves the failed read drops them.
  M::PixelBytes = {1, 2, 3};
  // Starts as true so that only a read that returns false can satisfy the check below.
  bool read = true;
  // With 64 MiB of headroom the block of nearly 3 GB cannot be allocated; the failure must come
  // back as false, not as an exception.
  const bool threw = test::RunWithAddressSpaceHeadroom(int64_t{64} << 20, [&] { read = ReadWorkingPixels(Work("w.bmp")); });
  EXPECT_FALSE(threw);
  EXPECT_FALSE(read);
  EXPECT_TRUE(M::PixelBytes.empty());
}

TEST_F(WorkingBitmap, WrittenAsTheTemplateHeaderThenTheBlockReplacingAnOlderFile) {
  const std::vector<uint8_t> templ = test::ReadBytes(DataFilePath("gr_8.bm_"));
  ASSERT_GE(templ.size(), 1078u);
  // Two rows of 3 pixels, each padded with a 0 to 4 bytes; the file length is therefore 1078 + 8 =
  // 1086.
  const std::vector<uint8_t> px = {1, 2, 3, 0, 4, 5, 6, 0};
  test::WriteBytes(Work("w.bmp"), std::vector<uint8_t>(5000, 0xEE));  // longer: no tail may stay
  ASSERT_TRUE(WriteWorkingBitmap(Work("w.bmp"), DataFilePath("gr_8.bm_"),
                                 {{3, 1086}, {19, 3}, {23, 2}}, px.data(), px.size()));
  std::vector<uint8_t> want(templ.begin(), templ.begin() + 1078);
  // Writes a 32-bit value low byte first, so 1086 becomes 3E 04 00 00. Offsets here count from 0
  // while the field positions given to the writer count from 1: 3, 19 and 23 there are 2, 18 and
  // 22 here.
  auto put = [&](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) want[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(2, 1086);
  put(18, 3);
  put(22, 2);
  want.insert(want.end(), px.begin(), px.end());
  EXPECT_EQ(test::ReadBytes(Work("w.bmp")), want);
  // The 54-byte composite template takes its first 54 bytes only.
  ASSERT_TRUE(WriteWorkingBitmap(Work("c.bmp"), DataFilePath("gr_24.bm_"), {}, px.data(), px.size(),
                                 nullptr, 54));
  std::vector<uint8_t> c = test::ReadBytes(DataFilePath("gr_24.bm_"));
  // The field list was empty, so the template's bytes are expected unpatched, with the pixels
  // starting straight after byte 54.
  c.resize(54);
  c.insert(c.end(), px.begin(), px.end());
  EXPECT_EQ(test::ReadBytes(Work("c.bmp")), c);
  // A folder that does not exist: false, and nothing written.
  EXPECT_FALSE(WriteWorkingBitmap(Work("none/w.bmp"), DataFilePath("gr_8.bm_"), {}, px.data(), px.size()));
  EXPECT_FALSE(FileExists(Work("none/w.bmp")));
}
