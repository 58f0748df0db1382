// The working bitmap's header reader and pixel read: the derived header
// values, and damaged files refused before any allocation of their size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/save_target.h"
#include "core/workfiles.h"
#include "formats/picture_rows.h"
#include "formats/working_bitmap.h"
#include "support/test_support.h"

using namespace vt;
namespace M = vt::ModVT;

class WorkingBitmap : public test::ModuleTest {};

TEST_F(WorkingBitmap, HeaderValuesAndTheirDerivedSizes) {
  struct Case {
    uint32_t w, h;
    Long stride;
    Single aspect;
  } cases[] = {{5, 2, 8, 2.5f}, {8, 4, 8, 2.0f}, {1, 3, 4, 1.0f / 3.0f}, {640, 480, 640, 640.0f / 480.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    std::vector<uint8_t> px(static_cast<size_t>(c.stride) * c.h, 3);
    ASSERT_TRUE(WriteWorkingBitmap(Work("w.bmp"), DataFilePath("gr_8.bm_"),
                                   StandardFields(c.w, c.h, static_cast<uint32_t>(px.size())), px.data(), px.size()));
    ASSERT_TRUE(ReadBitmapHeader(Work("w.bmp")));
    EXPECT_EQ(M::ImageWidth, static_cast<Single>(c.w));
    EXPECT_EQ(M::ImageHeight, static_cast<Single>(c.h));
    EXPECT_EQ(M::RowStride, c.stride);
    EXPECT_EQ(M::PixelDataOffset, 1078);
    EXPECT_EQ(M::BmpFileSize, 1078 + static_cast<int64_t>(px.size()));
    EXPECT_EQ(M::PixelDataSize, static_cast<int64_t>(px.size()));
    EXPECT_EQ(M::AspectRatio, c.aspect);
    ASSERT_TRUE(ReadWorkingPixels(Work("w.bmp")));
    EXPECT_EQ(M::PixelBytes, px);
  }
  // A height of 0 is no image's: refused, with the aspect ratio 1.
  std::vector<uint8_t> none;
  ASSERT_TRUE(WriteWorkingBitmap(Work("z.bmp"), DataFilePath("gr_8.bm_"), StandardFields(7, 0, 0), none.data(), 0));
  EXPECT_FALSE(ReadBitmapHeader(Work("z.bmp")));
  EXPECT_EQ(M::AspectRatio, 1.0f);
}

namespace {

// The damaged working bitmaps: a sound 6 x 4 file changed behind the
// program. Each is refused by every reader, before anything of the size it
// claims is asked for: the reads run with the address space held 64 MiB
// above what the process uses, far below every claimed block, and still give
// the refusal rather than a lack of memory. No file is written and the
// shared state is left as it was.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> change;
  std::string reason;  // empty: the sound control
  // A picture may be stored top row first, so there a negative height is a
  // sound one.
  bool picture = false;
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<Damage> DamagedWorkingBitmaps() {
  return {
      {"sound", [](std::vector<uint8_t>&) {}, ""},
      {"60000 x 60000 without pixel bytes",
       [](std::vector<uint8_t>& b) {
         b.resize(1078);
         Put32(b, 18, 60000);
         Put32(b, 22, 60000);
         Put32(b, 34, 60000u * 60000u);
         Put32(b, 2, 60000u * 60000u + 1078u);
       },
       "its header gives 60000 x 60000 pixels, outside 1 to 32767 a side"},
      {"width 0", [](std::vector<uint8_t>& b) { Put32(b, 18, 0); },
       "its header gives 0 x 4 pixels, outside 1 to 32767 a side"},
      {"height 0xFFFFFFFF", [](std::vector<uint8_t>& b) { Put32(b, 22, 0xFFFFFFFFu); },
       "its header gives 6 x 4294967295 pixels, outside 1 to 32767 a side", true},
      {"offset beyond the file", [](std::vector<uint8_t>& b) { Put32(b, 10, 1u << 30); },
       "its pixel offset lies beyond the end of the file"},
      {"bfSize larger than the file", [](std::vector<uint8_t>& b) { Put32(b, 2, 0xF0000000u); },
       "its header gives a file size of 4026531840 bytes, more than the file's 1110"},
      {"a 54-byte file", [](std::vector<uint8_t>& b) { b.resize(54); },
       "its pixel offset lies beyond the end of the file"},
      {"rows cut short", [](std::vector<uint8_t>& b) { b.resize(1078 + 10); },
       "the file is shorter than its pixel rows"},
  };
}

}  // namespace

TEST_F(WorkingBitmap, DamagedFilesAreRefusedBeforeAnythingOfTheirSizeIsAllocated) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  const int w = 6, h = 4;
  std::vector<uint8_t> px(static_cast<size_t>(RowStrideOf(w) * h));
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(7 * i + 1);
  ASSERT_TRUE(WriteWorkingBitmap(Work("good.bmp"), DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(), px.size()));
  const std::vector<uint8_t> good = test::ReadBytes(Work("good.bmp"));
  ASSERT_EQ(good.size(), 1110u);
  for (const Damage& d : DamagedWorkingBitmaps()) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bytes = good;
    d.change(bytes);
    const std::string path = Work("w.bmp");
    test::WriteBytes(path, bytes);
    const bool sound = d.reason.empty();

    EXPECT_EQ(CheckBitmapSizes(path).problem, d.reason);
    const BitmapHeader header = ReadBitmapHeaderOf(path);
    EXPECT_EQ(header.ok(), sound);
    const Outcome<PictureLayout> layout = ReadPictureLayout(path);
    ASSERT_EQ(layout.ok(), sound || d.picture);
    if (!layout.ok()) {
      EXPECT_EQ(layout.failure().text, "The picture of " + path + " cannot be shown: " + d.reason +
                                           ". The open images are left as they were.");
    }

    // The shared state of an image on show, which a refused read for a save
    // must leave as it was.
    M::ImageWidth = 3;
    M::ImageHeight = 2;
    M::RowStride = 4;
    M::PixelDataSize = 8;
    M::PixelBytes = {1, 2, 3, 0, 4, 5, 6, 0};
    const std::vector<uint8_t> before = M::PixelBytes;
    const std::string target = Work("saved.bmp");
    std::optional<Failure> shown;
    bool copied = true, headerRead = false, pixelsRead = false;
    WorkingPixels claimed;
    const bool threw = test::RunWithAddressSpaceHeadroom(int64_t{64} << 20, [&] {
      shown = ReadShownPicture(path, "m31.fts");
      copied = CopyBitmapFile(path, target, "m31.fts");
      // The block the damaged header claims, asked for by its size.
      claimed = ReadWorkingPixelsOf(path, header.pixelDataSize);
    });
    EXPECT_FALSE(threw);
    EXPECT_FALSE(claimed.noMemory);
    EXPECT_EQ(claimed.ok(), sound) << claimed.damage;
    if (sound) {
      EXPECT_FALSE(shown.has_value());
      EXPECT_TRUE(copied);
      EXPECT_EQ(test::ReadBytes(target), good);
      EXPECT_EQ(M::PixelBytes, px);
      EXPECT_EQ(M::ImageWidth, 6.0f);
      EXPECT_EQ(M::RowStride, 8);
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_TRUE(claimed.bytes.empty());
      ASSERT_TRUE(shown.has_value());
      const std::string refusal = "The working copy " + path + " of \"m31.fts\" is damaged: " + d.reason +
                                  ". The file was not written.";
      EXPECT_EQ(shown->text, refusal);
      EXPECT_EQ(shown->caption, "DATA SAVE ERROR");
      EXPECT_FALSE(copied);
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, refusal);
      EXPECT_FALSE(FileExists(target));
      // Nothing of the image on show changed.
      EXPECT_EQ(M::PixelBytes, before);
      EXPECT_EQ(M::ImageWidth, 3.0f);
      EXPECT_EQ(M::ImageHeight, 2.0f);
      EXPECT_EQ(M::RowStride, 4);
      EXPECT_EQ(M::PixelDataSize, 8);
    }
    // The adapters: a damaged file reads as no pixels.
    headerRead = ReadBitmapHeader(path);
    pixelsRead = ReadWorkingPixels(path);
    EXPECT_EQ(headerRead, sound);
    EXPECT_EQ(pixelsRead, sound);
    EXPECT_EQ(M::PixelBytes.empty(), !sound);
    DeleteFile(target);
    ui.Clear();
  }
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
