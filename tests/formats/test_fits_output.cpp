// FITS output: header cards, data blocks, the 16-bit layout and its
// normalisation, the display rebuild after a 16-bit write, and the checked
// file write. Every FITS file written here is also checked by fitsverify and
// read back by astropy; the refreshed working bitmap is read by Pillow.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "core/fits_save.h"
#include "formats/fits_output.h"
#include "formats/working_bitmap.h"
#include "support/test_support.h"

using namespace vt;
namespace M = vt::ModVT;
namespace fs = std::filesystem;

namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// fitsverify must find no error (and no warning) in the file.
void ExpectFitsverifyClean(const std::string& path) {
  std::string out;
  test::RunCommand("fitsverify " + Quoted(path), &out);
  const std::string key = "Verification found ";
  size_t at = out.find(key);
  int warnings = -1, errors = -1;
  ASSERT_NE(at, std::string::npos) << "fitsverify did not run:\n" << out;
  ASSERT_EQ(std::sscanf(out.c_str() + at + key.size(), "%d warning(s) and %d error(s)", &warnings, &errors), 2) << out;
  EXPECT_EQ(errors, 0) << out;
  EXPECT_EQ(warnings, 0) << out;
}

// Runs a Python check that prints "OK" when every assertion held.
void ExpectPythonOk(const std::string& script) {
  std::string out;
  int rc = test::RunPython(script, &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("OK"), std::string::npos) << out;
}

void DumpFloats(const std::string& path, const std::vector<Single>& v) {
  std::vector<uint8_t> bytes(v.size() * sizeof(Single));
  std::memcpy(bytes.data(), v.data(), bytes.size());
  test::WriteBytes(path, bytes);
}

SingleArray2D Array(Long w, Long h, std::vector<Single> values) {
  SingleArray2D a;
  a.width = w;
  a.height = h;
  a.values = std::move(values);
  return a;
}

// The packing rule written straight from its definition: n rounded half to
// even as a 32-bit integer; low = n mod 256 with the sign of n, held as a
// Single; high = (v - low) / 256 in single precision; each limited to
// 0..255 and rounded half to even to a byte. Finite |v| < 2^31 only.
void ReferencePack(Single v, uint8_t* out) {
  long n = std::lrint(v);
  Single low = static_cast<Single>(n % 256);
  Single high = (v - low) / 256.0f;
  auto toByte = [](Single b) {
    if (b > 255.0f) b = 255.0f;
    if (b < 0.0f) b = 0.0f;
    return static_cast<uint8_t>(std::nearbyint(b));
  };
  out[0] = toByte(high);
  out[1] = toByte(low);
}

class FitsOutput : public test::ModuleTest {
 protected:
  // Slot s holding full-depth data of the given type.
  void SetSlot(int s, Integer type, const SingleArray2D& data, const std::string& name = "m31.fts") {
    M::SlotData[s] = data;
    M::SlotPixelType[s] = type;
    M::SlotNames[s] = name;
    M::CurrentSlot = static_cast<Integer>(s);
    M::OpenImageCount = static_cast<Integer>(std::max<int>(M::OpenImageCount, s + 1));
  }
};

// --- header cards ------------------------------------------------------------------

TEST_F(FitsOutput, HeaderCardsAreByteExact) {
  M::PixelType = 2;
  M::ImageWidth = 1024;
  M::ImageHeight = 768;
  M::SlotNames[0] = "m31.fts";
  M::FitsComment = MakeFitsComment("");
  ASSERT_TRUE(BuildFitsHeader());
  const std::vector<std::string> expected = {
      "SIMPLE  =                    T" + Blanks(50),
      "BITPIX  =                   16" + Blanks(50),
      "NAXIS   =                    2" + Blanks(50),
      "NAXIS1  =                 1024" + Blanks(50),
      "NAXIS2  =                  768" + Blanks(50),
      "BSCALE  =                  1.0" + Blanks(50),
      "BZERO   =                  0.0" + Blanks(50),
      "COMMENT = 'Original File = m31.fts'" + Blanks(45),
      "COMMENT = '...'" + Blanks(65),
      "END" + Blanks(77),
  };
  ASSERT_EQ(M::FitsHeaderCards.size(), 36u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(M::FitsHeaderCards[i], expected[i]) << "card " << i;
  for (size_t i = 10; i < 36; ++i) EXPECT_EQ(M::FitsHeaderCards[i], Blanks(80)) << "card " << i;
  // The 16-bit block is the caller's: nothing sized here.
  EXPECT_TRUE(M::FitsDataBuffer.empty());
  EXPECT_EQ(M::FitsFileSizeText, "");
}

TEST_F(FitsOutput, SourceCardCutsAtFiftyTwoCharacters) {
  const std::string sixty = "ABCDEFGHIJ0123456789abcdefghijKLMNOPQRST9876543210klmnopqrst";
  ASSERT_EQ(sixty.size(), 60u);
  struct Case {
    std::string original, slotName, card;
  } cases[] = {
      {"", sixty, "COMMENT = 'Original File = " + sixty.substr(0, 52) + "'"},
      {"", "~m31.fts", "COMMENT = 'Original File = ~m31.fts'" + Blanks(44)},
      {"a.fts, b.fts", "ignored.fts", "COMMENT = 'Original Files: a.fts, b.fts'" + Blanks(40)},
      {sixty, "x.fts", "COMMENT = 'Original Files: " + sixty.substr(0, 52) + "'"},
      // One byte per character whatever the name holds: UTF-8 letters give
      // "?", a tab a blank; the cut counts characters.
      {"", "\xce\xa9mega\tneb.fts", "COMMENT = 'Original File = ?mega neb.fts'" + Blanks(39)},
      {"", std::string(60, 'x').replace(0, 2, "\xc3\xa9"), "COMMENT = 'Original File = ?" + std::string(51, 'x') + "'"},
  };
  for (const Case& c : cases) {
    M::ResetState();
    M::PixelType = 1;
    M::ImageWidth = 2;
    M::ImageHeight = 2;
    M::OriginalFilesText = c.original;
    M::CurrentSlot = 4;
    M::SlotNames[4] = c.slotName;
    M::FitsComment = MakeFitsComment("x");
    BuildFitsHeader();
    ASSERT_EQ(c.card.size(), 80u);
    EXPECT_EQ(M::FitsHeaderCards[7], c.card) << c.slotName;
    EXPECT_EQ(M::OriginalFilesText, c.original);  // read, never changed
  }
}

TEST_F(FitsOutput, CommentValueIsSeventyCharacters) {
  const std::string seventy = std::string(35, 'a') + std::string(35, 'b');
  struct Case {
    std::string typed, value;
  } cases[] = {
      {"", "'...'" + Blanks(65)},
      {"M31 in Andromeda", "'M31 in Andromeda'" + Blanks(52)},
      {std::string(68, 'q'), "'" + std::string(68, 'q') + "'"},
      {seventy, "'" + seventy.substr(0, 68) + "'"},
      {std::string(100, 'z'), "'" + std::string(68, 'z') + "'"},
      // Quotes stay; line breaks and other control characters become blanks.
      {"it's\r\nok", "'it's  ok'" + Blanks(60)},
      {"caf\xc3\xa9 \xf0\x9f\x94\xad", "'caf? ?'" + Blanks(62)},
      // 68 two-byte characters are 68 characters: nothing is cut.
      {[] { std::string s; for (int i = 0; i < 68; ++i) s += "\xc3\xa9"; return s; }(),
       "'" + std::string(68, '?') + "'"},
      // Not UTF-8 at all, a C1 control, DEL.
      {"\xff\xfe" "a\xc2\x85" "b\x7f", "'??a b '" + Blanks(62)},
  };
  for (const Case& c : cases) {
    std::string v = MakeFitsComment(c.typed);
    ASSERT_EQ(c.value.size(), 70u);
    EXPECT_EQ(v, c.value) << c.typed;
  }
}

TEST_F(FitsOutput, CommentCardIsEightyBytesWhateverTheCommentHolds) {
  M::PixelType = 1;
  M::ImageWidth = M::ImageHeight = 1;
  struct Case {
    std::string comment, card;
  } cases[] = {
      {MakeFitsComment(std::string(70, 'c')), "COMMENT = '" + std::string(68, 'c') + "'"},
      {MakeFitsComment(""), "COMMENT = '...'" + Blanks(65)},
      // A value not made by the dialog's rules is still made to fit.
      {"'short'", "COMMENT = 'short'" + Blanks(63)},
      {std::string(90, 'w'), "COMMENT = " + std::string(70, 'w')},
      {"'\xe2\x82\xac 5'", "COMMENT = '? 5'" + Blanks(65)},
  };
  for (const Case& c : cases) {
    M::FitsComment = c.comment;
    BuildFitsHeader();
    EXPECT_EQ(M::FitsHeaderCards[8], c.card);
  }
}

TEST_F(FitsOutput, EightBitBlockOfSidesNoWorkingBitmapHasIsRefusedAtOnce) {
  // Sides from a damaged header: refused without a block or a pass over
  // rows that are not there; an empty image is one block of zeros.
  const std::vector<uint8_t> px(64, 9);
  struct Case {
    int64_t w, h;
    bool made;
    size_t length;
  } cases[] = {{0, 0xFFFFFFFFll, false, 0}, {0xFFFFFFFFll, 1, false, 0}, {32768, 1, false, 0},
               {1, 32768, false, 0},        {-1, 4, false, 0},           {0, 100, true, 2880},
               {4, 0, true, 2880},          {4, 4, true, 2880}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    std::vector<uint8_t> out(5000, 1);
    EXPECT_EQ(MakeFitsData8(px.data(), px.size(), c.w, c.h, 4, out), c.made);
    ASSERT_EQ(out.size(), c.length);
    if (c.w == 4 && c.h == 4) {
      EXPECT_EQ(std::count(out.begin(), out.begin() + 16, 9), 16);
      EXPECT_EQ(std::count(out.begin() + 16, out.end(), 0), 2880 - 16);
    } else {
      EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(c.length));
    }
  }
}

TEST_F(FitsOutput, UnknownDepthLeavesNoBitpixCardButEightyByteCards) {
  M::PixelType = 4;
  M::ImageWidth = M::ImageHeight = 3;
  M::FitsComment = MakeFitsComment("");
  EXPECT_FALSE(BuildFitsHeader());
  ASSERT_EQ(M::FitsHeaderCards.size(), 36u);
  EXPECT_EQ(M::FitsHeaderCards[1], Blanks(80));
  for (const auto& c : M::FitsHeaderCards) EXPECT_EQ(c.size(), 80u);
  EXPECT_TRUE(M::FitsDataBuffer.empty());
}

// --- 8-bit data block ----------------------------------------------------------------

TEST_F(FitsOutput, EightBitBlockIsTopRowFirstWithoutPadding) {
  // 5 x 3, rows of 8 bytes, bottom row first; padding bytes 0xEE must not
  // reach the file.
  M::PixelType = 1;
  M::ImageWidth = 5;
  M::ImageHeight = 3;
  M::RowStride = 8;
  M::PixelBytes = {1,  2,  3,  4,  5,  0xEE, 0xEE, 0xEE,   // bottom row
                   11, 12, 13, 14, 15, 0xEE, 0xEE, 0xEE,
                   21, 22, 23, 24, 25, 0xEE, 0xEE, 0xEE};  // top row
  BuildFitsHeader();
  ASSERT_EQ(M::FitsDataBuffer.size(), 2880u);
  const std::vector<uint8_t> rows = {21, 22, 23, 24, 25, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5};
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), M::FitsDataBuffer.begin()));
  EXPECT_TRUE(std::all_of(M::FitsDataBuffer.begin() + 15, M::FitsDataBuffer.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(M::FitsFileSizeText, "5760");

  // A pixel block shorter than the header claims: the missing bytes are 0.
  M::PixelBytes.resize(10);
  BuildFitsHeader();
  const std::vector<uint8_t> shortRows = {0, 0, 0, 0, 0, 11, 12, 0, 0, 0, 1, 2, 3, 4, 5};
  EXPECT_TRUE(std::equal(shortRows.begin(), shortRows.end(), M::FitsDataBuffer.begin()));
}

TEST_F(FitsOutput, BlockSizes) {
  struct Case {
    int w, h;
    size_t eight;
    std::string eightText;
    size_t sixteen;
    std::string sixteenText;
  } cases[] = {
      {100, 100, 11520, "14400", 20160, "23040"},
      {120, 120, 14400, "17280", 28800, "31680"},
      {1, 1, 2880, "5760", 2880, "5760"},
      {48, 60, 2880, "5760", 5760, "8640"},
      {49, 60, 5760, "8640", 8640, "11520"},
      {300, 200, 60480, "63360", 120960, "123840"},
  };
  for (const Case& c : cases) {
    M::PixelType = 1;
    M::ImageWidth = static_cast<Single>(c.w);
    M::ImageHeight = static_cast<Single>(c.h);
    M::RowStride = static_cast<Long>(RowStrideOf(c.w));
    M::PixelBytes.assign(static_cast<size_t>(M::RowStride) * c.h, 7);
    BuildFitsHeader();
    EXPECT_EQ(M::FitsDataBuffer.size(), c.eight) << c.w << "x" << c.h;
    EXPECT_EQ(M::FitsFileSizeText, c.eightText);

    M::ImageData.Resize(c.w, c.h);
    SizeSixteenBitBuffer();
    EXPECT_EQ(M::FitsDataBuffer.size(), c.sixteen) << c.w << "x" << c.h;
    EXPECT_EQ(M::FitsFileSizeText, c.sixteenText);
    EXPECT_TRUE(std::all_of(M::FitsDataBuffer.begin(), M::FitsDataBuffer.end(), [](uint8_t b) { return b == 0; }));
  }
}

// --- 16-bit packing ------------------------------------------------------------------

TEST_F(FitsOutput, PackingTable) {
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  const Single inf = std::numeric_limits<Single>::infinity();
  struct Case {
    Single v;
    uint8_t hi, lo;
  } cases[] = {
      {32767.0f, 0x7F, 0xFF}, {256.5f, 0x01, 0x00}, {300.7f, 0x01, 0x2D}, {-5.0f, 0x00, 0x00},
      {70000.0f, 0xFF, 0x70}, {0.0f, 0x00, 0x00},  {0.5f, 0x00, 0x00},  {1.5f, 0x00, 0x02},
      {2.5f, 0x00, 0x02},     {255.5f, 0x01, 0x00}, {65535.0f, 0xFF, 0xFF}, {65535.5f, 0xFF, 0x00},
      {65536.0f, 0xFF, 0x00}, {-0.0f, 0x00, 0x00}, {-0.6f, 0x00, 0x00}, {-256.0f, 0x00, 0x00},
      {2147483520.0f, 0xFF, 0x80},  // the largest float below 2^31
      {3.0e9f, 0xFF, 0x00},   {inf, 0xFF, 0x00},  {-inf, 0x00, 0x00},  {nan, 0x00, 0x00},
      {-nan, 0x00, 0x00},
  };
  // The table eight times over, so the block packer runs its vector loop
  // on every case as well as its one-by-one tail.
  const size_t nc = std::size(cases);
  std::vector<Single> values;
  for (int rep = 0; rep < 8; ++rep)
    for (const Case& c : cases) values.push_back(c.v);
  std::vector<uint8_t> block(2 * values.size(), 0xAA);
  PackSixteenBitValues(values.data(), values.size(), block.data());
  for (size_t i = 0; i < values.size(); ++i) {
    const Case& c = cases[i % nc];
    if (i < nc) {
      uint8_t one[2];
      PackSixteenBitValue(c.v, one);
      EXPECT_EQ(one[0], c.hi) << c.v;
      EXPECT_EQ(one[1], c.lo) << c.v;
    }
    EXPECT_EQ(block[2 * i], c.hi) << c.v << " at " << i;
    EXPECT_EQ(block[2 * i + 1], c.lo) << c.v << " at " << i;
  }
}

TEST_F(FitsOutput, PackingFollowsItsRuleForEveryValue) {
  // Every quarter from -1000 to 70000, both neighbours of every half, and
  // random floats over the whole 32-bit integer range.
  std::vector<Single> values;
  for (int q = -4000; q <= 280000; ++q) values.push_back(static_cast<Single>(q) / 4.0f);
  for (int k = -600; k <= 70000; ++k) {
    Single half = static_cast<Single>(k) + 0.5f;
    values.push_back(std::nextafter(half, -1e9f));
    values.push_back(std::nextafter(half, 1e9f));
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> wide(-2.1e9f, 2.1e9f), mid(-100.0f, 9e6f);
  for (int i = 0; i < 200000; ++i) values.push_back(i % 2 ? wide(rng) : mid(rng));
  std::vector<uint8_t> block(2 * values.size());
  PackSixteenBitValues(values.data(), values.size(), block.data());
  size_t bad = 0;
  for (size_t i = 0; i < values.size() && bad < 10; ++i) {
    uint8_t ref[2], one[2];
    ReferencePack(values[i], ref);
    PackSixteenBitValue(values[i], one);
    if (ref[0] != block[2 * i] || ref[1] != block[2 * i + 1] || ref[0] != one[0] || ref[1] != one[1]) {
      ++bad;
      ADD_FAILURE() << "value " << values[i] << ": rule " << int(ref[0]) << "," << int(ref[1]) << " block "
                    << int(block[2 * i]) << "," << int(block[2 * i + 1]) << " single " << int(one[0]) << ","
                    << int(one[1]);
    }
  }
}

TEST_F(FitsOutput, PackSixteenBitLaysOutRowsAndKeepsTheTailZero) {
  M::ImageData = Array(3, 2, {0, 1, 256, 32767, 300.7f, -5});
  SizeSixteenBitBuffer();
  PackSixteenBit();
  ASSERT_EQ(M::FitsDataBuffer.size(), 2880u);
  const std::vector<uint8_t> bytes = {0, 0, 0, 1, 1, 0, 0x7F, 0xFF, 1, 0x2D, 0, 0};
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), M::FitsDataBuffer.begin()));
  EXPECT_TRUE(std::all_of(M::FitsDataBuffer.begin() + 12, M::FitsDataBuffer.end(), [](uint8_t b) { return b == 0; }));

  // A smaller image in the same block length: the bytes of the earlier pack
  // beyond the new data are zero again.
  M::ImageData = Array(2, 1, {513, 514});
  PackSixteenBit();
  const std::vector<uint8_t> small = {2, 1, 2, 2, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(small.begin(), small.end(), M::FitsDataBuffer.begin()));
  EXPECT_TRUE(std::all_of(M::FitsDataBuffer.begin() + 4, M::FitsDataBuffer.end(), [](uint8_t b) { return b == 0; }));

  // An image that outgrew the block is packed into a block sized anew.
  M::ImageData.Resize(40, 40);
  M::ImageData(39, 39) = 4660;  // 0x1234
  PackSixteenBit();
  EXPECT_EQ(M::FitsDataBuffer.size(), 5760u);
  EXPECT_EQ(M::FitsFileSizeText, "8640");
  EXPECT_EQ(M::FitsDataBuffer[2 * (40 * 39 + 39)], 0x12);
  EXPECT_EQ(M::FitsDataBuffer[2 * (40 * 39 + 39) + 1], 0x34);
}

TEST_F(FitsOutput, SixteenBitSaveRunsTheOperationBetweenSizingAndPacking) {
  // A quarter turn (new(y, W-1-x) = old(x, y)) on 300 x 200: the block
  // keeps its length and holds 200 values a row.
  SingleArray2D data;
  data.Resize(300, 200);
  for (Long y = 0; y < 200; ++y)
    for (Long x = 0; x < 300; ++x) data(x, y) = static_cast<Single>(x + 100 * y);
  SetSlot(0, 2, data);
  size_t sizedBefore = 0;
  RunSixteenBitSave([&] {
    sizedBefore = M::FitsDataBuffer.size();
    SingleArray2D turned;
    turned.Resize(200, 300);
    for (Long y = 0; y < 200; ++y)
      for (Long x = 0; x < 300; ++x) turned(y, 299 - x) = M::ImageData(x, y);
    M::ImageData = std::move(turned);
  });
  EXPECT_EQ(sizedBefore, 120960u);
  EXPECT_EQ(M::FitsDataBuffer.size(), 120960u);
  EXPECT_EQ(M::FitsFileSizeText, "123840");
  EXPECT_EQ(M::PixelType, 2);  // the slot's code, as the normalisation leaves it
  auto at = [](Long x, Long y) { return M::FitsDataBuffer[2 * (200 * y + x)] * 256 + M::FitsDataBuffer[2 * (200 * y + x) + 1]; };
  // old (x, y) = x + 100 y went to (y, 299 - x); values up to 20199 are not rescaled.
  EXPECT_EQ(at(0, 299), 0);
  EXPECT_EQ(at(0, 0), 299);
  EXPECT_EQ(at(199, 0), 299 + 100 * 199);
  EXPECT_EQ(at(7, 250), 49 + 700);
}

// --- normalisation ------------------------------------------------------------------

struct NormCase {
  const char* what;
  Integer type;
  std::vector<Single> in;
  std::vector<Single> out;
  Single min, max;
};

std::vector<NormCase> NormCases() {
  return {
      {"integer 0..40000 scaled by 32767/40000", 4,
       {0, 1, 12345, 20000, 39999, 40000},
       {0.0f, 0x1.a36ae8p-1f, 0x1.3c05bap+13f, 0x1.fffcp+13f, 0x1.fff8bap+14f, 0x1.fffcp+14f}, 0.0f, 32767.0f},
      {"integer 3..70000: DataMin scaled too", 2, {3, 70000}, {0x1.678034p+0f, 32767.0f}, 0x1.678034p+0f, 32767.0f},
      {"integer -100..1000 shifted only", 2, {-100, 0, 1, 555, 1000}, {0, 100, 101, 655, 1100}, 0.0f, 1100.0f},
      {"integer -20000..20000 shifted and compressed", 2,
       {-20000, -1, 0, 7, 20000},
       {0.0f, 0x1.fff572p+13f, 0x1.fffcp+13f, 0x1.0014fp+14f, 32767.0f}, 0.0f, 32767.0f},
      {"integer 0..32767 unchanged", 4, {0, 5, 32767}, {0, 5, 32767}, 0.0f, 32767.0f},
      {"flat negative integer becomes 0", 2, {-5, -5, -5}, {0, 0, 0}, 0.0f, 0.0f},
      {"float 0.5..1.5", -4,
       {0.5f, 0.75f, 1.0f, 0x1.3c0832p+0f, 1.5f},
       {0.0f, 8191.75f, 16383.5f, 0x1.780d74p+14f, 32767.0f}, 0.0f, 32767.0f},
      {"float -0.001..1000", -4, {-0x1.0624dep-10f, 2.0f, 1000.0f}, {0.0f, 0x1.06444ep+6f, 32767.0f}, 0.0f, 32767.0f},
      {"flat float becomes 0", -4, {7.25f, 7.25f}, {0, 0}, 0.0f, 0.0f},
      {"8-bit data unchanged", 1, {3, 300}, {3, 300}, 3.0f, 300.0f},
      // Floats near the limits: the single-precision range overflows, the
      // double form keeps the values (0 x inf would give NaN).
      {"float -3e38..3e38", -4, {-3e38f, 0.0f, 3e38f}, {0.0f, 16383.5f, 32767.0f}, 0.0f, 32767.0f},
      // The same for 16-bit integers under BSCALE 1E34.
      {"integer -32768e34..32767e34", 2, {-32768.0f * 1e34f, 0.0f, 16384.0f * 1e34f, 32767.0f * 1e34f},
       {0.0f, 16383.75f, 24575.625f, 32767.0f}, 0.0f, 32767.0f},
      // A subnormal range: its single-precision factor is infinite.
      {"float subnormal range", -4, {0.0f, 0x1p-149f, 0x1p-148f}, {0.0f, 16383.5f, 32767.0f}, 0.0f, 32767.0f},
  };
}

TEST_F(FitsOutput, Normalize16AgainstLiteralReference) {
  for (const NormCase& c : NormCases()) {
    SCOPED_TRACE(c.what);
    M::ResetState();
    const SingleArray2D src = Array(static_cast<Long>(c.in.size()), 1, c.in);
    SetSlot(3, c.type, src);
    Normalize16();
    EXPECT_EQ(M::PixelType, c.type);
    ASSERT_EQ(M::ImageData.values.size(), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(M::ImageData.values[i], c.out[i]) << "value " << i;
    EXPECT_EQ(M::DataMin, c.min);
    EXPECT_EQ(M::DataMax, c.max);
    EXPECT_EQ(M::SlotData[3].values, c.in);  // the slot keeps its own data

    // The same rescaling on data the caller loaded; PixelType stays.
    M::ImageData = src;
    M::PixelType = 7;
    M::DataMin = M::DataMax = -1;
    Normalize16Slot(3);
    EXPECT_EQ(M::PixelType, 7);
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(M::ImageData.values[i], c.out[i]) << "slot value " << i;
    EXPECT_EQ(M::DataMin, c.min);
    EXPECT_EQ(M::DataMax, c.max);
  }
}

TEST_F(FitsOutput, NormalizeEmptyOrMissingDataDoesNotFail) {
  for (Integer type : {Integer{2}, Integer{4}, Integer{-4}, Integer{1}}) {
    SetSlot(0, type, SingleArray2D{});
    Normalize16();
    EXPECT_TRUE(M::ImageData.Empty());
    EXPECT_EQ(M::PixelType, type);
    RunSixteenBitSave({});
    EXPECT_EQ(M::FitsDataBuffer.size(), 2880u);
  }
  M::CurrentSlot = -1;  // no image open
  Normalize16();
  EXPECT_TRUE(M::ImageData.Empty());
  EXPECT_EQ(M::PixelType, 0);
  M::ImageData = Array(2, 1, {4, 9});
  Normalize16Slot(12);  // no such slot: nothing rescaled
  EXPECT_EQ(M::ImageData.values, (std::vector<Single>{4, 9}));
  EXPECT_EQ(M::DataMin, 4.0f);
  EXPECT_EQ(M::DataMax, 9.0f);
}

TEST_F(FitsOutput, NormalizeLargeImagesMatchesPlainRule) {
  // Large enough to be worked in parallel chunks; compared with the rule
  // worked value by value after LoadSlotData.
  const Long w = 1031, h = 997;
  std::mt19937 rng(11);
  struct Src {
    Integer type;
    float lo, hi;
  } sources[] = {{2, -32768, 32767}, {2, 0, 65535}, {4, -2e6f, 3e6f}, {-4, -0.25f, 1.75f}, {2, 0, 30000}};
  for (const Src& s : sources) {
    SCOPED_TRACE(s.type);
    SingleArray2D data;
    data.Resize(w, h);
    std::uniform_real_distribution<float> dist(s.lo, s.hi);
    for (Single& v : data.values) v = s.type == -4 ? dist(rng) : std::floor(dist(rng));
    data.values[5] = -0.0f;  // the first of equal extremes must win in every chunking
    SetSlot(1, s.type, data);

    LoadSlotData();
    Single mn = M::DataMin, mx = M::DataMax;
    std::vector<Single> expect = M::ImageData.values;
    if (s.type == -4) {
      Single k = mx > mn ? 32767.0f / (mx - mn) : 1.0f;
      for (Single& v : expect) v = (v - mn) * k;
    } else if (mn >= 0) {
      if (mx > 32767.0f) {
        Single k = 32767.0f / mx;
        for (Single& v : expect) v = v * k;
      }
    } else {
      Single r = mx - mn;
      Single k = 32767.0f / r;
      for (Single& v : expect) v = r > 32767.0f ? (v - mn) * k : v - mn;
    }
    Normalize16();
    ASSERT_EQ(M::ImageData.values.size(), expect.size());
    EXPECT_EQ(0, std::memcmp(M::ImageData.values.data(), expect.data(), expect.size() * sizeof(Single)));
  }
}

TEST_F(FitsOutput, RangeScanKeepsTheFirstOfEqualExtremes) {
  // -0 in the first chunk and +0 in a later one: the maximum is the -0
  // that comes first, as one scan from the start finds it. NaN never counts.
  SingleArray2D data;
  data.Resize(1024, 1024);
  std::fill(data.values.begin(), data.values.end(), -1.0f);
  data.values[0] = std::numeric_limits<Single>::quiet_NaN();
  data.values[100] = -0.0f;
  data.values[900000] = 0.0f;
  data.values[200] = -7.0f;
  data.values[1000000] = -7.0f;
  SetSlot(2, 1, data);
  Normalize16();
  EXPECT_EQ(M::DataMax, 0.0f);
  EXPECT_TRUE(std::signbit(M::DataMax));
  EXPECT_EQ(M::DataMin, -7.0f);
}

// --- display rebuild ------------------------------------------------------------------

TEST_F(FitsOutput, RefreshDisplayBitmapMapsAndRewritesTheSlotFile) {
  // An old, larger picture in the slot's working bitmap: the rebuilt file
  // has exactly the new size.
  std::vector<uint8_t> old(64 * 8, 99);
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(2), DataFilePath("gr_8.bm_"), StandardFields(64, 8, 512), old.data(), old.size()));
  M::CurrentSlot = 2;
  struct Case {
    std::vector<Single> data;  // 3 x 2, FITS row 0 first
    std::vector<uint8_t> grey;
    Single scale;
  } cases[] = {
      {{0, 1, 0, 1, 1, 0}, {0, 1, 0, 1, 1, 0}, 1.0f},            // 0..1: not stretched
      {{0, 1, 2, 2, 0, 1}, {0, 128, 255, 255, 0, 128}, 127.5f},  // 0..2: stretched, 127.5 -> 128
      // -2e38..2e38: the difference overflows, stretched at half values
      // (191.25, 63.75); the gain is half the factor of the halved values.
      {{-2e38f, 2e38f, 1e38f, -1e38f, -2e38f, 2e38f}, {0, 255, 191, 64, 0, 255},
       255.0f / (2e38f / 2.0f - -2e38f / 2.0f) / 2.0f},
      {{10, std::numeric_limits<Single>::quiet_NaN(), 1030, 520, 10, 1030}, {0, 0, 255, 128, 0, 255}, 0.25f},
  };
  for (const Case& c : cases) {
    M::ImageData = Array(3, 2, c.data);
    M::ImageWidth = 3;
    M::ImageHeight = 2;
    ASSERT_TRUE(RefreshDisplayBitmap());
    EXPECT_EQ(M::DisplayScale, c.scale);
    EXPECT_EQ(M::RowStride, 4);
    // FITS row 0 is the top row: the last row of the bottom-up block.
    const std::vector<uint8_t> block = {c.grey[3], c.grey[4], c.grey[5], 0, c.grey[0], c.grey[1], c.grey[2], 0};
    EXPECT_EQ(M::PixelBytes, block);
    std::array<double, 256> counts{};
    for (uint8_t g : c.grey) counts[g] += 1;
    EXPECT_EQ(M::LumHistogram, counts);
    EXPECT_TRUE(std::all_of(M::LogHistogram.begin(), M::LogHistogram.end(), [](Single v) { return v == 0; }));

    std::vector<uint8_t> file = test::ReadBytes(SlotFilePath(2));
    ASSERT_EQ(file.size(), 1078u + 8u);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + 1078));
  }
  EXPECT_EQ(M::DataMin, 10.0f);
  EXPECT_EQ(M::DataMax, 1030.0f);
  ASSERT_TRUE(ReadBitmapHeader(SlotFilePath(2)));
  EXPECT_EQ(M::ImageWidth, 3.0f);
  EXPECT_EQ(M::ImageHeight, 2.0f);
  EXPECT_EQ(M::PixelDataSize, 8);
  EXPECT_FALSE(FileExists(SlotFilePath(2) + ".part"));

  // Pillow reads the picture top row first.
  ExpectPythonOk("from PIL import Image\n"
                 "im = Image.open(" + Quoted(SlotFilePath(2)) + ")\n"
                 "assert im.size == (3, 2), im.size\n"
                 "assert list(im.convert('L').getdata()) == [0, 0, 255, 128, 0, 255], list(im.getdata())\n"
                 "print('OK')\n");
}

TEST_F(FitsOutput, RefreshDisplayBitmapKeepsTheSlotFilesHeader) {
  // Only the pixel block of the slot's picture is rebuilt: a palette the
  // slot's file carries (a committed pseudo-colour effect) stays with it.
  const std::vector<uint8_t> palette = test::ReadBytes(DataFilePath("royw_fc.bm_"));
  ASSERT_GE(palette.size(), 1078u);
  std::vector<uint8_t> old(8, 42);
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(1), DataFilePath("royw_fc.bm_"), StandardFields(3, 2, 8),
                                 old.data(), old.size()));
  const std::vector<uint8_t> before = test::ReadBytes(SlotFilePath(1));
  M::CurrentSlot = 1;
  M::ImageData = Array(3, 2, {0, 50, 100, 150, 200, 250});
  M::ImageWidth = 3;
  M::ImageHeight = 2;
  ASSERT_TRUE(RefreshDisplayBitmap());
  const std::vector<uint8_t> after = test::ReadBytes(SlotFilePath(1));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 1078, after.begin()));
  EXPECT_TRUE(std::equal(M::PixelBytes.begin(), M::PixelBytes.end(), after.begin() + 1078));
  EXPECT_EQ(after[1078 + 4], 0);  // FITS row 0 is the top row

  // A slot file whose header is not a bitmap's gets the grey template's.
  test::WriteBytes(SlotFilePath(1), std::vector<uint8_t>(20, 7));
  ASSERT_TRUE(RefreshDisplayBitmap());
  const std::vector<uint8_t> grey = test::ReadBytes(DataFilePath("gr_8.bm_"));
  const std::vector<uint8_t> rebuilt = test::ReadBytes(SlotFilePath(1));
  ASSERT_EQ(rebuilt.size(), 1078u + 8u);
  EXPECT_TRUE(std::equal(grey.begin() + 54, grey.begin() + 1078, rebuilt.begin() + 54));
  ASSERT_TRUE(ReadBitmapHeader(SlotFilePath(1)));
  EXPECT_EQ(M::ImageWidth, 3.0f);
  EXPECT_EQ(M::PixelDataSize, 8);
}

TEST_F(FitsOutput, RefreshDisplayBitmapRefusesMismatchedSizes) {
  std::vector<uint8_t> old(8, 42);
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(0), DataFilePath("gr_8.bm_"), StandardFields(3, 2, 8), old.data(), old.size()));
  const std::vector<uint8_t> before = test::ReadBytes(SlotFilePath(0));
  M::CurrentSlot = 0;
  M::ImageData = Array(3, 2, {1, 2, 3, 4, 5, 6});
  M::ImageWidth = 4;  // not the data's width
  M::ImageHeight = 2;
  M::PixelBytes = {9};
  EXPECT_FALSE(RefreshDisplayBitmap());
  EXPECT_EQ(M::PixelBytes, std::vector<uint8_t>{9});
  EXPECT_EQ(test::ReadBytes(SlotFilePath(0)), before);
  M::ImageWidth = 3;
  M::CurrentSlot = -1;
  EXPECT_FALSE(RefreshDisplayBitmap());
}

TEST_F(FitsOutput, RefreshDisplayBitmapWithoutMemoryKeepsTheOldPicture) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  std::vector<uint8_t> old(8, 42);
  ASSERT_TRUE(WriteWorkingBitmap(SlotFilePath(0), DataFilePath("gr_8.bm_"), StandardFields(3, 2, 8), old.data(), old.size()));
  const std::vector<uint8_t> before = test::ReadBytes(SlotFilePath(0));
  M::CurrentSlot = 0;
  M::ImageData.Resize(6000, 6000);  // 144 MB of data; the picture needs 36 MB more
  M::ImageData(5, 5) = 9;
  M::ImageWidth = 6000;
  M::ImageHeight = 6000;
  M::PixelBytes = {9};
  bool refreshed = true;
  const bool threw =
      test::RunWithAddressSpaceHeadroom(int64_t{16} << 20, [&] { refreshed = RefreshDisplayBitmap(); });
  EXPECT_FALSE(threw);
  EXPECT_FALSE(refreshed);
  EXPECT_EQ(M::PixelBytes, std::vector<uint8_t>{9});
  EXPECT_EQ(test::ReadBytes(SlotFilePath(0)), before);
  EXPECT_FALSE(FileExists(SlotFilePath(0) + ".part"));
}

// --- writing and cross-checks -------------------------------------------------------

TEST_F(FitsOutput, EightBitSaveReadsBackInAstropy) {
  const int w = 13, h = 7;
  M::PixelType = 1;
  M::ImageWidth = w;
  M::ImageHeight = h;
  M::RowStride = static_cast<Long>(RowStrideOf(w));
  M::PixelBytes.resize(static_cast<size_t>(M::RowStride) * h);
  for (size_t i = 0; i < M::PixelBytes.size(); ++i) M::PixelBytes[i] = static_cast<uint8_t>((i * 37 + 11) % 256);
  M::CurrentSlot = 0;
  M::SlotNames[0] = "~n\xc3\xa9" "bula.bmp";
  M::FitsComment = MakeFitsComment("Seeing 2\", \xe2\x80\x9cgood\xe2\x80\x9d");
  ASSERT_TRUE(BuildFitsHeader());
  const std::string path = Work("eight.fts");
  ASSERT_EQ(WriteFitsFileData(path), "");
  EXPECT_EQ(fs::file_size(path), 2880u + M::FitsDataBuffer.size());
  ExpectFitsverifyClean(path);
  test::WriteBytes(Work("pixels.raw"), M::PixelBytes);
  ExpectPythonOk("import numpy as np\nfrom astropy.io import fits\n"
                 "raw = np.fromfile(" + Quoted(Work("pixels.raw")) + ", dtype=np.uint8).reshape(7, 16)\n"
                 "expect = raw[::-1, :13]\n"
                 "with fits.open(" + Quoted(path) + ") as f:\n"
                 "    h = f[0].header; d = f[0].data\n"
                 "    assert h['BITPIX'] == 8 and h['NAXIS'] == 2 and h['NAXIS1'] == 13 and h['NAXIS2'] == 7\n"
                 "    assert h['BSCALE'] == 1.0 and h['BZERO'] == 0.0\n"
                 "    c = list(h['COMMENT'])\n"
                 "    assert c[0] == \"= 'Original File = ~n?bula.bmp'\", c\n"
                 "    assert c[1] == \"= 'Seeing 2\\\", ?good?'\", c\n"
                 "    assert d.dtype == np.uint8 and d.shape == (7, 13), (d.dtype, d.shape)\n"
                 "    assert (d == expect).all()\n"
                 "print('OK')\n");
}

// The normalisation worked independently in numpy (float32 throughout),
// rounded half to even, must be what astropy reads from our 16-bit file.
void CheckSixteenBitFile(const std::string& path, const std::string& rawPath, int type, int w, int h) {
  ExpectFitsverifyClean(path);
  ExpectPythonOk("import numpy as np\nfrom astropy.io import fits\n"
                 "f32 = np.float32\n"
                 "v = np.fromfile(" + Quoted(rawPath) + ", dtype=np.float32).reshape(" + std::to_string(h) + ", " + std::to_string(w) + ")\n"
                 "t = " + std::to_string(type) + "\n"
                 "mn, mx = v.min(), v.max()\n"
                 "if t in (2, 4):\n"
                 "    if mn >= 0:\n"
                 "        n = v * (f32(32767) / mx) if mx > 32767 else v\n"
                 "    else:\n"
                 "        r = f32(mx - mn)\n"
                 "        n = (v - mn) * (f32(32767) / r) if r > 32767 else v - mn\n"
                 "else:\n"
                 "    n = (v - mn) * (f32(32767) / (mx - mn) if mx > mn else f32(1))\n"
                 "assert n.dtype == np.float32\n"
                 "expect = np.rint(n).astype(np.int64)\n"
                 "assert expect.min() >= 0 and expect.max() <= 32767\n"
                 "with fits.open(" + Quoted(path) + ") as f:\n"
                 "    h = f[0].header; d = f[0].data\n"
                 "    assert h['BITPIX'] == 16 and h['NAXIS1'] == " + std::to_string(w) + " and h['NAXIS2'] == " + std::to_string(h) + "\n"
                 "    assert d.dtype.kind == 'i' and d.shape == expect.shape, (d.dtype, d.shape)\n"
                 "    assert (d.astype(np.int64) == expect).all(), np.argwhere(d != expect)[:5]\n"
                 "    assert d.max() == 32767 or mx - mn <= 32767\n"
                 "print('OK')\n");
}

TEST_F(FitsOutput, SixteenBitSavesReadBackInAstropy) {
  struct Src {
    const char* name;
    Integer type;
    int w, h;
    float lo, hi;
  } sources[] = {
      {"16-bit unsigned", 2, 37, 23, 0, 65535},
      {"16-bit signed", 2, 40, 31, -32768, 32767},
      {"32-bit integer", 4, 29, 41, -70000, 2000000},
      {"32-bit float", -4, 33, 27, -0.5f, 12.25f},
  };
  std::mt19937 rng(3);
  for (const Src& s : sources) {
    SCOPED_TRACE(s.name);
    ResetModule();
    SingleArray2D data;
    data.Resize(s.w, s.h);
    std::uniform_real_distribution<float> dist(s.lo, s.hi);
    for (Single& v : data.values) v = s.type == -4 ? dist(rng) : std::floor(dist(rng));
    SetSlot(0, s.type, data, std::string(s.name) + ".fts");
    // As the save runs: the dialog's depth, the header, then the data.
    M::PixelType = 2;
    M::ImageWidth = static_cast<Single>(s.w);
    M::ImageHeight = static_cast<Single>(s.h);
    M::FitsComment = MakeFitsComment(s.name);
    ASSERT_TRUE(BuildFitsHeader());
    RunSixteenBitSave({});
    M::PixelType = 2;
    const std::string path = Work(std::string("sixteen") + std::to_string(s.type + 10) + "_" + std::to_string(s.w) + ".fts");
    ASSERT_EQ(WriteFitsFileData(path), "");
    EXPECT_EQ(fs::file_size(path), 2880u + SixteenBitBlockLength(s.w, s.h));
    EXPECT_EQ(M::FitsFileSizeText, std::to_string(fs::file_size(path)));
    const std::string raw = Work("source.raw");
    DumpFloats(raw, data.values);
    CheckSixteenBitFile(path, raw, s.type, s.w, s.h);
  }
}

TEST_F(FitsOutput, WriteOverLongerFileLeavesNoTail) {
  const std::string path = Work("old.fts");
  test::WriteBytes(path, std::vector<uint8_t>(50000, 0xAB));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  M::PixelType = 2;
  M::ImageWidth = 10;
  M::ImageHeight = 10;
  M::SlotNames[0] = "old.fts";
  M::FitsComment = MakeFitsComment("over");
  BuildFitsHeader();
  M::ImageData = Array(10, 10, std::vector<Single>(100, 1234.0f));
  SizeSixteenBitBuffer();
  PackSixteenBit();
  ASSERT_EQ(WriteFitsFileData(path), "");
  const std::vector<uint8_t> file = test::ReadBytes(path);
  ASSERT_EQ(file.size(), 2880u + 2880u);
  std::string header(file.begin(), file.begin() + 2880);
  std::string cards;
  for (const auto& c : M::FitsHeaderCards) cards += c;
  EXPECT_EQ(header, cards);
  EXPECT_TRUE(std::equal(M::FitsDataBuffer.begin(), M::FitsDataBuffer.end(), file.begin() + 2880));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // an existing file keeps its permissions
  // Nothing but the file itself is left in the folder.
  for (const auto& e : fs::directory_iterator(work.path())) EXPECT_EQ(e.path().filename(), "old.fts");
  ExpectFitsverifyClean(path);

  // Written through a symbolic link, the link stays and its file changes.
  const std::string link = Work("link.fts");
  fs::create_symlink(path, link);
  M::FitsDataBuffer[0] = 0x55;
  ASSERT_EQ(WriteFitsFileData(link), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadBytes(path)[2880], 0x55);
}

TEST_F(FitsOutput, WriterPadsCardsAndDataToWholeBlocks) {
  // Cards not made by the builder: too short, too long, not ASCII.
  std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                    8",
                                    "NAXIS   =                    2", "NAXIS1  =                    3",
                                    "NAXIS2  =                    1", "COMMENT = " + std::string(100, 'L'),
                                    "COMMENT = caf\xc3\xa9\t", "END"};
  const std::vector<uint8_t> data = {7, 8, 9};
  const std::string path = Work("loose.fts");
  ASSERT_EQ(WriteFitsFileData(path, cards, data), "");
  const std::vector<uint8_t> file = test::ReadBytes(path);
  ASSERT_EQ(file.size(), 5760u);
  EXPECT_EQ(std::string(file.begin() + 400, file.begin() + 480), "COMMENT = " + std::string(70, 'L'));
  EXPECT_EQ(std::string(file.begin() + 480, file.begin() + 560), "COMMENT = caf?? " + Blanks(64));
  EXPECT_TRUE(std::all_of(file.begin(), file.begin() + 2880, [](uint8_t b) { return b >= 0x20 && b <= 0x7E; }));
  EXPECT_EQ(file[2880], 7);
  EXPECT_TRUE(std::all_of(file.begin() + 2883, file.end(), [](uint8_t b) { return b == 0; }));
  ExpectFitsverifyClean(path);
}

TEST_F(FitsOutput, FailedWritesAreReportedAndLeaveTheTarget) {
  M::PixelType = 1;
  M::ImageWidth = 100;
  M::ImageHeight = 100;
  M::RowStride = 100;
  M::PixelBytes.assign(10000, 1);
  M::FitsComment = MakeFitsComment("");
  BuildFitsHeader();

  // A folder that does not exist.
  const std::string missing = Work("no such folder/x.fts");
  std::string err = WriteFitsFileData(missing);
  EXPECT_NE(err.find(missing), std::string::npos) << err;
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;

  // A folder where the file should be.
  const std::string folder = Work("folder.fts");
  fs::create_directory(folder);
  err = WriteFitsFileData(folder);
  EXPECT_NE(err.find(folder), std::string::npos) << err;
  EXPECT_TRUE(fs::is_directory(folder));

  // The disk fills up in the middle of the data (a file size limit makes
  // write() fail as a full disk does): the old file stays as it was and no
  // temporary file is left.
  const std::string path = Work("keep.fts");
  const std::vector<uint8_t> before(100, 0x42);
  test::WriteBytes(path, before);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  err = WriteFitsFileData(path);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_NE(err.find("File too large"), std::string::npos) << err;
  EXPECT_EQ(test::ReadBytes(path), before);
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(work.path())) {
    ++entries;
    EXPECT_TRUE(e.path().filename() == "keep.fts" || e.path().filename() == "folder.fts") << e.path();
  }
  EXPECT_EQ(entries, 2u);

  // With room again the same write succeeds.
  EXPECT_EQ(WriteFitsFileData(path), "");
  EXPECT_EQ(fs::file_size(path), 2880u + 11520u);
  ExpectFitsverifyClean(path);
}

}  // namespace
