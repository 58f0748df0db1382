// Reading the user's bitmaps into a slot's working bitmap: the format check,
// the limits and refusals with their exact messages, the grey conversion of
// colour pixels, top-down rows, and cross-checks with Pillow both ways.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/bitmap_input.h"
#include "formats/working_bitmap.h"
#include "support/test_support.h"

using namespace vt;
using vt::test::ReadBytes;
using vt::test::RunPython;
using vt::test::WriteBytes;

namespace {

constexpr const char* kOpenError = "FILE OPEN ERROR";
constexpr const char* kTypeError = "FILE TYPE ERROR";
constexpr const char* kUnrecognized = "Unrecognized bitmap format. Cant open file.";
constexpr const char* kTemplateText =
    "The bitmap template \"gr_8.bm_\" beside the program is missing or damaged. Can't open file.";

// Stores the low byte first, the order of a bitmap header: 308278, or 0x0004B436, becomes 36 B4 04
// 00. The vector must already reach at + 3, because operator[] does not grow it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The inverse of Put32. Each byte is widened to uint32_t before its shift; left as an int, a top
// byte of 0x80 or more shifted by 24 would run into the sign bit.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}

// A bitmap built by hand: header fields as given, then `rows` as the pixel block.
struct HandBitmap {
  // The defaults describe a 1 x 1 bitmap of 8 bits, so a test sets just the fields it cares about
  // plus a block. The block is taken as it stands: row padding is up to the test, as in {7, 0, 0,
  // 0} for one pixel.
  uint32_t width = 1;
  uint32_t heightRaw = 1;
  uint16_t bits = 8;
  // Changes just the size written in the header. Bytes() keeps the later fields at the places of a
  // 40-byte header whatever is given here.
  uint32_t infoSize = 40;
  uint32_t compression = 0;
  // The 14-byte file header plus the 40-byte info header. A larger value leaves a zero-filled gap
  // for a palette. It must be at least 34, since Bytes() writes fields up to byte 33 without
  // growing the vector.
  uint32_t offBits = 54;
  // Held in 64 bits so that -1, the mark for "use the real length", stays apart from 0xFFFFFFFF,
  // which one of the refusal cases writes as a claimed size.
  int64_t fileSizeField = -1;  // -1: the real length
  int64_t offBitsField = -1;   // -1: offBits, where the block really starts
  std::vector<uint8_t> block;

  // Lays the fields over a zeroed header of offBits bytes and then appends the block. The block
  // starts at offBits even when offBitsField makes the header claim another place.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(offBits, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, offBitsField < 0 ? offBits : static_cast<uint32_t>(offBitsField));
    Put32(b, 14, infoSize);
    Put32(b, 18, width);
    Put32(b, 22, heightRaw);
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
    b.insert(b.end(), block.begin(), block.end());
    // Written after the block is appended, because b.size() is the real file length only from then
    // on.
    Put32(b, 2, fileSizeField < 0 ? static_cast<uint32_t>(b.size())
                                  : static_cast<uint32_t>(fileSizeField));
    return b;
  }
};

// The grey level of a colour pixel as an astronomer would compute it: the
// plain mean, rounded to the nearest whole number (a third never ties).
int MeanGrey(int a, int b, int c) { return static_cast<int>(std::nearbyint((a + b + c) / 3.0)); }

// A message box as the platform saw it, with the pointer shown at that moment.
struct SeenMessage {
  std::string text, caption;
  platform::Pointer pointer;
};
// Notes the pointer at the moment a box goes up, which cannot be recovered once the call is over,
// and then leaves the answer to the scripted base class.
class PointerWatchingPlatform : public platform::ScriptedPlatform {
 public:
  std::vector<SeenMessage> seen;
  platform::Answer MessageBox(const std::string& text, const std::string& caption,
                              platform::Buttons buttons, platform::Icon icon) override {
    seen.push_back({text, caption, CurrentPointer()});
    return ScriptedPlatform::MessageBox(text, caption, buttons, icon);
  }
};

class BitmapInput : public vt::test::ModuleTest {
 protected:
  // Hands back the full path, so a test can write a file and open it in one expression.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = Work(name);
    WriteBytes(p, bytes);
    return p;
  }
  // The format check as the Open command runs it: every refusal it returns
  // is shown the way the window shows it; true when there was none.
  bool Check(const std::string& path) {
    const std::vector<Failure> refused = CheckBitmapFormat(path);
    ShowFailures(refused);
    return refused.empty();
  }
  // Runs the open and shows its failure, if there is one, as a message. It does no format check,
  // so callers run Check first when the order matters.
  void OpenShown(const std::string& path) { ShowIfFailed(OpenBitmap(path)); }
  // The open road as far as the reader goes.
  bool Open(const std::string& path) {
    // Cleared first because a refusal only sets the flag, and one left from an earlier open in the
    // same test would make this one look failed. The title is filled so that a refusal has
    // something to clear.
    ModVT::OpenFailed = false;
    ModVT::CurrentFileTitle = "image.bmp";
    // The result of Check decides here, not OpenFailed: a wrong signature alone is a refusal that
    // leaves the flag false, so testing the flag would let such a file through to OpenBitmap.
    if (!Check(path)) return false;
    OpenShown(path);
    return !ModVT::OpenFailed;
  }
  std::vector<uint8_t> SlotFile(int slot = 0) { return ReadBytes(SlotFilePath(slot)); }
};

// --- pure parts -------------------------------------------------------------

TEST(BitmapFields, ShortDataCountsMissingBytesAsZero) {
  // The data ends in the middle of the file size field, which starts at byte 2. The two bytes
  // there give 0x10 + 0x20 * 256 = 0x2010, and the fields after it lie wholly beyond the end.
  const uint8_t bm[] = {'B', 'M', 0x10, 0x20};
  BitmapFields f = ParseBitmapFields(bm, sizeof bm);
  EXPECT_EQ(f.signature0, 'B');
  EXPECT_EQ(f.signature1, 'M');
  EXPECT_EQ(f.fileSize, 0x2010u);  // the two bytes present, the rest 0
  EXPECT_EQ(f.infoSize, 0u);
  EXPECT_EQ(f.width, 0u);
  // A null pointer with length 0 is valid input, as an empty file may give, so the parser must
  // look at the length before it reads.
  EXPECT_EQ(ParseBitmapFields(nullptr, 0).signature0, 0);
}

TEST(BitmapFields, NegativeHeightIsTopDownWithItsMagnitude) {
  std::vector<uint8_t> h(54, 0);
  Put32(h, 22, static_cast<uint32_t>(-480));
  BitmapFields f = ParseBitmapFields(h.data(), h.size());
  EXPECT_TRUE(f.TopDown());
  EXPECT_EQ(f.Height(), 480);
  // The magnitude 2147483648 does not fit a signed 32-bit integer, so Height() has to negate in a
  // wider type. The next value, 0x7FFFFFFF, is the largest height that still counts as bottom-up.
  Put32(h, 22, 0x80000000u);  // the most negative height
  f = ParseBitmapFields(h.data(), h.size());
  EXPECT_EQ(f.Height(), 2147483648LL);
  Put32(h, 22, 0x7FFFFFFFu);
  f = ParseBitmapFields(h.data(), h.size());
  EXPECT_FALSE(f.TopDown());
  EXPECT_EQ(f.Height(), 2147483647LL);
}

TEST(GreyOfColour, IsTheRoundedMeanForEveryPixel) {
  // Walks all 256 * 256 * 256 = 16777216 triples, so an integer shortcut inside GreyOfColour
  // cannot be wrong for a few rare sums unnoticed. ASSERT stops at the first mismatch instead of
  // printing millions.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      for (int c = 0; c < 256; c += 1) {
        ASSERT_EQ(GreyOfColour(uint8_t(a), uint8_t(b), uint8_t(c)), MeanGrey(a, b, c))
            << a << " " << b << " " << c;
      }
}

TEST(ReverseRows, ReversesOnlyTheImageRows) {
  // 3 rows of 4 bytes, then 2 trailing bytes that must stay.
  std::vector<uint8_t> b = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 9, 8};
  // The arguments are the row length in bytes and the number of rows. With three rows the outer
  // two change places and the middle one stays.
  ReverseRows(b.data(), 4, 3);
  EXPECT_EQ(b, (std::vector<uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 9, 8}));
}

TEST(SplitLongBytes, OfAVgaWorkingBitmapSize) {
  // 308278 is 1078 bytes of header and palette plus 640 * 480 = 307200 pixels, in hex 0x0004B436,
  // lowest byte first in LongBytes.
  SplitLong(308278);
  EXPECT_EQ(ModVT::LongBytes, (std::array<uint8_t, 4>{0x36, 0xB4, 0x04, 0x00}));
}

// --- the format check ---------------------------------------------------------

TEST_F(BitmapInput, FormatCheckAcceptsAnUncompressedBitmap) {
  HandBitmap h;
  h.block = {7, 0, 0, 0};
  EXPECT_TRUE(Check(Write("a.bmp", h.Bytes())));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(ModVT::OpenFailed);
  // No open has run yet, so this value comes from the format check itself.
  EXPECT_EQ(ModVT::BmpInfoHeaderSize, 40.0f);
}

TEST_F(BitmapInput, FormatCheckShowsEveryFailingTestInOrder) {
  PointerWatchingPlatform watch;
  platform::Install(&watch);
  // Set to the hourglass first, so that a default pointer seen in the boxes shows it was reset
  // before they went up and not merely left alone.
  watch.SetPointer(platform::Pointer::Hourglass);
  ModVT::CurrentFileTitle = "notes.bmp";
  // Plain text: no "BM", a nonsense info size and compression field.
  std::string text = "This is a plain text file and not an image of the sky at all.\n";
  // In this text bytes 14 to 17 are "n te" and bytes 30 to 33 are "not ", so the info size is not
  // 40 and the compression is not 0. With "Th" as the signature, all three tests fail, and one
  // failure must not hide the next.
  std::string p = Work("notes.bmp");
  WriteBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_FALSE(Check(p));
  ASSERT_EQ(watch.seen.size(), 3u);
  EXPECT_EQ(watch.seen[0].caption, kTypeError);
  EXPECT_EQ(watch.seen[0].text, "The file selected is not a proper Windows image bitmap.");
  EXPECT_EQ(watch.seen[1].caption, kOpenError);
  EXPECT_EQ(watch.seen[1].text, "Unsupported bitmap format. Can't open file.");
  EXPECT_EQ(watch.seen[2].caption, kOpenError);
  EXPECT_EQ(watch.seen[2].text, "Compressed bitmap formats are not supported. Can't open file.");
  for (const auto& m : watch.seen) EXPECT_EQ(m.pointer, platform::Pointer::Default) << m.text;
  EXPECT_TRUE(ModVT::OpenFailed);
  EXPECT_EQ(ModVT::CurrentFileTitle, "");
  platform::Install(&ui);
}

TEST_F(BitmapInput, FormatCheckTable) {
  // openFailed is kept apart from the messages because a refusal need not set the flag: the
  // signature case has a message and yet expects false.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<std::string, std::string>> messages;  // caption, text
    bool openFailed;
  };
  HandBitmap good;
  good.block = {1, 2, 3, 0};
  auto badSig = good.Bytes();
  badSig[1] = 'A';
  HandBitmap core = good;  // an OS/2 header
  core.infoSize = 12;
  HandBitmap v5 = good;
  v5.infoSize = 124;
  HandBitmap rle = good;
  rle.compression = 1;
  HandBitmap bitfields = good;
  bitfields.compression = 3;
  // Each case but the last spoils a single field, so exactly one message is due. The empty file
  // reads as zeros: the signature and the info size fail, but a compression of 0 is the accepted
  // value, hence two messages and not three.
  std::vector<Case> cases = {
      {"signature only", badSig,
       {{kTypeError, "The file selected is not a proper Windows image bitmap."}}, false},
      {"12-byte header", core.Bytes(),
       {{kOpenError, "Unsupported bitmap format. Can't open file."}}, true},
      {"124-byte header", v5.Bytes(),
       {{kOpenError, "Unsupported bitmap format. Can't open file."}}, true},
      {"RLE8", rle.Bytes(),
       {{kOpenError, "Compressed bitmap formats are not supported. Can't open file."}}, true},
      {"bit fields", bitfields.Bytes(),
       {{kOpenError, "Compressed bitmap formats are not supported. Can't open file."}}, true},
      {"empty file", {},
       {{kTypeError, "The file selected is not a proper Windows image bitmap."},
        {kOpenError, "Unsupported bitmap format. Can't open file."}},
       true},
  };
  for (const Case& c : cases) {
    // The recorded messages, the flag and the title are set back for each case. Otherwise one that
    // should leave OpenFailed false would inherit true from the case before it.
    ui.Clear();
    ModVT::OpenFailed = false;
    ModVT::CurrentFileTitle = "x.bmp";
    // The refusals come back as values, in order; none is shown by the check.
    const std::vector<Failure> refused = CheckBitmapFormat(Write("case.bmp", c.bytes));
    EXPECT_TRUE(ui.messages.empty()) << c.what;
    // An ASSERT, since the loop below indexes refused by the expected count and would read past
    // its end if fewer came back.
    ASSERT_EQ(refused.size(), c.messages.size()) << c.what;
    for (size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(refused[i].caption, c.messages[i].first) << c.what;
      EXPECT_EQ(refused[i].text, c.messages[i].second) << c.what;
    }
    // Shown as the window shows them: one OK box each.
    ShowFailures(refused);
    ASSERT_EQ(ui.messages.size(), c.messages.size()) << c.what;
    for (size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(ui.messages[i].caption, c.messages[i].first) << c.what;
      EXPECT_EQ(ui.messages[i].text, c.messages[i].second) << c.what;
      EXPECT_EQ(ui.messages[i].buttons, platform::Buttons::OK) << c.what;
    }
    EXPECT_EQ(ModVT::OpenFailed, c.openFailed) << c.what;
    // The title follows the flag: it is cleared when the open has failed and kept when the
    // signature alone was wrong.
    EXPECT_EQ(ModVT::CurrentFileTitle, c.openFailed ? "" : "x.bmp") << c.what;
  }
}

// --- conversions ---------------------------------------------------------------

TEST_F(BitmapInput, ColourPixelsBecomeTheirRoundedMean) {
  // 3 x 2, 24 bits: input rows of 12 bytes (9 rounded up), bottom row first.
  HandBitmap h;
  h.width = 3;
  h.heightRaw = 2;
  h.bits = 24;
  // The sums cover both ways of rounding: 10 + 20 + 31 = 61 gives 20.33, so 20; 2 / 3 gives 1; 1 /
  // 3 gives 0. The 0xEE padding would show up in the result if it were read as pixels.
  h.block = {10, 20, 31, 0, 0, 2, 0, 0, 1, 0xEE, 0xEE, 0xEE,   // bottom row + padding
             255, 255, 255, 3, 4, 5, 1, 1, 0, 0xEE, 0xEE, 0xEE};
  ASSERT_TRUE(Open(Write("c.bmp", h.Bytes())));
  std::vector<uint8_t> expect = {20, 1, 0, 0, 255, 4, 1, 0};  // working rows of 4 bytes
  EXPECT_EQ(ModVT::PixelBytes, expect);
  EXPECT_EQ(ModVT::PixelDataSize, 8);
  // 54 header bytes and 256 palette entries of 4 bytes make 1078; two working rows of 4 bytes
  // bring the file to 1086.
  EXPECT_EQ(ModVT::PixelDataOffset, 1078);
  EXPECT_EQ(ModVT::BmpFileSize, 1086);
  EXPECT_EQ(ModVT::ImageWidth, 3.0f);
  EXPECT_EQ(ModVT::ImageHeight, 2.0f);
  // Keeps the depth of the source file, although the working bitmap is written with 8 bits, as
  // byte 28 of the slot file shows below.
  EXPECT_EQ(ModVT::BitsPerPixel, 24.0f);
  EXPECT_EQ(ModVT::PixelType, 1);
  EXPECT_EQ(ModVT::SlotPixelType[0], 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ModVT::SourcePixelBytes.empty());

  std::vector<uint8_t> file = SlotFile();
  ASSERT_EQ(file.size(), 1086u);
  EXPECT_EQ(Get32(file, 2), 1086u);
  EXPECT_EQ(Get32(file, 18), 3u);
  EXPECT_EQ(Get32(file, 22), 2u);
  EXPECT_EQ(file[28], 8);
  EXPECT_EQ(Get32(file, 30), 0u);
  EXPECT_EQ(Get32(file, 34), 8u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()), expect);
  // Header and palette otherwise as the template has them.
  std::vector<uint8_t> templ = ReadBytes(DataFilePath("gr_8.bm_"));
  // The comparison starts at byte 54, where the palette begins, because the header before it holds
  // the size, width and height written for this image.
  EXPECT_TRUE(std::equal(templ.begin() + 54, templ.end(), file.begin() + 54));
}

TEST_F(BitmapInput, ThirtyTwoBitPixelsIgnoreTheFourthByte) {
  HandBitmap h;
  h.width = 2;
  h.heightRaw = 1;
  h.bits = 32;
  // The second pixel is 0, 0, 2 with a fourth byte of 255: the mean of three is 0.67, so 1, while
  // counting the fourth would give a far lighter grey. The two grey bytes are then padded to a row
  // of 4.
  h.block = {255, 255, 255, 0, 0, 0, 2, 255};
  ASSERT_TRUE(Open(Write("d.bmp", h.Bytes())));
  EXPECT_EQ(ModVT::PixelBytes, (std::vector<uint8_t>{255, 1, 0, 0}));
}

TEST_F(BitmapInput, TopDownColourBitmapOpensUpright) {
  HandBitmap h;
  h.width = 1;
  h.heightRaw = static_cast<uint32_t>(-3);
  h.bits = 24;
  // Top row first: grey 10, 20, 30.
  h.block = {10, 10, 10, 0, 20, 20, 20, 0, 30, 30, 30, 0};
  ASSERT_TRUE(Open(Write("t.bmp", h.Bytes())));
  EXPECT_EQ(ModVT::ImageHeight, 3.0f);
  // The working block holds the bottom row first, so the last input row, grey 30, leads and the
  // first, grey 10, ends it.
  EXPECT_EQ(ModVT::PixelBytes, (std::vector<uint8_t>{30, 0, 0, 0, 20, 0, 0, 0, 10, 0, 0, 0}));
  EXPECT_EQ(Get32(SlotFile(), 22), 3u);  // written bottom-up, positive
}

TEST_F(BitmapInput, GreyBitmapKeepsItsWholeBlockAndReversesTopDownRows) {
  HandBitmap h;
  h.width = 5;  // rows of 8 bytes
  h.heightRaw = static_cast<uint32_t>(-2);
  h.bits = 8;
  // The palette bytes stay zero. The pixel values are still expected unchanged, so the bytes of an
  // 8-bit bitmap are taken as grey levels and not looked up in its palette.
  h.offBits = 54 + 8;  // a 2-entry palette
  // Top row, bottom row, then 4 extra bytes inside bfSize that must be kept.
  h.block = {1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4};
  ASSERT_TRUE(Open(Write("g.bmp", h.Bytes())));
  std::vector<uint8_t> expect = {6, 7, 8, 9, 10, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0,
                                 0xA1, 0xA2, 0xA3, 0xA4};
  EXPECT_EQ(ModVT::PixelBytes, expect);
  // Two rows of 8 bytes plus the 4 extra ones. The reversal must count rows from the width and
  // height, not from the block size, or the extra bytes would be moved too.
  EXPECT_EQ(ModVT::PixelDataSize, 20);
  EXPECT_EQ(ModVT::BmpFileSize, 1098);
  std::vector<uint8_t> file = SlotFile();
  ASSERT_EQ(file.size(), 1098u);
  EXPECT_EQ(Get32(file, 2), 1098u);
  EXPECT_EQ(Get32(file, 34), 20u);
  EXPECT_EQ(Get32(file, 22), 2u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()), expect);
}

TEST_F(BitmapInput, FiveWideWorkingRowsAreEightBytesWithZeroPadding) {
  HandBitmap h;
  h.width = 5;
  h.heightRaw = 3;
  h.bits = 24;
  for (int y = 0; y < 3; ++y) {
    // Each pixel has three equal bytes, so its mean is exact, and its own value: 1 to 5, 41 to 45
    // and 81 to 85. A pixel in the wrong row or column therefore shows.
    for (int x = 0; x < 5; ++x) h.block.insert(h.block.end(), 3, uint8_t(40 * y + x + 1));
    h.block.insert(h.block.end(), 1, 0xFF);  // 15 bytes rounded up to 16
  }
  ASSERT_TRUE(Open(Write("f.bmp", h.Bytes())));
  std::vector<uint8_t> file = SlotFile();
  ASSERT_EQ(file.size(), 1078u + 24u);
  EXPECT_EQ(Get32(file, 34), 24u);  // biSizeImage = 8 x H
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(file[1078 + 8 * y + x], 40 * y + x + 1);
    // The input padding was 0xFF, so zeros here mean the working rows get padding of their own and
    // not bytes carried over from the source.
    for (int x = 5; x < 8; ++x) EXPECT_EQ(file[1078 + 8 * y + x], 0) << y << " " << x;
  }
}

TEST_F(BitmapInput, VgaColourImageSizes) {
  HandBitmap h;
  h.width = 640;
  h.heightRaw = 480;
  h.bits = 24;
  // 640 * 3 = 1920 is a multiple of 4, so these rows need no padding.
  h.block.assign(640 * 3 * 480, 90);
  ASSERT_TRUE(Open(Write("vga.bmp", h.Bytes())));
  EXPECT_EQ(ModVT::PixelDataSize, 307200);
  EXPECT_EQ(ModVT::BmpFileSize, 308278);
  std::vector<uint8_t> file = SlotFile();
  EXPECT_EQ(file.size(), 308278u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 2, file.begin() + 6),
            (std::vector<uint8_t>{0x36, 0xB4, 0x04, 0x00}));
}

TEST_F(BitmapInput, NewImageGoesToTheNextSlot) {
  HandBitmap h;
  h.block = {42, 0, 0, 0};
  // With three images open, in slots 0 to 2, the new one belongs in slot 3. The count itself must
  // not move during the open.
  ModVT::OpenImageCount = 3;
  ASSERT_TRUE(Open(Write("s.bmp", h.Bytes())));
  EXPECT_TRUE(FileExists(SlotFilePath(3)));
  EXPECT_FALSE(FileExists(SlotFilePath(0)));
  EXPECT_EQ(ModVT::SlotPixelType[3], 1);
  EXPECT_EQ(ModVT::OpenImageCount, 3);  // the caller appends the slot
}

TEST_F(BitmapInput, WidthLimitIsExactly32767) {
  HandBitmap h;
  h.width = 32767;
  h.heightRaw = 1;
  h.block.assign(32768, 5);
  ASSERT_TRUE(Open(Write("w.bmp", h.Bytes())));
  EXPECT_EQ(ModVT::ImageWidth, 32767.0f);
  EXPECT_EQ(ModVT::PixelDataSize, 32768);

  ui.Clear();
  // The block of 32768 bytes is just right for this width too, so the width limit is the one thing
  // left that can refuse the file.
  h.width = 32768;
  EXPECT_FALSE(Open(Write("w2.bmp", h.Bytes())));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastText(), "Image width exceeds bitmap limit.");
}

// Every refusal after the format check: one message, FILE OPEN ERROR,
// OpenFailed, no title, and no working bitmap for the slot.
TEST_F(BitmapInput, RefusedBitmapsTable) {
  struct Case {
    const char* what;
    HandBitmap h;
    size_t truncateTo;  // 0: keep the whole file
    std::string text;
    bool typeCodesSet;  // the pixel type codes are set unless the size is refused
  };
  // The height comes in as a 64-bit number so that both 32768 and INT32_MIN can be given. The cast
  // wraps negatives into the raw field: -32768 becomes 0xFFFF8000.
  auto make = [](uint32_t w, int64_t hraw, uint16_t bits, size_t blockBytes) {
    HandBitmap h;
    h.width = w;
    h.heightRaw = static_cast<uint32_t>(hraw);
    h.bits = bits;
    h.block.assign(blockBytes, 7);
    return h;
  };
  const std::string shortFile = "The bitmap file is shorter than its header says. Can't open file.";
  const std::string smallBlock =
      "The bitmap header gives a pixel block too small for its image rows. Can't open file.";
  const std::string empty = "Image width or height is zero. Can't open file.";
  std::vector<Case> cases;
  cases.push_back({"width 32768", make(32768, 1, 8, 8), 0, "Image width exceeds bitmap limit.", false});
  // This raw width is -16 as a signed number. It gets the message for a width beyond the limit,
  // not the one for zero.
  cases.push_back({"negative width", make(0xFFFFFFF0u, 1, 8, 8), 0, "Image width exceeds bitmap limit.", false});
  cases.push_back({"height 32768", make(1, 32768, 8, 8), 0, "Image height exceeds bitmap limit.", false});
  cases.push_back({"height -32768", make(1, -32768, 8, 8), 0, "Image height exceeds bitmap limit.", false});
  cases.push_back({"most negative height", make(1, INT32_MIN, 8, 8), 0, "Image height exceeds bitmap limit.", false});
  cases.push_back({"width 0", make(0, 4, 8, 8), 0, empty, false});
  cases.push_back({"height 0", make(4, 0, 24, 8), 0, empty, false});
  cases.push_back({"4 bits", make(2, 2, 4, 8), 0, kUnrecognized, true});
  cases.push_back({"16 bits", make(2, 2, 16, 8), 0, kUnrecognized, true});
  cases.push_back({"1 bit", make(8, 1, 1, 4), 0, kUnrecognized, true});
  // Four pixels of 3 bytes are 12 bytes a row, 48 in all, and the file is cut after 40. The size
  // field was filled in before the cut, so it still promises 48.
  cases.push_back({"truncated colour rows", make(4, 4, 24, 48), 54 + 40, shortFile, true});
  cases.push_back({"truncated grey rows", make(5, 3, 8, 24), 54 + 10, shortFile, true});
  {
    HandBitmap h = make(4, 4, 24, 48);
    h.fileSizeField = 54 + 47;  // one byte short of the rows
    cases.push_back({"bfSize below the rows", h, 0, smallBlock, true});
  }
  {
    HandBitmap h = make(4, 4, 8, 16);
    // The block size is the file size less the pixel offset, here 10 - 54. Taken in unsigned 32
    // bits it would wrap to about 4 billion and pass as big enough for the rows.
    h.fileSizeField = 10;  // smaller than bfOffBits
    cases.push_back({"bfSize below bfOffBits", h, 0, smallBlock, true});
  }
  {
    HandBitmap h = make(4, 4, 8, 16);
    h.fileSizeField = 0xFFFFFFFFu;  // a 4 GB claim for a tiny file
    cases.push_back({"bfSize far beyond the file", h, 0, shortFile, true});
  }
  {
    HandBitmap h = make(2, 2, 32, 16);
    // The rows take 16 bytes and the file has all of them, but the header claims 17. The claimed
    // size is held against the real length even when the image itself is complete.
    h.fileSizeField = 54 + 17;  // the rows fit, the claimed size does not
    cases.push_back({"bfSize one byte beyond the file", h, 0, shortFile, true});
  }
  {
    // The rows need 32767 * 4 * 32767 = 4294705156 bytes, just within the claimed size less 54. So
    // the test for a block too small passes, and the short file must be found before memory is set
    // aside for the claim.
    HandBitmap h = make(32767, 32767, 32, 0);  // 4 GB of rows claimed, none there
    h.fileSizeField = 0xFFFFFFFFu;
    cases.push_back({"largest image, no rows", h, 0, shortFile, true});
  }
  {
    // bfOffBits far beyond the end, bfSize consistent with it.
    HandBitmap h = make(4, 4, 8, 16);
    h.offBitsField = 0x40000000;
    h.fileSizeField = 0x40000000 + 16;
    cases.push_back({"pixel offset beyond the file", h, 0, shortFile, true});
  }

  for (Case& c : cases) {
    ui.Clear();
    // Sets the shared state back, so that a type code of 1 below was set by this case and a 0
    // means it was not touched.
    ResetModule();
    std::vector<uint8_t> bytes = c.h.Bytes();
    if (c.truncateTo) bytes.resize(c.truncateTo);
    std::string p = Write("refused.bmp", bytes);
    ModVT::CurrentFileTitle = "refused.bmp";
    // Each of these files passes the format check, so the single message expected below comes from
    // OpenBitmap.
    ASSERT_TRUE(Check(p)) << c.what;
    OpenShown(p);
    EXPECT_TRUE(ModVT::OpenFailed) << c.what;
    ASSERT_EQ(ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(ui.messages[0].text, c.text) << c.what;
    EXPECT_EQ(ui.messages[0].caption, kOpenError) << c.what;
    EXPECT_EQ(ModVT::CurrentFileTitle, "") << c.what;
    EXPECT_FALSE(FileExists(SlotFilePath(0))) << c.what;
    // The codes tell how far the open got: a bad width or height is refused before they are set, a
    // bad bit count or a short file after.
    EXPECT_EQ(ModVT::PixelType, c.typeCodesSet ? 1 : 0) << c.what;
    EXPECT_EQ(ModVT::SlotPixelType[0], c.typeCodesSet ? 1 : 0) << c.what;
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default) << c.what;
  }
}

TEST_F(BitmapInput, ConversionsTakeOnlyTheirOwnBitCounts) {
  HandBitmap grey;
  grey.block = {1, 0, 0, 0};
  HandBitmap colour;
  colour.bits = 24;
  colour.block = {3, 3, 3, 0};
  ShowIfFailed(ConvertGrayBitmap(Write("c24.bmp", colour.Bytes())));
  EXPECT_TRUE(ModVT::OpenFailed);
  EXPECT_EQ(ui.LastText(), kUnrecognized);
  ModVT::OpenFailed = false;
  // The failure is returned but not shown here, yet the flag is expected to be set, so the
  // conversion sets it itself and does not leave it to ShowIfFailed.
  EXPECT_TRUE(ConvertColorBitmap(Write("g8.bmp", grey.Bytes())).has_value());
  EXPECT_TRUE(ModVT::OpenFailed);
  EXPECT_FALSE(FileExists(SlotFilePath(0)));
  ModVT::OpenFailed = false;
  EXPECT_FALSE(ConvertColorBitmap(Write("c24.bmp", colour.Bytes())).has_value());
  EXPECT_FALSE(ModVT::OpenFailed);
  EXPECT_EQ(ModVT::PixelBytes, (std::vector<uint8_t>{3, 0, 0, 0}));
}

// The reader itself knows no shared state and shows nothing.
TEST_F(BitmapInput, ReaderReturnsValuesAndTouchesNoSharedState) {
  HandBitmap h;
  h.width = 2;
  h.heightRaw = 1;
  h.bits = 24;
  h.block = {30, 60, 90, 0, 0, 3, 0, 0};
  const std::string p = Write("v.bmp", h.Bytes());
  // Values the bitmap could not produce, being 2 wide with a type code of 1. Finding 55 and 7
  // again at the end shows the reader left them alone.
  ModVT::ImageWidth = 55;
  ModVT::PixelType = 7;
  BitmapCheck c = CheckBitmapFile(p);
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.fields.infoSize, 40u);
  // The template and output paths are passed in, so the reader needs neither AppPath nor a slot
  // number. The file it writes is 1078 + 4 = 1082 bytes long.
  BitmapRead r = ReadBitmapFile(p, vt::test::DataDir() + "/gr_8.bm_", Work("out.bmp"));
  EXPECT_FALSE(r.failure.has_value());
  EXPECT_TRUE(r.typed);
  EXPECT_TRUE(r.written);
  ASSERT_TRUE(r.pixels.has_value());
  EXPECT_EQ(*r.pixels, (std::vector<uint8_t>{60, 1, 0, 0}));
  EXPECT_EQ(r.fields.width, 2u);
  EXPECT_EQ(ReadBytes(Work("out.bmp")).size(), 1082u);
  // A refusal names its reason and leaves no file.
  h.width = 40000;
  BitmapRead wide = ReadBitmapFile(Write("w.bmp", h.Bytes()), vt::test::DataDir() + "/gr_8.bm_", Work("wide.bmp"));
  ASSERT_TRUE(wide.failure.has_value());
  EXPECT_EQ(wide.failure->text, "Image width exceeds bitmap limit.");
  // The width is refused before the bit count is accepted, so typed stays false. This is the value
  // behind the type codes in the table of refusals.
  EXPECT_FALSE(wide.typed);
  EXPECT_FALSE(FileExists(Work("wide.bmp")));
  EXPECT_EQ(ModVT::ImageWidth, 55.0f);
  EXPECT_EQ(ModVT::PixelType, 7);
  EXPECT_TRUE(ui.messages.empty());
}

// --- the template ---------------------------------------------------------------

TEST_F(BitmapInput, MissingOrMalformedTemplateRefusesTheOpen) {
  vt::test::TempDir app;
  std::vector<uint8_t> good = ReadBytes(vt::test::DataDir() + "/gr_8.bm_");
  // The short template below is made by dropping one byte, which tests the exact limit only if the
  // real one is 1078 bytes long.
  ASSERT_EQ(good.size(), 1078u);
  std::vector<uint8_t> shortTemplate(good.begin(), good.end() - 1);
  std::vector<uint8_t> notBm = good;
  notBm[0] = 'X';
  struct Case {
    const char* what;
    bool present;
    std::vector<uint8_t> bytes;
  } cases[] = {{"missing", false, {}}, {"1077 bytes", true, shortTemplate}, {"no BM", true, notBm}};
  HandBitmap h;
  h.bits = 24;
  h.block = {9, 9, 9, 0};
  std::string p = Write("img.bmp", h.Bytes());
  for (const Case& c : cases) {
    ui.Clear();
    ModVT::AppPath = app.path();
    // Removes what the case before left in the folder, so that "missing" holds whatever the order
    // of the cases.
    DeleteFile(app.File("gr_8.bm_"));
    if (c.present) WriteBytes(app.File("gr_8.bm_"), c.bytes);
    EXPECT_FALSE(Open(p)) << c.what;
    ASSERT_EQ(ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(ui.LastText(), kTemplateText) << c.what;
    EXPECT_EQ(ui.LastCaption(), kOpenError) << c.what;
    EXPECT_FALSE(FileExists(SlotFilePath(0))) << c.what;
  }
}

TEST_F(BitmapInput, OnlyTheFirst1078BytesOfALongTemplateAreCopied) {
  vt::test::TempDir app;
  std::vector<uint8_t> templ = ReadBytes(vt::test::DataDir() + "/gr_8.bm_");
  // The extra bytes are 0xCC so that they stand out: if they were copied, byte 1078 would be 0xCC
  // instead of the pixel 77, and the file would be longer than 1082.
  templ.insert(templ.end(), 500, 0xCC);
  WriteBytes(app.File("gr_8.bm_"), templ);
  ModVT::AppPath = app.path();
  HandBitmap h;
  h.block = {77, 0, 0, 0};
  ASSERT_TRUE(Open(Write("one.bmp", h.Bytes())));
  std::vector<uint8_t> file = SlotFile();
  ASSERT_EQ(file.size(), 1082u);
  EXPECT_EQ(file[1078], 77);
  EXPECT_EQ(file[1081], 0);
}

TEST_F(BitmapInput, AFailedWriteIsReportedAndLeavesNoSlotFile) {
  // The folder does not exist, so the bitmap can be read but the slot file cannot be created. This
  // failure has a caption of its own, apart from those for files that cannot be opened.
  ModVT::WorkPath = work.File("no-such-folder");
  HandBitmap h;
  h.block = {5, 0, 0, 0};
  EXPECT_FALSE(Open(Write("x.bmp", h.Bytes())));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
  EXPECT_EQ(ui.LastText(), "The working image of the new slot could not be written.");
}

// --- cross-checks with Pillow ------------------------------------------------------

struct PillowCase {
  std::string name;
  std::string mode;  // Pillow mode: L, P, RGB, RGBA
  int width, height;
  bool topDown;
};

// L and P both hold one byte a pixel, a grey level or a palette index, so they share the last
// return.
int Channels(const std::string& mode) {
  if (mode == "RGB") return 3;
  if (mode == "RGBA") return 4;
  return 1;
}

// Deterministic test pixels with extremes and every remainder of a sum by 3.
std::vector<uint8_t> SourcePixels(const PillowCase& c, uint32_t seed) {
  std::vector<uint8_t> px(static_cast<size_t>(c.width) * c.height * Channels(c.mode));
  uint32_t s = seed;
  for (size_t i = 0; i < px.size(); ++i) {
    // A fixed generator, so each seed gives the same pixels on every run. The top byte is used
    // because the low bits of such a generator repeat after short cycles.
    s = s * 1664525u + 1013904223u;
    px[i] = static_cast<uint8_t>(s >> 24);
    if (i % 17 == 0) px[i] = 255;
    // Comes after the 255 and wins where both apply, as at i = 0 and i = 391.
    if (i % 23 == 0) px[i] = 0;
  }
  return px;
}

// The working block the program must build: bottom row first, rows of the
// width rounded up to 4, zero padding.
std::vector<uint8_t> ExpectedBlock(const PillowCase& c, const std::vector<uint8_t>& px) {
  const int n = Channels(c.mode);
  const int64_t stride = (c.width + 3) / 4 * 4;
  std::vector<uint8_t> out(static_cast<size_t>(stride * c.height), 0);
  for (int yTop = 0; yTop < c.height; ++yTop) {
    for (int x = 0; x < c.width; ++x) {
      const uint8_t* p = px.data() + (static_cast<size_t>(yTop) * c.width + x) * n;
      // A mean does not depend on the order of its terms, so it makes no difference that Pillow's
      // bytes are red first and the bitmap's are blue first. A palette index is expected
      // unchanged, its palette ignored.
      int v = n == 1 ? p[0] : MeanGrey(p[0], p[1], p[2]);
      // Turns the top-first source round: in an image of 4 rows, yTop 0 lands in row 3. Columns
      // from the width up to the stride are not written and keep their zeros.
      out[static_cast<size_t>((c.height - 1 - yTop) * stride + x)] = static_cast<uint8_t>(v);
    }
  }
  return out;
}

TEST_F(BitmapInput, PillowBitmapsOpenWithTheirGreyLevelsAndReadBack) {
  std::vector<PillowCase> cases;
  // Widths that are not multiples of 4, so each working row needs padding: 1 and 3 become 4, 5
  // becomes 8 and 641 becomes 644. With four modes and two row orders that makes 32 cases.
  const int widths[] = {1, 3, 5, 641};
  for (const char* mode : {"L", "P", "RGB", "RGBA"}) {
    for (int w : widths) {
      for (bool td : {false, true}) {
        PillowCase c{std::string(mode) + "_" + std::to_string(w) + (td ? "_td" : "_bu"), mode, w,
                     w == 641 ? 3 : 4, td};
        cases.push_back(c);
      }
    }
  }
  std::map<std::string, std::vector<uint8_t>> source;
  std::ostringstream py;
  // Pillow saves rows bottom first. For a top-down case the script reverses them in the saved file
  // and negates the height field, so the picture is the same and one expected block serves both
  // orders.
  py << "from PIL import Image\nimport struct\n"
     << "def make(name, mode, w, h, td):\n"
     << "    raw = open(name + '.raw', 'rb').read()\n"
     << "    im = Image.frombytes(mode, (w, h), raw)\n"
     << "    if mode == 'P':\n"
     << "        im.putpalette([(i * 37 + k * 91) % 256 for i in range(256) for k in range(3)])\n"
     << "    im.save(name + '.bmp', 'BMP')\n"
     << "    if td:\n"
     << "        b = bytearray(open(name + '.bmp', 'rb').read())\n"
     << "        off = struct.unpack_from('<I', b, 10)[0]\n"
     << "        bits = struct.unpack_from('<H', b, 28)[0]\n"
     << "        row = (w * bits + 31) // 32 * 4\n"
     << "        rows = [b[off + r * row: off + (r + 1) * row] for r in range(h)]\n"
     << "        b[off: off + h * row] = b''.join(reversed(rows))\n"
     << "        struct.pack_into('<i', b, 22, -h)\n"
     << "        open(name + '.bmp', 'wb').write(b)\n";
  uint32_t seed = 1;
  for (const PillowCase& c : cases) {
    source[c.name] = SourcePixels(c, seed++);
    WriteBytes(Work(c.name + ".raw"), source[c.name]);
    py << "make(" << "'" << Work(c.name) << "', '" << c.mode << "', " << c.width << ", "
       << c.height << ", " << (c.topDown ? "True" : "False") << ")\n";
  }
  std::string out;
  // One script makes all the bitmaps, so Python starts once and not once for each case.
  ASSERT_EQ(RunPython(py.str(), &out), 0) << out;

  std::ostringstream readBack;
  readBack << "from PIL import Image\n";
  for (const PillowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    std::string p = Work(c.name + ".bmp");
    std::vector<uint8_t> in = ReadBytes(p);
    ASSERT_GE(in.size(), 54u);
    if (c.topDown) {
      // Makes sure the script really stored a negative height; otherwise the top-down cases would
      // pass without testing anything of their own.
      ASSERT_GT(Get32(in, 22), 0x7FFFFFFFu);
    }
    ASSERT_TRUE(Open(p)) << (ui.messages.empty() ? "" : ui.LastText());
    std::vector<uint8_t> expect = ExpectedBlock(c, source[c.name]);
    EXPECT_EQ(ModVT::PixelBytes, expect);
    EXPECT_EQ(ModVT::ImageWidth, static_cast<float>(c.width));
    EXPECT_EQ(ModVT::ImageHeight, static_cast<float>(c.height));
    std::vector<uint8_t> file = SlotFile();
    ASSERT_EQ(file.size(), 1078 + expect.size());
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), file.begin() + 1078));
    std::string kept = Work(c.name + "_work.bmp");
    // The open does not advance the image count, so the next case writes slot 0 again. The copy
    // keeps this result for the reading back after the loop.
    ASSERT_TRUE(CopyFile(SlotFilePath(0), kept));
    readBack << "im = Image.open('" << kept << "')\n"
             << "print('" << c.name << "', im.size[0], im.size[1], "
             << "','.join(str(v) for v in im.getdata()))\n";
  }
  ASSERT_EQ(RunPython(readBack.str(), &out), 0) << out;
  std::istringstream lines(out);
  std::string name;
  size_t seen = 0;
  // Each line holds a name, two sizes and the pixel values joined by commas without spaces, so the
  // four reads with >> take exactly one line.
  while (lines >> name) {
    int w = 0, h = 0;
    std::string values;
    lines >> w >> h >> values;
    const PillowCase* c = nullptr;
    for (const PillowCase& k : cases)
      if (k.name == name) c = &k;
    ASSERT_NE(c, nullptr) << name;
    SCOPED_TRACE(name);
    EXPECT_EQ(w, c->width);
    EXPECT_EQ(h, c->height);
    // Pillow gives the pixels top row first; the program's grey levels as expected.
    std::vector<uint8_t> expect = ExpectedBlock(*c, source[name]);
    const int64_t stride = (c->width + 3) / 4 * 4;
    std::istringstream vs(values);
    std::string v;
    int i = 0;
    bool same = true;
    while (std::getline(vs, v, ',')) {
      int yTop = i / c->width, x = i % c->width;
      // Value i counts from the top left, while expect starts with the bottom row, so the row is
      // turned round. Mismatches go into one flag, which keeps a bad image from printing thousands
      // of failures.
      if (std::stoi(v) != expect[static_cast<size_t>((c->height - 1 - yTop) * stride + x)]) same = false;
      ++i;
    }
    // Needed beside the flag: a list that ends early would leave same true for the pixels it never
    // compared.
    EXPECT_EQ(i, c->width * c->height);
    EXPECT_TRUE(same);
    ++seen;
  }
  // Catches an image for which the script printed nothing, since the loop checks just the lines it
  // gets.
  EXPECT_EQ(seen, cases.size());
}

TEST_F(BitmapInput, PillowOneBitBitmapIsRefused) {
  std::string p = Work("mono.bmp");
  std::string out;
  ASSERT_EQ(RunPython("from PIL import Image\nImage.new('1', (9, 2), 1).save('" + p + "')\n", &out), 0)
      << out;
  EXPECT_FALSE(Open(p));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastText(), kUnrecognized);
  EXPECT_EQ(ui.LastCaption(), kOpenError);
}

}  // namespace

// A colour bitmap whose rows span several slabs of the streamed read and
// several of the pool's parts: every grey level is the mean of its pixel,
// in its right row, for both row orders and both colour depths.
TEST_F(BitmapInput, LargeColourBitmapsConvertRowByRowAcrossSlabs) {
  struct Case {
    uint16_t bits;
    bool topDown;
  };
  const Case cases[] = {{24, false}, {24, true}, {32, false}, {32, true}};
  // Rows of 32 bits take 12004 bytes, about 349 to a slab. Neither row length divides 4 MiB, so
  // slab limits do not fall on row limits by themselves, and 1900 rows need several slabs at
  // either depth.
  const uint32_t w = 3001, h = 1900;  // 9004-byte rows: about 466 to a 4 MiB slab
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " top-down" : " bottom-up"));
    const int bpp = c.bits / 8;
    const size_t inRow = (w * static_cast<size_t>(bpp) + 3) / 4 * 4;
    HandBitmap b;
    b.width = w;
    b.bits = c.bits;
    b.heightRaw = c.topDown ? static_cast<uint32_t>(-static_cast<int32_t>(h)) : h;
    b.block.resize(inRow * h);
    uint32_t seed = 99;
    // The padding gets random bytes as well, so reading it as pixels would show.
    for (auto& v : b.block) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(Open(Write("big.bmp", b.Bytes())));
    const std::vector<uint8_t> file = SlotFile();
    const size_t stride = (w + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 1078 + stride * h);
    for (uint32_t r = 0; r < h; ++r) {
      const uint8_t* in = b.block.data() + r * inRow;
      // The working file has the bottom row first, so for a top-down input row 0 is looked for in
      // row 1899. For a bottom-up input the rows keep their places.
      const uint8_t* out = file.data() + 1078 + (c.topDown ? h - 1 - r : r) * stride;
      // The input moves on by bpp while three bytes are compared, which passes over the fourth
      // byte of a 32-bit pixel.
      for (uint32_t x = 0; x < w; ++x, in += bpp)
        ASSERT_EQ(out[x], MeanGrey(in[0], in[1], in[2])) << "row " << r << " x " << x;
    }
  }
}

// --- memory ---------------------------------------------------------------------

TEST_F(BitmapInput, ABitmapTooLargeForMemoryIsRefusedWithAMessage) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  // A 20000 x 10000 colour bitmap (600 MB of rows, a sparse file) opened
  // with the address space held to a little above what the test already
  // uses. Its grey block (200 MB) is all the reader holds: the colour rows
  // are read a slab at a time, so 256 MB more open it, and 128 MB more do not
  // (the reader must say so, not fail).
  HandBitmap h;
  h.width = 20000;
  h.heightRaw = 10000;
  h.bits = 24;
  const int64_t rows = int64_t{60000} * 10000;
  h.fileSizeField = 54 + rows;
  const std::string path = Write("huge.bmp", h.Bytes());
  // The written file has a header and no pixels. Extending it gives the full length without
  // storing the rows, which read back as zeros.
  ASSERT_EQ(::truncate(path.c_str(), 54 + rows), 0);

  // Starts as true, so the expectation of false below holds only if the open really ran and
  // returned.
  bool opened = true;
  // 128 MiB is 134217728 bytes, less than the 200000000 of the grey block, so setting that memory
  // aside must fail. threw tells an exception that got out of Open from a refusal with a message.
  bool threw = test::RunWithAddressSpaceHeadroom(int64_t{128} << 20, [&] { opened = Open(path); });
  EXPECT_FALSE(threw);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(ModVT::OpenFailed);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), kOpenError);
  EXPECT_EQ(ui.LastText(), "There is not enough memory to open this image. Can't open file.");
  EXPECT_TRUE(ModVT::SourcePixelBytes.empty());
  // The type code is set although the open failed: memory ran out after the size and the bit count
  // had been accepted.
  EXPECT_EQ(ModVT::SlotPixelType[0], 1);
  EXPECT_FALSE(FileExists(SlotFilePath(0)));

  ui.Clear();
  ModVT::OpenFailed = false;
  // 256 MiB is 268435456 bytes, which leaves about 68 million beyond the grey block. Holding the
  // 600 million bytes of colour rows at once would not fit, so success shows they are read in
  // parts.
  threw = test::RunWithAddressSpaceHeadroom(int64_t{256} << 20, [&] { opened = Open(path); });
  EXPECT_FALSE(threw);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(FileLength(SlotFilePath(0)), 1078 + int64_t{20000} * 10000);
}
