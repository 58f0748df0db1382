// FITS input and the display mapping: files written by astropy open with the
// values astropy reads and the grey levels of the mapping rule; hand-built
// byte fixtures pin the header rules, the value decoding and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/fits_input.h"
#include "support/test_support.h"

namespace vt {
namespace {

using platform::Pointer;
namespace M = ModVT;

// --- fixtures built byte by byte ---------------------------------------------

std::string Card(std::string text) {
  // Columns count from 1, so column n is index n - 1 here. Shorter text gets blanks up to 80 and
  // longer text is cut at 80: Card("END") is the word and 77 blanks, which is also how the tests
  // compare the last card kept.
  text.resize(80, ' ');
  return text;
}

// A card in the fixed format: keyword in columns 1-8, "=" in 9, value
// right-aligned to column 30.
std::string Kw(const std::string& key, const std::string& value) {
  // A keyword longer than eight characters would be cut here, since column 9 has to hold the "=".
  // Kw("BITPIX", "16") puts two blanks after the keyword, then "= ", then 18 blanks, so that the
  // digits stand in columns 29 and 30. A value of more than 20 characters is not shortened and
  // would run past column 30.
  std::string k = key;
  k.resize(8, ' ');
  std::string v = value.size() < 20 ? std::string(20 - value.size(), ' ') + value : value;
  return Card(k + "= " + v);
}

// The card with text from column 31 on.
std::string WithTail(std::string card, const std::string& tail) {
  // Index 30 is column 31. The replacement covers as many characters as the tail has, so the card
  // stays 80 long as long as the tail has at most 50.
  card.replace(30, tail.size(), tail);
  return card;
}

// The order matters to the callers, which replace or drop cards by index: 0 SIMPLE, 1 BITPIX, 2
// NAXIS, 3 NAXIS1, 4 NAXIS2. A card appended to this list is the sixth of the header, the first
// place where BSCALE and BZERO are looked for.
std::vector<std::string> Basic(int bitpix, int w, int h) {
  return {Kw("SIMPLE", "T"), Kw("BITPIX", std::to_string(bitpix)), Kw("NAXIS", "2"),
          Kw("NAXIS1", std::to_string(w)), Kw("NAXIS2", std::to_string(h))};
}

// Cards (END appended), blank-padded to whole blocks, then the data,
// zero-padded to a whole block when pad is set.
std::vector<uint8_t> FitsBytes(std::vector<std::string> cards, const std::vector<uint8_t>& data,
                               bool pad = true) {
  // Callers leave END out of their lists, so the header has one card more than they passed. The
  // list is taken by value, which keeps the caller's copy free of this END and usable for the next
  // file.
  cards.push_back(Card("END"));
  std::vector<uint8_t> out;
  for (const std::string& c : cards) out.insert(out.end(), c.begin(), c.end());
  // A block holds 36 cards of 80 bytes. 36 cards are 2880 bytes and stay as they are; 37 cards are
  // 2960 bytes and grow to 5760. The filler is blanks in the header and zeros in the data.
  out.resize((out.size() + 2879) / 2880 * 2880, ' ');
  out.insert(out.end(), data.begin(), data.end());
  // Twelve data bytes grow to a block of 2880, and no data at all adds no block. Tests of files
  // that stop early pass false, because the zeros added here would supply the very bytes they mean
  // to leave out.
  if (pad) out.resize((out.size() + 2879) / 2880 * 2880, 0);
  return out;
}

// The most significant byte comes first, as FITS stores integers. The cast keeps the low 16 bits,
// so a negative number becomes its two's complement: -7 is 0xFFF9 and gives the bytes FF F9.
std::vector<uint8_t> Be16(const std::vector<int>& values) {
  std::vector<uint8_t> b;
  for (int v : values) {
    uint16_t u = static_cast<uint16_t>(v);
    b.push_back(static_cast<uint8_t>(u >> 8));
    b.push_back(static_cast<uint8_t>(u));
  }
  return b;
}

// The bits are copied rather than converted, so the sign of a zero and the pattern of a NaN reach
// the file unchanged. 1.0f is 0x3F800000 and gives the bytes 3F 80 00 00.
std::vector<uint8_t> BeFloat(const std::vector<float>& values) {
  std::vector<uint8_t> b;
  for (float f : values) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(u >> s));
  }
  return b;
}

// The same layout for 32-bit integers: the shifts 24, 16, 8, 0 write the top byte first, so -2
// gives FF FF FF FE.
std::vector<uint8_t> Be32(const std::vector<int32_t>& values) {
  std::vector<uint8_t> b;
  for (int32_t v : values) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(u >> s));
  }
  return b;
}

// Bitmap headers are little-endian, the reverse of the FITS data built above. The caller must make
// sure that four bytes exist from this position on, since nothing is checked here.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The grey level of one value as the mapping rule states it, written out
// plainly for the comparisons.
uint8_t ReferenceGrey(float value, float mn, float scale) {
  // This test has to come before the arithmetic: positive infinity would otherwise be clipped to
  // 255 and show white instead of black. The later steps clip first and round afterwards, with
  // halves going to the even neighbour in the default rounding mode, so 127.5 becomes 128 and 0.5
  // becomes 0.
  if (!std::isfinite(value)) return 0;
  float g = (value - mn) * scale;
  if (g > 255.0f) g = 255.0f;
  if (g < 0.0f || std::isnan(g)) g = 0.0f;
  return static_cast<uint8_t>(std::nearbyint(g));
}

// A range whose difference overflows single precision is stretched at half
// its values: the gain is half the factor 255 / (max / 2 - min / 2) of the
// halved values, and a grey level (value / 2 - min / 2) x that factor.
float HalvedGain(float mn, float mx) { return 255.0f / (mx / 2.0f - mn / 2.0f) / 2.0f; }
// Halving both the value and the ends keeps each difference within single precision. For the range
// -2e38 to 2e38 and the value 1e38 the difference is 0.5e38 + 1e38 = 1.5e38, the factor 255 /
// 2e38, and the level 191.25, which rounds to 191. Computed without halving, the range would be
// infinite and the gain zero.
uint8_t ReferenceHalvedGrey(float value, float mn, float mx) {
  if (!std::isfinite(value)) return 0;
  float g = (value / 2.0f - mn / 2.0f) * (255.0f / (mx / 2.0f - mn / 2.0f));
  if (g > 255.0f) g = 255.0f;
  if (g < 0.0f || std::isnan(g)) g = 0.0f;
  return static_cast<uint8_t>(std::nearbyint(g));
}

// Base of the tests that work through the shared module: the adapters leave their results in M,
// and the messages they show are recorded in ui. Open resets nothing but OpenFailed, so a test
// that opens several files sets the slot, the range markers and the message list itself between
// them.
class FitsInputTest : public test::ModuleTest {
 protected:
  // Returns the full path, so that a call can stand directly inside Open or ReadFitsHeader.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = Work(name);
    test::WriteBytes(p, bytes);
    return p;
  }

  // The open road: header, data, display bitmap, each while the one before
  // succeeded. True when the image opened.
  bool Open(const std::string& path) {
    // Cleared first because the steps below report failure by setting this flag; left over from an
    // earlier refusal it would make a good file look refused.
    M::OpenFailed = false;
    ShowIfFailed(ReadFitsHeader(path));
    // The header step answers through FitsHeaderValid and the two later steps through OpenFailed,
    // so both have to be looked at. A header with SIMPLE = F shows a warning but stays valid, and
    // the open goes on.
    if (!M::FitsHeaderValid) return false;
    ShowIfFailed(ReadFitsData(path));
    if (M::OpenFailed) return false;
    ShowIfFailed(MakeDisplayBitmap());
    return !M::OpenFailed;
  }

  // Top-down grey rows of the working bitmap of a slot (padding dropped),
  // after checking its header fields.
  std::vector<uint8_t> SlotGreys(int slot, int w, int h) {
    // The slot number selects the file that MakeDisplayBitmap wrote while OpenImageCount held the
    // same number. Rows are stored in multiples of four bytes: a width of 37 gives a stride of 40,
    // with three bytes of padding.
    std::vector<uint8_t> b = test::ReadBytes(SlotFilePath(slot));
    const size_t stride = (static_cast<size_t>(w) + 3) / 4 * 4;
    EXPECT_EQ(b.size(), 1078 + stride * h);
    // Leaving here keeps the row pointers below from running past the end of a file that is too
    // short. The caller sees an empty list, so callers that index the result check its size first.
    if (b.size() != 1078 + stride * h) return {};
    // The fields checked are those of the Windows bitmap header: file size at byte 2, width at 18,
    // height at 22, bits per pixel at 28 and the size of the pixel data at 34.
    EXPECT_EQ(Le32(b, 2), 1078 + stride * h);
    EXPECT_EQ(Le32(b, 18), uint32_t(w));
    EXPECT_EQ(Le32(b, 22), uint32_t(h));
    EXPECT_EQ(Le32(b, 34), stride * h);
    EXPECT_EQ(b[28], 8);
    std::vector<uint8_t> grey;
    for (int y = 0; y < h; ++y) {
      // A bitmap of positive height stores its bottom row first. With h = 23, the top row y = 0 is
      // the last one in the file, 22 strides after the start of the pixels.
      const uint8_t* row = b.data() + 1078 + stride * (h - 1 - y);
      grey.insert(grey.end(), row, row + w);
      for (size_t x = w; x < stride; ++x) EXPECT_EQ(row[x], 0) << "padding";
    }
    return grey;
  }
};

// --- files written by astropy ------------------------------------------------

struct AstropyCase {
  // Base name of the case's files: the .fits file that is opened, the .raw file with astropy's
  // values and the label that Pillow's output line carries.
  const char* name;
  // Bytes per stored value, negative for floating point: BITPIX divided by 8, so 16 gives 2 and
  // -32 gives -4.
  int pixelType;
};

// For each file astropy writes the image and, beside it, the values it reads back as little-endian
// floats. The test opens the image, recomputes range and greys from those floats, and finally lets
// Pillow read the bitmaps. An error shared by the reader and the hand-built fixtures of this file
// would therefore still show here.
TEST_F(FitsInputTest, AstropyFilesOpenWithAstropysValuesAndTheMappedGreys) {
  // A width that is not a multiple of four gives the bitmap rows padding, and unequal sides reveal
  // a swap of width and height.
  const int W = 37, H = 23;
  const std::string dir = work.path();
  std::string script = R"PY(
import numpy as np, warnings
from astropy.io import fits
warnings.simplefilter('ignore')
d = ')PY" + dir + R"PY('
W, H = 37, 23
rng = np.random.default_rng(12345)
def put(name, data):
    fits.PrimaryHDU(data).writeto(f'{d}/{name}.fits', overwrite=True)
put('u8', rng.integers(0, 256, (H, W), dtype=np.uint8))
put('i16', rng.integers(-32768, 32768, (H, W), dtype=np.int16))
put('u16', rng.integers(0, 65536, (H, W), dtype=np.uint16))
put('i32', rng.integers(-2**31, 2**31, (H, W), dtype=np.int32))
f = rng.normal(1000.0, 300.0, (H, W)).astype(np.float32)
f[0, 0] = np.nan; f[3, 5] = np.nan; f[22, 36] = np.nan
put('f32', f)
put('scaled', rng.integers(-500, 500, (H, W), dtype=np.int16))
with fits.open(f'{d}/scaled.fits', mode='update', do_not_scale_image_data=True) as h:
    h[0].header['BSCALE'] = 2.5
    h[0].header['BZERO'] = -100.0
put('cube', rng.integers(-3000, 3000, (1, H, W), dtype=np.int16))
for name in ['u8', 'i16', 'u16', 'i32', 'f32', 'scaled', 'cube']:
    with fits.open(f'{d}/{name}.fits') as h:
        a = np.asarray(h[0].data, dtype='<f4').reshape(-1)[:W * H]
        a.tofile(f'{d}/{name}.raw')
print('written')
)PY";
  std::string out;
  ASSERT_EQ(test::RunPython(script, &out), 0) << out;

  // The type follows the stored integers, not the values they stand for. astropy stores unsigned
  // 16-bit data as signed 16-bit with BZERO 32768, hence 2 for u16, and the scaled file stays 2
  // although its values become fractions.
  const AstropyCase cases[] = {{"u8", 1},      {"i16", 2},     {"u16", 2}, {"i32", 4},
                               {"f32", -4},    {"scaled", 2},  {"cube", 2}};
  // The script grows by one check per case and runs once after the loop, so each case needs a slot
  // of its own; a shared slot would leave only the last bitmap to look at.
  std::string pillow = "from PIL import Image\nd = '" + dir + "'\n";
  int slot = 0;
  for (const AstropyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Work(std::string(c.name) + ".fits");
    // Sets the slot whose working bitmap the open writes: slot 3 becomes the file 3temp.bmp that
    // the Pillow script opens.
    M::OpenImageCount = static_cast<Integer>(slot);
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(M::PixelType, c.pixelType);
    EXPECT_EQ(M::ImageWidth, W);
    EXPECT_EQ(M::ImageHeight, H);
    EXPECT_EQ(M::FitsFileSizeText, std::to_string(FileLength(path)));

    std::vector<uint8_t> rawBytes = test::ReadBytes(Work(std::string(c.name) + ".raw"));
    ASSERT_EQ(rawBytes.size(), size_t(W * H * 4));
    std::vector<float> expect(W * H);
    std::memcpy(expect.data(), rawBytes.data(), rawBytes.size());

    // The range over the defined values, and the gain, by the rules.
    float mn = 3.4028E+38f, mx = -3.4028E+38f;
    // Undefined values must stay out of the range. The start values lie the wrong way round, so
    // the first finite value replaces both of them.
    for (float v : expect)
      if (std::isfinite(v)) mn = std::min(mn, v), mx = std::max(mx, v);
    // Integer data keep a gain of 1 while their range is below 255, so that small differences are
    // not exaggerated: a range of 200 uses the levels 0 to 200. From 255 on they are squeezed to
    // fit. Float data are stretched over the whole scale whenever the two ends differ.
    float scale = 1.0f;
    if (c.pixelType == 2 || c.pixelType == 4) {
      if (mx - mn >= 255.0f) scale = 255.0f / (mx - mn);
    } else if (c.pixelType == -4 && mx > mn) {
      scale = 255.0f / (mx - mn);
    }
    // Data of type 1 are left out, because opening them does not set the range: DataMin and
    // DataMax would still hold the figures of an earlier image.
    if (c.pixelType != 1) {
      EXPECT_EQ(M::DataMin, mn);
      EXPECT_EQ(M::DataMax, mx);
      EXPECT_EQ(M::DisplayScale, scale);
    }
    // For 8-bit data the value itself is the grey level, which in the rule is a minimum of 0 and a
    // gain of 1. It is set after the checks above, which compare the measured minimum.
    if (c.pixelType == 1) mn = 0.0f, scale = 1.0f;

    ASSERT_EQ(M::ImageData.width, W);
    ASSERT_EQ(M::ImageData.height, H);
    std::vector<uint8_t> greys = SlotGreys(slot, W, H);
    ASSERT_EQ(greys.size(), size_t(W * H));
    int undefined = 0;
    for (int i = 0; i < W * H; ++i) {
      const float got = M::ImageData.values[i];
      if (std::isnan(expect[i])) {
        ++undefined;
        EXPECT_EQ(got, mn) << "an undefined pixel takes the smallest defined value";
        EXPECT_EQ(greys[i], 0) << "an undefined pixel shows black";
      } else {
        EXPECT_EQ(got, expect[i]) << "pixel " << i;
        EXPECT_EQ(greys[i], ReferenceGrey(expect[i], mn, scale)) << "pixel " << i;
      }
    }
    // The script puts NaN at three places of the f32 file, the first and the last pixel among
    // them. Counting them makes sure that the branch for undefined pixels really ran.
    EXPECT_EQ(undefined, c.pixelType == -4 ? 3 : 0);
    // After the display bitmap is made these fields describe the bitmap and no longer the FITS
    // file. Rows of 40 bytes times 23 are 920 bytes of pixels, and with the 1078 bytes in front of
    // them the file has 1998.
    EXPECT_EQ(M::PixelDataOffset, 1078);
    EXPECT_EQ(M::PixelDataSize, 40 * H);
    EXPECT_EQ(M::BmpFileSize, 40 * H + 1078);

    // Pillow reads the working bitmap with the same greys.
    test::WriteBytes(Work(std::string(c.name) + ".grey"), greys);
    // Pillow hands out the pixels from the top row down and without padding, the same order
    // SlotGreys returns, so the two byte strings can be compared directly.
    pillow += "im = Image.open(f'{d}/" + std::to_string(slot) + "temp.bmp')\n" +
              "ok = im.size == (" + std::to_string(W) + ", " + std::to_string(H) + ") and " +
              "bytes(im.getdata()) == open(f'{d}/" + c.name + ".grey', 'rb').read()\n" +
              "print('" + c.name + "', 'ok' if ok else 'BAD', im.mode)\n";
    ++slot;
  }
  ASSERT_EQ(test::RunPython(pillow, &out), 0) << out;
  for (const AstropyCase& c : cases) EXPECT_NE(out.find(std::string(c.name) + " ok "), std::string::npos) << out;
}

// --- header rules --------------------------------------------------------------

TEST_F(FitsInputTest, DataBeginsAtTheBlockAfterTheHeader) {
  // Positions count from 1. 36 cards fill one block of 2880 bytes, so the data start at byte 2881;
  // one card more opens a second block and moves them to 5761. 73 cards take 5840 bytes, hence
  // three blocks and position 8641.
  struct {
    int cards;  // cards up to and including END
    int64_t dataPosition;
  } cases[] = {{36, 2881}, {37, 5761}, {72, 5761}, {73, 8641}};
  for (auto c : cases) {
    SCOPED_TRACE(c.cards);
    // The five basic cards are filled up to one fewer than the count wanted, since FitsBytes adds
    // END as the last.
    std::vector<std::string> cards = Basic(16, 2, 1);
    while (static_cast<int>(cards.size()) < c.cards - 1) cards.push_back(Card("COMMENT filler"));
    std::string p = Write("h.fits", FitsBytes(cards, Be16({-7, 1234})));
    ASSERT_TRUE(Open(p));
    EXPECT_EQ(M::FitsCardCount, c.cards);
    EXPECT_EQ(M::FitsHeaderCards.size(), size_t(c.cards));
    EXPECT_EQ(M::FitsHeaderCards.back(), Card("END"));
    EXPECT_EQ(M::PixelDataOffset, 1078);  // the bitmap's offset once written
    EXPECT_EQ(M::ImageData(0, 0), -7.0f);
    EXPECT_EQ(M::ImageData(1, 0), 1234.0f);
    // The header takes dataPosition - 1 bytes, and the four bytes of data fill one further block.
    // For 37 cards that makes 5760 + 2880 = 8640.
    EXPECT_EQ(M::FitsFileSizeText, std::to_string(c.dataPosition - 1 + 2880));
    // ReadFitsData alone leaves the 1-based data position.
    ShowIfFailed(ReadFitsData(p));
    // PixelDataOffset has two meanings in turn: the position in the FITS file after the data step
    // and the offset in the bitmap after the display step. The data step is repeated above because
    // Open had already run both.
    EXPECT_EQ(M::PixelDataOffset, c.dataPosition);
  }
}

// Both sides of the limit: END as card 1000 is accepted and END as card 1001 is refused, although
// the second file is otherwise complete. Only header and data are read here, without the display
// step.
TEST_F(FitsInputTest, EndMustComeWithinTheFirstThousandCards) {
  for (int endCard : {1000, 1001}) {
    SCOPED_TRACE(endCard);
    // The messages are counted in each pass, so those of the pass before must go.
    ui.Clear();
    std::vector<std::string> cards = Basic(8, 1, 1);
    while (static_cast<int>(cards.size()) < endCard - 1) cards.push_back(Card("HISTORY x"));
    std::string p = Write("e.fits", FitsBytes(cards, {42}));
    M::OpenFailed = false;
    ShowIfFailed(ReadFitsHeader(p));
    if (endCard == 1000) {
      EXPECT_TRUE(M::FitsHeaderValid);
      EXPECT_EQ(M::FitsCardCount, 1000);
      EXPECT_TRUE(ui.messages.empty());
      ShowIfFailed(ReadFitsData(p));
      EXPECT_FALSE(M::OpenFailed);
      EXPECT_EQ(M::ImageData(0, 0), 42.0f);
    } else {
      EXPECT_FALSE(M::FitsHeaderValid);
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.LastText(), "No \"END\" card found in header within 1000 cards. Display cancelled.");
      EXPECT_EQ(ui.LastCaption(), "MISSING END CARD");
      EXPECT_EQ(M::FitsHeaderCards.size(), 1001u) << "the cards read stay";
    }
  }
}

TEST_F(FitsInputTest, OnlyAnEndCardEndsTheHeader) {
  // ENDOFX begins with END but is a keyword of its own.
  std::vector<std::string> cards = Basic(8, 2, 1);
  // Put in as the second card, ahead of BITPIX: a reader that looked at three letters only would
  // stop at card 2 and never find the size of the image.
  cards.insert(cards.begin() + 1, Kw("ENDOFX", "5"));
  cards.push_back(Card("END     / no, this is not the end either"));  // column 9 on is not looked at
  // FitsBytes adds a plain END as the eighth card. The count of 7 below shows that the reader had
  // already stopped at the card before it.
  std::string p = Write("e.fits", FitsBytes(cards, {3, 4}));
  ASSERT_TRUE(Open(p));
  EXPECT_EQ(M::FitsCardCount, 7);  // the card "END     / ..." ends it
  EXPECT_EQ(M::ImageData(1, 0), 4.0f);
}

TEST_F(FitsInputTest, HeaderRefusalsAndTheWarning) {
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    // False where the header is refused. True for SIMPLE = F, which shows its message as a warning
    // and still lets the file be opened.
    bool valid;
    const char* text;
    const char* caption;
  } cases[] = {
      {"other first card", FitsBytes({Kw("XTENSION", "'IMAGE   '")}, {}), false,
       "Missing \"SIMPLE=T\" card in header. Display cancelled!", "UNKNOWN FORMAT"},
      {"SIMPLE = F", FitsBytes({Kw("SIMPLE", "F")}, {}), true,
       "File is not a standard FITS file and may not display properly!", "UNKNOWN FORMAT"},
      {"empty file", {}, false, "No \"END\" card found in header within 1000 cards. Display cancelled.",
       "MISSING END CARD"},
      {"cut before END", std::vector<uint8_t>(300, ' '), false,
       "No \"END\" card found in header within 1000 cards. Display cancelled.", "MISSING END CARD"},
  };
  // The 300 blanks lack a SIMPLE card as well as an END, yet the message expected is the one about
  // END. The complaint about the first card is expected where an END was found, as in the XTENSION
  // case.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    ShowIfFailed(ReadFitsHeader(Write("h.fits", c.bytes)));
    EXPECT_EQ(M::FitsHeaderValid, c.valid);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.LastText(), c.text);
    EXPECT_EQ(ui.LastCaption(), c.caption);
    EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OK);
  }
  // "SIMPLEX" begins with SIMPLE and has a T in its first 30 columns.
  ui.Clear();
  ShowIfFailed(ReadFitsHeader(Write("h.fits", FitsBytes({Kw("SIMPLEX", "T")}, {}))));
  EXPECT_TRUE(M::FitsHeaderValid);
  EXPECT_TRUE(ui.messages.empty());
}

// The greys equal the stored bytes because 8-bit data are shown without stretching. The message
// list must hold the warning and nothing more, so the later steps are silent.
TEST_F(FitsInputTest, SimpleFalseOpensAfterTheWarning) {
  std::vector<std::string> cards = Basic(8, 3, 2);
  cards[0] = Kw("SIMPLE", "F");
  ASSERT_TRUE(Open(Write("f.fits", FitsBytes(cards, {1, 2, 3, 4, 5, 6}))));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.LastCaption(), "UNKNOWN FORMAT");
  EXPECT_EQ(SlotGreys(0, 3, 2), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(FitsInputTest, MissingOrUnreadableFileIsRefusedWithAMessage) {
  // A path with no file and the path of a folder, which exists but cannot be read as a file, must
  // end in the same message.
  for (std::string p : {Work("none.fits"), work.path()}) {
    ui.Clear();
    // Set to true beforehand, so that the false expected below has to come from this call and
    // cannot be a leftover.
    M::FitsHeaderValid = true;
    ShowIfFailed(ReadFitsHeader(p));
    EXPECT_FALSE(M::FitsHeaderValid);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.LastText(), "The file could not be opened or read. Display cancelled.");
    EXPECT_EQ(ui.LastCaption(), "FILE OPEN ERROR");
  }
  // The header read but the file gone before the data.
  std::string p = Write("g.fits", FitsBytes(Basic(8, 1, 1), {9}));
  // ReadFitsData opens the path again by itself. A header that was read well is therefore no
  // promise that the data can still be reached, and this step needs its own refusal.
  ShowIfFailed(ReadFitsHeader(p));
  ASSERT_TRUE(M::FitsHeaderValid);
  DeleteFile(p);
  ui.Clear();
  M::OpenFailed = false;
  ShowIfFailed(ReadFitsData(p));
  EXPECT_TRUE(M::OpenFailed);
  EXPECT_EQ(ui.LastCaption(), "FILE OPEN ERROR");
}

// --- keywords and values -----------------------------------------------------

TEST_F(FitsInputTest, KeywordChainValueColumnsAndScaling) {
  // Each case is a complete small header, and the fourth field is the value the first pixel must
  // get. The order of the cards is part of several cases, because the search for a keyword goes on
  // from where the one before ended.
  struct {
    const char* what;
    std::vector<std::string> cards;
    std::vector<uint8_t> data;
    // The stored number after scaling, BZERO + BSCALE x stored: 10 + 2 x 3 = 16 in the case where
    // both cards count, and the plain 3 where they come too early to be seen.
    float first;  // ImageData(0, 0)
  } cases[] = {
      // The value is read up to column 30 only; anything after is ignored.
      {"junk after column 30",
       {Kw("SIMPLE", "T"), WithTail(Kw("BITPIX", "16"), "xyz"), Kw("NAXIS", "2"),
        WithTail(Kw("NAXIS1", "1"), " / width"), Kw("NAXIS2", "1")},
       Be16({-5}), -5.0f},
      // Free-format value and "=" right after the keyword.
      {"free format",
       {Kw("SIMPLE", "T"), Card("BITPIX=16"), Card("NAXIS = 2"), Card("NAXIS1= 1.0E0"), Card("NAXIS2 = +1.")},
       Be16({7}), 7.0f},
      // BSCALE and BZERO before the sixth card are not seen.
      {"BSCALE on card 2, BZERO on card 4",
       {Kw("SIMPLE", "T"), Kw("BITPIX", "16"), Kw("BSCALE", "2.0"), Kw("NAXIS", "2"), Kw("BZERO", "10"),
        Kw("NAXIS1", "1"), Kw("NAXIS2", "1")},
       Be16({3}), 3.0f},
      {"BSCALE and BZERO from card 5",
       {Kw("SIMPLE", "T"), Kw("BITPIX", "16"), Kw("NAXIS", "2"), Kw("NAXIS1", "1"), Kw("NAXIS2", "1"),
        Kw("BSCALE", "2.0"), Kw("BZERO", "10")},
       Be16({3}), 16.0f},
      // BZERO matches a keyword that begins with BZERO; the first match wins.
      {"first match wins",
       {Kw("SIMPLE", "T"), Kw("BITPIX", "16"), Kw("NAXIS", "2"), Kw("NAXIS1", "1"), Kw("NAXIS2", "1"),
        Kw("BZEROX", "100"), Kw("BZERO", "5")},
       Be16({3}), 103.0f},
      // NAXIS halves to even: 2.5 is 2, so NAXIS3 is not looked at.
      {"NAXIS 2.5",
       {Kw("SIMPLE", "T"), Kw("BITPIX", "8"), Kw("NAXIS", "2.5"), Kw("NAXIS1", "1"), Kw("NAXIS2", "1"),
        Kw("NAXIS3", "4")},
       {200}, 200.0f},
      // A third axis of length 1: the first plane.
      {"NAXIS3 1",
       {Kw("SIMPLE", "T"), Kw("BITPIX", "8"), Kw("NAXIS", "3"), Kw("NAXIS1", "1"), Kw("NAXIS2", "1"),
        Kw("NAXIS3", "1")},
       {17, 99}, 17.0f},
      // Data exactly as long as the rows, no padding block.
      {"unpadded data", Basic(8, 1, 1), {250}, 250.0f},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    // This one case ends right after its single data byte, so the file has 2881 bytes. It shows
    // that a reader must ask for the rows only and not for a whole last block.
    bool padded = std::string(c.what) != "unpadded data";
    ASSERT_TRUE(Open(Write("k.fits", FitsBytes(c.cards, c.data, padded)))) << ui.LastText();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_EQ(M::ImageData(0, 0), c.first);
  }
}

// Single values written as bytes in the file's own order, which pins byte order, sign and scaling
// apart from the helpers above. With BZERO 32768 the bytes 80 00 are -32768 and become 0, and FF
// FF are -1 and become 32767.
TEST_F(FitsInputTest, RawBytesReadAsTheStandardHasThem) {
  struct {
    int bitpix;
    const char* bzero;
    std::vector<uint8_t> bytes;
    // The largest 32-bit integer, 2147483647, has more digits than a float can hold and is
    // expected as 2147483648, the nearest float.
    float value;
  } cases[] = {
      {16, "32768", {0x80, 0x00}, 0.0f},     {16, "32768", {0x00, 0x00}, 32768.0f},
      {16, "32768", {0x7F, 0xFF}, 65535.0f}, {16, "32768", {0xFF, 0xFF}, 32767.0f},
      {16, "0", {0xFF, 0xFF}, -1.0f},        {32, "0", {0xFF, 0xFF, 0xFF, 0xFE}, -2.0f},
      {32, "0", {0x7F, 0xFF, 0xFF, 0xFF}, 2147483648.0f},
      {8, "0", {0xFF}, 255.0f},              {8, "-128", {0x00}, -128.0f},
      {-32, "0", {0x00, 0x00, 0x00, 0x00}, 0.0f},
      {-32, "0", {0x3F, 0x80, 0x00, 0x00}, 1.0f},
      {-32, "0", {0xC0, 0x00, 0x00, 0x00}, -2.0f},
      {-32, "0", {0x3F, 0x80, 0x00, 0x01}, 1.0000001f},
      {-32, "0", {0x00, 0x00, 0x00, 0x01}, std::numeric_limits<float>::denorm_min()},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitpix) + " " + c.bzero);
    std::vector<std::string> cards = Basic(c.bitpix, 1, 1);
    cards.push_back(Kw("BZERO", c.bzero));
    std::string p = Write("r.fits", FitsBytes(cards, c.bytes));
    M::OpenFailed = false;
    // Open is not used, since no bitmap is needed to look at the decoded value.
    ShowIfFailed(ReadFitsHeader(p));
    ShowIfFailed(ReadFitsData(p));
    ASSERT_FALSE(M::OpenFailed) << ui.LastText();
    EXPECT_EQ(M::ImageData(0, 0), c.value);
    EXPECT_EQ(M::PixelType, c.bitpix / 8);
  }
  // Makes sure the two literals really are different floats. If they were equal, the case 3F 80 00
  // 01 would pass even with the lowest bit lost.
  EXPECT_NE(1.0000001f, 1.0f);
}

TEST_F(FitsInputTest, FileSizeTextIsTheStandardLength) {
  // 100 x 100 values of two bytes are 20000 bytes, which need seven blocks or 20160 bytes; with
  // the header block that makes 23040.
  std::string p = Write("a.fits", FitsBytes(Basic(16, 100, 100), std::vector<uint8_t>(20000, 1)));
  ASSERT_TRUE(Open(p));
  EXPECT_EQ(M::FitsFileSizeText, "23040");
  // 120 x 120 bytes fill exactly five blocks; the file itself is unpadded.
  p = Write("b.fits", FitsBytes(Basic(8, 120, 120), std::vector<uint8_t>(14400, 1), false));
  ASSERT_TRUE(Open(p));
  // Five data blocks of 2880 are 14400, plus 2880 for the header. Data that end exactly on a block
  // boundary must not be charged a sixth block.
  EXPECT_EQ(M::FitsFileSizeText, "17280");
}

// --- refusals --------------------------------------------------------------------

TEST_F(FitsInputTest, DataRefusalsShowTheirMessageAndChangeNothingElse) {
  const std::string cantDisplayMore = "This image has more than 2 axes and cannot be displayed.";
  // An index inside the list replaces that card, and one past the end appends. Index 5 on the five
  // basic cards therefore adds a sixth, the place where NAXIS3, BSCALE and BZERO are expected. The
  // list is taken by value, so b16 itself stays as it is for the next case.
  auto withCard = [](std::vector<std::string> cards, size_t at, const std::string& card) {
    if (at < cards.size()) cards[at] = card;
    else cards.push_back(card);
    return cards;
  };
  // The cards behind the removed one move up, so no gap or blank card marks the place.
  auto without = [](std::vector<std::string> cards, size_t at) {
    cards.erase(cards.begin() + static_cast<long>(at));
    return cards;
  };
  const std::vector<std::string> b16 = Basic(16, 3, 2);
  // Exactly the 3 x 2 values of two bytes that b16 describes. The case that is one byte short
  // passes 11 and must be refused.
  const std::vector<uint8_t> d16(12, 0);
  struct Case {
    const char* what;
    std::vector<std::string> cards;
    std::vector<uint8_t> data;
    std::string text;  // "" for a refusal without message
    std::string caption;
  };
  // The headers themselves are valid and the refusal has to come from ReadFitsData. The largest
  // image would need 32767 x 32767 x 4 = 4294705156 bytes, more than a signed 32-bit number holds;
  // it must be found too short without any memory being taken for it.
  const std::vector<Case> cases = {
      {"BITPIX -64", withCard(b16, 1, Kw("BITPIX", "-64")), d16,
       "Case of 'BITPIX= -64' is not implemented! Display cancelled.", "PROGRAM LIMIT"},
      {"BITPIX 12", withCard(b16, 1, Kw("BITPIX", "12")), d16,
       "Unrecognized case of bits per pixel. Display cancelled.", "FILE ERROR"},
      {"BITPIX missing", without(b16, 1), d16, "", ""},
      {"NAXIS3 3", withCard(withCard(b16, 2, Kw("NAXIS", "3")), 5, Kw("NAXIS3", "3")), d16, cantDisplayMore,
       "AXES LIMIT"},
      {"BITPIX not a number", withCard(b16, 1, Kw("BITPIX", "sixteen")), d16,
       "The value of the keyword BITPIX in the header is not a number. Display cancelled.", "FILE OPEN ERROR"},
      {"comment before column 31", withCard(b16, 3, Card("NAXIS1  = 3 / width")), d16,
       "The value of the keyword NAXIS1 in the header is not a number. Display cancelled.", "FILE OPEN ERROR"},
      {"NAXIS = before column 7", withCard(b16, 2, Card("NAXIS=2")), d16,
       "The value of the keyword NAXIS in the header is not a number. Display cancelled.", "FILE OPEN ERROR"},
      {"no = in the first 30 columns", withCard(b16, 4, Card("NAXIS2                         = 2")), d16,
       "The value of the keyword NAXIS2 in the header is not a number. Display cancelled.", "FILE OPEN ERROR"},
      {"BSCALE not a number", withCard(b16, 5, Kw("BSCALE", "'x'")), d16,
       "The value of the keyword BSCALE in the header is not a number. Display cancelled.", "FILE OPEN ERROR"},
      {"BZERO beyond single precision", withCard(b16, 5, Kw("BZERO", "1E39")), d16,
       "The value of the keyword BZERO in the header is too large. Display cancelled.", "FILE OPEN ERROR"},
      {"NAXIS 1", withCard(b16, 2, Kw("NAXIS", "1")), d16,
       "This image has fewer than 2 axes and cannot be displayed.", "AXES LIMIT"},
      {"no NAXIS2", without(b16, 4), d16, "The header has no NAXIS2 card (image height). Display cancelled.",
       "FILE OPEN ERROR"},
      // Without NAXIS the NAXIS1 card is the one the NAXIS search finds; the
      // refusal names the card that is missing, not NAXIS1, which is there.
      {"no NAXIS", without(b16, 2), d16, "The header has no NAXIS card (number of axes). Display cancelled.",
       "FILE OPEN ERROR"},
      {"no NAXIS1", without(b16, 3), d16, "The header has no NAXIS1 card (image width). Display cancelled.",
       "FILE OPEN ERROR"},
      {"NAXISX instead of NAXIS", withCard(b16, 2, Kw("NAXISX", "2")), d16,
       "The header has no NAXIS card (number of axes). Display cancelled.", "FILE OPEN ERROR"},
      {"BZEROX not a number", withCard(b16, 5, Kw("BZEROX", "'x'")), d16,
       "The value of the keyword BZEROX in the header is not a number. Display cancelled.", "FILE OPEN ERROR"},
      // The chain moves on: NAXIS2 before NAXIS1 is not found after it.
      {"NAXIS2 before NAXIS1", {b16[0], b16[1], b16[2], b16[4], b16[3]}, d16,
       "The header has no NAXIS2 card (image height). Display cancelled.", "FILE OPEN ERROR"},
      {"width 0", withCard(b16, 3, Kw("NAXIS1", "0")), d16,
       "The image width (NAXIS1) must be a whole number from 1 to 32767. Display cancelled.", "FILE OPEN ERROR"},
      {"width 32768", withCard(b16, 3, Kw("NAXIS1", "32768")), d16,
       "The image width (NAXIS1) must be a whole number from 1 to 32767. Display cancelled.", "FILE OPEN ERROR"},
      {"width 2.5", withCard(b16, 3, Kw("NAXIS1", "2.5")), d16,
       "The image width (NAXIS1) must be a whole number from 1 to 32767. Display cancelled.", "FILE OPEN ERROR"},
      {"height -2", withCard(b16, 4, Kw("NAXIS2", "-2")), d16,
       "The image height (NAXIS2) must be a whole number from 1 to 32767. Display cancelled.", "FILE OPEN ERROR"},
      {"height 1E300", withCard(b16, 4, Kw("NAXIS2", "1E300")), d16,
       "The image height (NAXIS2) must be a whole number from 1 to 32767. Display cancelled.", "FILE OPEN ERROR"},
      {"data one byte short", b16, std::vector<uint8_t>(11, 0),
       "The file ends before the end of the image data that its header describes. Display cancelled.",
       "FILE OPEN ERROR"},
      {"the largest image, no data", Basic(-32, 32767, 32767), {},
       "The file ends before the end of the image data that its header describes. Display cancelled.",
       "FILE OPEN ERROR"},
  };
  // A message-recording platform that also notes the pointer at each message.
  struct PointerAtMessage : platform::ScriptedPlatform {
    // One entry per message, in the order shown, so atMessage[0] belongs to the first message of
    // the current case once both lists have been cleared.
    std::vector<Pointer> atMessage;
    platform::Answer MessageBox(const std::string& t, const std::string& c, platform::Buttons b,
                                platform::Icon i) override {
      // Noted before the call is passed on, so the entry is the pointer that stood while the
      // message came up.
      atMessage.push_back(CurrentPointer());
      return ScriptedPlatform::MessageBox(t, c, b, i);
    }
  } recorder;
  // The recorder takes the place of ui while the table is worked through, so messages and pointer
  // are looked up in it and not in ui.
  platform::Install(&recorder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.Clear();
    recorder.atMessage.clear();
    // Without padding, because zeros up to the next block would hide that the data are one byte
    // short.
    std::string p = Write("x.fits", FitsBytes(c.cards, c.data, false));
    ShowIfFailed(ReadFitsHeader(p));
    ASSERT_TRUE(M::FitsHeaderValid);
    // A 1 x 1 image with a known value stands for the picture opened before. A refused file must
    // leave both its size and its value alone.
    M::ImageData.Resize(1, 1);
    M::ImageData(0, 0) = 77.0f;
    M::OpenFailed = false;
    // An open runs under the hourglass. Setting it here makes the Default expected at the message
    // a result of the refusal and not of the starting state.
    platform::SetPointer(Pointer::Hourglass);
    ShowIfFailed(ReadFitsData(p));
    EXPECT_TRUE(M::OpenFailed);
    if (c.text.empty()) {
      EXPECT_TRUE(recorder.messages.empty());
    } else {
      ASSERT_EQ(recorder.messages.size(), 1u);
      EXPECT_EQ(recorder.LastText(), c.text);
      EXPECT_EQ(recorder.LastCaption(), c.caption);
      EXPECT_EQ(recorder.atMessage[0], Pointer::Default);
    }
    // Nothing was allocated or read.
    EXPECT_EQ(M::ImageData.width, 1);
    EXPECT_EQ(M::ImageData(0, 0), 77.0f);
    EXPECT_FALSE(FileExists(SlotFilePath(0)));
  }
  // The checks that follow no longer need the pointer, so messages go to the fixture's own
  // recorder again.
  platform::Install(&ui);

  auto named = [&](const std::string& what) -> const Case& {
    // The name must be one of the labels in the table, since the result of the search is used
    // without a check.
    return *std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return what == c.what; });
  };
  // A size that is refused is not taken as the image's size.
  M::ImageWidth = 5;
  std::string bad = Write("w.fits", FitsBytes(named("width 32768").cards, d16));
  ShowIfFailed(ReadFitsHeader(bad));
  ShowIfFailed(ReadFitsData(bad));
  // The refused 32768 does not replace the 5 stored before. The height is expected as 2, this
  // file's NAXIS2, although its width was refused.
  EXPECT_EQ(M::ImageWidth, 5);
  EXPECT_EQ(M::ImageHeight, 2);

  // The third-axis refusal leaves this file's width and height.
  std::string p = Write("x.fits", FitsBytes(named("NAXIS3 3").cards, d16));
  ShowIfFailed(ReadFitsHeader(p));
  ShowIfFailed(ReadFitsData(p));
  // Width and height are each acceptable here and the refusal concerns the third axis, so both are
  // taken over before the open fails.
  EXPECT_EQ(M::ImageWidth, 3);
  EXPECT_EQ(M::ImageHeight, 2);
}

// --- floating-point data and the display range ------------------------------------

TEST_F(FitsInputTest, UndefinedFloatsTakeTheSmallestValueAndShowBlack) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Pixels 1, 3, 4 and 6 are undefined: two NaNs, one of them with its sign turned, and both
  // infinities. The defined values run from -5 to 10.
  std::vector<float> v = {-5.0f, nan, 10.0f, inf, -inf, 2.5f, -nan, 0.0f};
  ASSERT_TRUE(Open(Write("n.fits", FitsBytes(Basic(-32, 4, 2), BeFloat(v)))));
  EXPECT_EQ(M::DataMin, -5.0f);
  EXPECT_EQ(M::DataMax, 10.0f);
  // The range is 15 and the gain 17. Had an infinity counted as an extreme, the gain would be
  // zero. The value 2.5 lies 7.5 above the minimum and gives 127.5, shown as 128; the value 0
  // gives 85.
  EXPECT_EQ(M::DisplayScale, 255.0f / 15.0f);
  for (int i : {1, 3, 4, 6}) EXPECT_EQ(M::ImageData.values[i], -5.0f) << i;
  std::vector<uint8_t> g = SlotGreys(0, 4, 2);
  const float s = 255.0f / 15.0f;
  EXPECT_EQ(g, (std::vector<uint8_t>{0, 0, 255, 0, 0, ReferenceGrey(2.5f, -5.0f, s), 0,
                                     ReferenceGrey(0.0f, -5.0f, s)}));

  // An overflow of the scaling is undefined too; all undefined is all black.
  std::vector<std::string> cards = Basic(16, 2, 1);
  // Both stored values times 1E38 exceed single precision and become infinite. No defined value is
  // left to stand in for them, so the pixels are expected as 0 and not as the start value of the
  // search.
  cards.push_back(Kw("BSCALE", "1E38"));
  ASSERT_TRUE(Open(Write("o.fits", FitsBytes(cards, Be16({32767, -32768})))));
  EXPECT_EQ(M::ImageData.values, (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(SlotGreys(0, 2, 1), (std::vector<uint8_t>{0, 0}));
}

TEST_F(FitsInputTest, DisplayRangeByType) {
  struct {
    const char* what;
    int bitpix;
    std::vector<uint8_t> data;
    std::vector<std::string> extra;
    // What the open must leave in DataMin, DataMax and DisplayScale. The 8-bit case has three
    // zeros because such data do not touch these fields, which are set to zero before each open.
    float dmin, dmax, scale;
    // The four pixels of the 2 x 2 image, upper row first. A range of 200 keeps the gain 1, so 250
    // in 100 to 300 shows as 150. Where the exact result sits close to a half, the level is taken
    // from ReferenceGrey instead of being written out.
    std::vector<uint8_t> greys;
  } cases[] = {
      {"16-bit range 200 unstretched", 16, Be16({100, 300, 250, 101}), {}, 100, 300, 1, {0, 200, 150, 1}},
      {"16-bit range 300 stretched", 16, Be16({100, 400, 250, 101}), {}, 100, 400, 255.0f / 300.0f,
       {0, 255, ReferenceGrey(250, 100, 255.0f / 300.0f), ReferenceGrey(101, 100, 255.0f / 300.0f)}},
      {"16-bit range exactly 255", 16, Be16({0, 255, 128, 1}), {}, 0, 255, 1, {0, 255, 128, 1}},
      {"float all equal is black", -32, BeFloat({7.5f, 7.5f, 7.5f, 7.5f}), {}, 7.5f, 7.5f, 1, {0, 0, 0, 0}},
      {"float small range stretched", -32, BeFloat({0.0f, 0.5f, 1.0f, 0.25f}), {}, 0, 1, 255,
       {0, 128, 255, 64}},  // 127.5 -> 128, 63.75 -> 64
      {"8-bit values clipped", 8, {0, 10, 200, 255}, {Kw("BZERO", "-10"), Kw("BSCALE", "1.5")}, 0, 0, 0,
       {0, 5, 255, 255}},  // -10, 5, 290, 372.5
      // The difference of the ends fits in single precision: the plain gain.
      {"float -1.7e38..1.7e38", -32, BeFloat({-1.7e38f, 1.7e38f, 0.85e38f, -0.85e38f}), {}, -1.7e38f, 1.7e38f,
       255.0f / (1.7e38f - -1.7e38f), {0, 255, 191, 64}},  // 191.25, 63.75
      // It overflows: stretched at half values, from black to white.
      {"float -2e38..2e38", -32, BeFloat({-2e38f, 2e38f, 1e38f, -1e38f}), {}, -2e38f, 2e38f,
       HalvedGain(-2e38f, 2e38f), {0, 255, 191, 64}},  // 191.25, 63.75
      {"float of the largest magnitudes", -32, BeFloat({-3.4028E+38f, 3.4028E+38f, 1.7014E+38f, -1.7014E+38f}),
       {}, -3.4028E+38f, 3.4028E+38f, HalvedGain(-3.4028E+38f, 3.4028E+38f), {0, 255, 191, 64}},
      {"16-bit with BSCALE 1E34", 16, Be16({-32768, 32767, 16384, -16384}), {Kw("BSCALE", "1E34")},
       -32768.0f * 1e34f, 32767.0f * 1e34f, HalvedGain(-32768.0f * 1e34f, 32767.0f * 1e34f),
       {0, 255, 191, 64}},  // 191.25, 63.75
      {"32-bit with BSCALE 1E29", 32, Be32({INT32_MIN, INT32_MAX, 1 << 30, -(1 << 30)}), {Kw("BSCALE", "1E29")},
       static_cast<float>(static_cast<double>(1e29f) * INT32_MIN),
       static_cast<float>(static_cast<double>(1e29f) * INT32_MAX),
       HalvedGain(static_cast<float>(static_cast<double>(1e29f) * INT32_MIN),
                  static_cast<float>(static_cast<double>(1e29f) * INT32_MAX)),
       {0, 255, 191, 64}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> cards = Basic(c.bitpix, 2, 2);
    // Placed after the five basic cards, since BSCALE and BZERO further forward would not be found
    // and the case would test unscaled data.
    cards.insert(cards.end(), c.extra.begin(), c.extra.end());
    // Clears what the case before left. Without it, the 8-bit case could not tell an untouched
    // field from one that was written.
    M::DataMin = M::DataMax = M::DisplayScale = 0;
    ASSERT_TRUE(Open(Write("d.fits", FitsBytes(cards, c.data))));
    EXPECT_EQ(M::DataMin, c.dmin);
    EXPECT_EQ(M::DataMax, c.dmax);
    EXPECT_EQ(M::DisplayScale, c.scale);
    EXPECT_EQ(SlotGreys(0, 2, 2), c.greys);
  }
}

// Files astropy writes with values near both ends of the float range, as
// floats and as integers under a huge BSCALE: the left half of every row at
// the least value, the right half at the greatest. They show black and white
// halves, also to Pillow.
TEST_F(FitsInputTest, RangesBeyondTheFloatMaximumShowBlackAndWhiteHalves) {
  const int W = 16, H = 8;
  const std::string dir = work.path();
  std::string script = R"PY(
import numpy as np, warnings
from astropy.io import fits
warnings.simplefilter('ignore')
d = ')PY" + dir + R"PY('
W, H = 16, 8
def halves(dtype, low, high):
    a = np.empty((H, W), dtype=dtype)
    a[:, :W // 2] = low
    a[:, W // 2:] = high
    return a
fits.PrimaryHDU(halves(np.float32, -2e38, 2e38)).writeto(f'{d}/wide_f32.fits', overwrite=True)
for name, dtype, low, high, bscale in [('wide_i16', np.int16, -32768, 32767, 1e34),
                                        ('wide_i32', np.int32, -2**31, 2**31 - 1, 1e29)]:
    fits.PrimaryHDU(halves(dtype, low, high)).writeto(f'{d}/{name}.fits', overwrite=True)
    with fits.open(f'{d}/{name}.fits', mode='update', do_not_scale_image_data=True) as h:
        h[0].header['BSCALE'] = bscale
for name in ['wide_f32', 'wide_i16', 'wide_i32']:
    with fits.open(f'{d}/{name}.fits') as h:
        a = np.asarray(h[0].data, dtype='<f4').reshape(-1)
        assert np.all(np.isfinite(a)), name
        a.tofile(f'{d}/{name}.raw')
print('written')
)PY";
  std::string out;
  ASSERT_EQ(test::RunPython(script, &out), 0) << out;

  // Scaling does not change the type: the integer files keep 2 and 4, although their values reach
  // beyond 1e38.
  const AstropyCase cases[] = {{"wide_f32", -4}, {"wide_i16", 2}, {"wide_i32", 4}};
  std::string pillow = "from PIL import Image\nd = '" + dir + "'\n";
  int slot = 0;
  for (const AstropyCase& c : cases) {
    SCOPED_TRACE(c.name);
    M::OpenImageCount = static_cast<Integer>(slot);
    ASSERT_TRUE(Open(Work(std::string(c.name) + ".fits")));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(M::PixelType, c.pixelType);
    std::vector<uint8_t> rawBytes = test::ReadBytes(Work(std::string(c.name) + ".raw"));
    ASSERT_EQ(rawBytes.size(), size_t(W * H * 4));
    std::vector<float> expect(W * H);
    std::memcpy(expect.data(), rawBytes.data(), rawBytes.size());
    EXPECT_EQ(M::ImageData.values, expect) << "astropy's values";
    // The first pixel of the first row lies in the left half and the last pixel of that row in the
    // right half, so these two are the least and the greatest value.
    const float mn = expect[0], mx = expect[W - 1];
    ASSERT_LT(mn, -1e38f);
    ASSERT_GT(mx, 1e38f);
    // Checks that the files really serve their purpose. For the 16-bit file the ends are 65535 x
    // 1e34, about 6.6e38, apart, beyond the largest float of about 3.4e38. With a narrower range
    // the test would pass without reaching the halved stretch.
    ASSERT_TRUE(std::isinf(mx - mn)) << "the difference overflows";
    EXPECT_EQ(M::DataMin, mn);
    EXPECT_EQ(M::DataMax, mx);
    EXPECT_EQ(M::DisplayScale, HalvedGain(mn, mx));
    // Eight black and eight white pixels in each row. A gain that had collapsed to zero would turn
    // the right half black as well.
    std::vector<uint8_t> halves;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) halves.push_back(x < W / 2 ? 0 : 255);
    EXPECT_EQ(SlotGreys(slot, W, H), halves);
    pillow += "im = Image.open(f'{d}/" + std::to_string(slot) + "temp.bmp')\n" +
              "ok = im.size == (16, 8) and list(im.getdata()) == ([0] * 8 + [255] * 8) * 8\n" +
              "print('" + c.name + "', 'ok' if ok else 'BAD', list(im.getdata())[:16])\n";
    ++slot;
  }
  ASSERT_EQ(test::RunPython(pillow, &out), 0) << out;
  for (const AstropyCase& c : cases) EXPECT_NE(out.find(std::string(c.name) + " ok "), std::string::npos) << out;
}

TEST_F(FitsInputTest, MappingOfRandomDataMatchesThePlainRule) {
  // The fixed seed makes each run draw the same sizes and values, so a failure can be repeated.
  std::mt19937 rng(99);
  // Type 0 stands for a type the mapping does not know; its greys are expected to be 0 throughout.
  // Sizes run from 1 x 1 up to 70 x 9, which covers the different amounts of row padding.
  for (int type : {2, 4, -4, 1, 0}) {
    SCOPED_TRACE(type);
    const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 9);
    M::ImageData.Resize(w, h);
    for (float& v : M::ImageData.values) {
      // Whole and half values hit the half-to-even cases; some are big.
      v = static_cast<float>(static_cast<int>(rng() % 1200) - 300) / 2.0f;
      // About one value in fifty becomes 3e38 or -3e38. Where both signs occur, the difference of
      // 6e38 overflows and the halved rule applies. The other values lie between -150 and 449.5 in
      // steps of one half.
      if (rng() % 50 == 0) v = (rng() % 2 ? 1.0f : -1.0f) * 3.0e38f;
    }
    // The test fills the module by hand in place of the readers: MakeDisplayBitmap takes size,
    // type, slot and values from there.
    M::ImageWidth = static_cast<float>(w);
    M::ImageHeight = static_cast<float>(h);
    M::PixelType = static_cast<Integer>(type);
    M::OpenImageCount = 4;
    // A marker that the data cannot produce as an extreme by chance of an earlier image; the types
    // 1 and 0 must leave it standing.
    M::DataMin = M::DataMax = M::DisplayScale = 123.0f;
    ShowIfFailed(MakeDisplayBitmap());
    ASSERT_FALSE(M::OpenFailed);
    float mn = 3.4028E+38f, mx = -3.4028E+38f;
    for (float v : M::ImageData.values) {
      if (v > mx) mx = v;
      if (v < mn) mn = v;
    }
    // Some draws hold both -3e38 and 3e38: a range whose difference
    // overflows, stretched at half values.
    float scale = 1.0f;
    bool halved = false;
    auto stretch = [&] {
      // An overflowing difference is infinite and so also passes the test for at least 255 below.
      // Integer and float types thus reach the halved case by the same way.
      halved = std::isinf(mx - mn);
      scale = halved ? HalvedGain(mn, mx) : 255.0f / (mx - mn);
    };
    if ((type == 2 || type == 4) && mx - mn >= 255.0f) stretch();
    if (type == -4 && mx > mn) stretch();
    if (type == 1 || type == 0) {
      EXPECT_EQ(M::DataMin, 123.0f) << "8-bit data leave the range as it was";
      // From here on the expected grey is the value itself, clipped to 0 to 255. The flag halved
      // stays false for these types, so the plain formula is used.
      mn = 0, scale = 1;
    } else {
      EXPECT_EQ(M::DataMin, mn);
      EXPECT_EQ(M::DataMax, mx);
      EXPECT_EQ(M::DisplayScale, scale);
    }
    std::vector<uint8_t> g = SlotGreys(4, w, h);
    ASSERT_EQ(g.size(), size_t(w * h));
    for (int i = 0; i < w * h; ++i) {
      const float v = M::ImageData.values[i];
      EXPECT_EQ(g[i], type == 0 ? 0 : halved ? ReferenceHalvedGrey(v, mn, mx) : ReferenceGrey(v, mn, scale)) << i;
    }
  }
}

// Large enough for the work to be shared out in parts: the results are the
// plain rule's all the same.
TEST_F(FitsInputTest, LargeImagesMatchThePlainRule) {
  // 1134100 pixels. The odd width leaves one byte of padding per row and a remainder when the
  // values are taken in groups of four.
  const int w = 1031, h = 1100;
  std::mt19937 rng(5);
  for (int bitpix : {16, -32}) {
    SCOPED_TRACE(bitpix);
    std::vector<float> expect(static_cast<size_t>(w) * h);
    std::vector<uint8_t> data;
    if (bitpix == 16) {
      std::vector<int> raw(expect.size());
      for (size_t i = 0; i < raw.size(); ++i) {
        // Whole numbers from -30000 to 29999, which fit a signed 16-bit value. The expected value
        // applies the scaling in the same order as the rule, zero point plus factor times number,
        // so that the rounding agrees.
        raw[i] = static_cast<int>(rng() % 60000) - 30000;
        expect[i] = -100.0f + 2.5f * static_cast<float>(raw[i]);
      }
      data = Be16(raw);
    } else {
      // The drawn values lie between -1562.5 and -1/64, all below zero. The two zeros placed next
      // are therefore the maximum, and only their order decides which of them is kept.
      for (float& v : expect) v = -static_cast<float>(1 + rng() % 100000) / 64.0f;
      expect[1002] = 0.0f;  // the first zero, in lane 2 of four
      expect[1005] = -0.0f;  // lane 1, met later
      expect[expect.size() - 7] = std::numeric_limits<float>::quiet_NaN();
      // The bytes are made while the NaN is still in the list. The number that replaces it
      // afterwards exists in the expectation only and never reaches the file.
      data = BeFloat(expect);
      expect[expect.size() - 7] = -1e6f;  // below every value drawn
    }
    std::vector<std::string> cards = Basic(bitpix, w, h);
    if (bitpix == 16) cards.push_back(Kw("BSCALE", "2.5")), cards.push_back(Kw("BZERO", "-100"));
    // BZERO -0 keeps the sign of a zero (+0 would turn -0 into +0).
    if (bitpix == -32) cards.push_back(Kw("BZERO", "-0.0"));
    ASSERT_TRUE(Open(Write("big.fits", FitsBytes(cards, data))));
    float mn = 3.4028E+38f, mx = -3.4028E+38f;
    for (float v : expect) {
      if (v > mx) mx = v;
      if (v < mn) mn = v;
    }
    if (bitpix == -32) {
      // The NaN took the smallest defined value, not the one written above.
      mn = 3.4028E+38f;
      for (size_t i = 0; i + 7 != expect.size(); ++i) mn = std::min(mn, expect[i]);
      // The reader stores the smallest defined value in place of the NaN, so the expectation
      // follows, and the comparisons below need no special case for it.
      expect[expect.size() - 7] = mn;
      // The positive zero at 1002 comes before the negative one at 1005. The two compare equal, so
      // the comparison of DataMax further down could not notice a wrong choice.
      EXPECT_FALSE(std::signbit(M::DataMax));
    }
    ASSERT_EQ(M::ImageData.values.size(), expect.size());
    for (size_t i = 0; i < expect.size(); ++i) ASSERT_EQ(M::ImageData.values[i], expect[i]) << i;
    EXPECT_EQ(M::DataMin, mn);
    EXPECT_EQ(M::DataMax, mx);
    // The plain gain serves both passes: the 16-bit values spread far beyond 255, and the float
    // values differ without coming near an overflow.
    const float scale = 255.0f / (mx - mn);
    EXPECT_EQ(M::DisplayScale, scale);
    std::vector<uint8_t> g = SlotGreys(0, w, h);
    ASSERT_EQ(g.size(), expect.size());
    // An ASSERT stops at the first wrong pixel, where an EXPECT could print over a million
    // failures.
    for (size_t i = 0; i < expect.size(); ++i) ASSERT_EQ(g[i], ReferenceGrey(expect[i], mn, scale)) << i;
  }
}

TEST_F(FitsInputTest, RangeKeepsTheFirstZeroItMeets) {
  // The plain scan keeps the first of equal extremes; only a zero's sign
  // can tell them apart.
  for (bool negativeFirst : {true, false}) {
    // 19 values are four groups of four and a rest of three. A scan in four lanes that joined its
    // lanes in order would take the zero of lane 1, element 9, although element 6 comes first in
    // the data.
    std::vector<float> v(19, -4.0f);
    v[6] = negativeFirst ? -0.0f : 0.0f;  // lane 2 of four
    v[9] = negativeFirst ? 0.0f : -0.0f;  // lane 1, met later
    M::ImageData.Resize(19, 1);
    M::ImageData.values = v;
    M::PixelType = -4;
    FindDisplayRange();
    EXPECT_EQ(M::DataMax, 0.0f);
    // The comparison above holds for both zeros, so the sign bit is what tells which of the two
    // was kept.
    EXPECT_EQ(std::signbit(M::DataMax), negativeFirst);
    EXPECT_EQ(M::DataMin, -4.0f);
  }
  // The same question for the minimum: among values of 3 the negative zero at element 3 comes
  // before the positive one at element 5 and must be kept. The type is still -4 from the loop.
  M::ImageData.Resize(9, 1);
  for (float& x : M::ImageData.values) x = 3.0f;
  M::ImageData.values[3] = -0.0f;
  M::ImageData.values[5] = 0.0f;
  FindDisplayRange();
  EXPECT_TRUE(std::signbit(M::DataMin));
  M::ImageData.Clear();
  // With no values the range keeps its start values, the least above the greatest. Code that uses
  // the range of an empty image must expect it reversed.
  FindDisplayRange();
  EXPECT_EQ(M::DataMin, 3.4028E+38f);
  EXPECT_EQ(M::DataMax, -3.4028E+38f);
}

// The readers themselves know no shared state and show nothing: what they
// read and why they refused comes back as values, and the shared module is
// left as it was until the adapters store it.
TEST_F(FitsInputTest, ReadersReturnValuesAndTouchNoSharedState) {
  const std::string good = Write("g.fits", FitsBytes(Basic(16, 3, 2), Be16({1, 2, 3, 400, 5, 6})));
  const std::string axes = Write("a.fits", FitsBytes({Kw("SIMPLE", "T"), Kw("BITPIX", "8"), Kw("NAXIS", "3"),
                                                      Kw("NAXIS1", "4"), Kw("NAXIS2", "5"), Kw("NAXIS3", "2")},
                                                     std::vector<uint8_t>(40, 0)));
  // Markers that neither file would produce. If a reader wrote to the module, 9 or 77 would be
  // gone at the end of the test.
  M::PixelType = 9;
  M::ImageWidth = 77;
  M::OpenFailed = false;

  FitsHeaderRead h = ReadFitsHeaderCards(good);
  ASSERT_TRUE(h.valid);
  EXPECT_FALSE(h.message.has_value());
  EXPECT_EQ(h.cardCount, 6);
  // The data reader works on the cards handed to it and takes the values from the path, so both
  // arguments must belong to the same file.
  FitsDataRead d = ReadFitsImage(good, h.cards, h.cardCount);
  ASSERT_FALSE(d.failure.has_value()) << d.failure->text;
  EXPECT_EQ(*d.pixelType, 2);
  EXPECT_EQ(*d.width, 3.0f);
  EXPECT_EQ(*d.height, 2.0f);
  EXPECT_EQ(*d.dataOffset, 2881);
  EXPECT_EQ(d.data.values, (std::vector<Single>{1, 2, 3, 400, 5, 6}));
  EXPECT_EQ(d.fileSizeText, "5760");
  // The paths of the template and of the bitmap are arguments here, so neither the program folder
  // nor a slot number from the module is involved.
  DisplayBitmapMade b = MakeDisplayBitmapOf(d.data, *d.pixelType, *d.width, *d.height,
                                            test::DataDir() + "/gr_8.bm_", Work("shown.bmp"));
  EXPECT_FALSE(b.failure.has_value());
  EXPECT_TRUE(b.written);
  ASSERT_TRUE(b.range.has_value());
  EXPECT_EQ(b.range->min, 1.0f);
  EXPECT_EQ(b.range->max, 400.0f);
  // A width of 3 is rounded up to rows of 4 bytes, and the two rows give the 8 bytes of pixels,
  // padding included.
  EXPECT_EQ(b.stride, 4);
  EXPECT_EQ(b.pixels.size(), 8u);
  EXPECT_TRUE(FileExists(Work("shown.bmp")));

  // A refusal after the sizes were read still gives them back.
  FitsHeaderRead ha = ReadFitsHeaderCards(axes);
  FitsDataRead da = ReadFitsImage(axes, ha.cards, ha.cardCount);
  ASSERT_TRUE(da.failure.has_value());
  EXPECT_EQ(da.failure->caption, "AXES LIMIT");
  // The fields are optional values, filled as far as the reader got: type, width and height were
  // read before the third axis of length 2 stopped it.
  EXPECT_EQ(*da.pixelType, 1);
  EXPECT_EQ(*da.width, 4.0f);
  EXPECT_EQ(*da.height, 5.0f);

  EXPECT_EQ(M::PixelType, 9);
  EXPECT_EQ(M::ImageWidth, 77.0f);
  EXPECT_FALSE(M::OpenFailed);
  EXPECT_TRUE(M::FitsHeaderCards.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FitsInputTest, TemplateMissingOrDamagedFailsTheOpen) {
  std::string p = Write("t.fits", FitsBytes(Basic(8, 2, 2), {1, 2, 3, 4}));
  test::TempDir app;
  // The new folder is empty, so the template is missing. The FITS file is opened by its full path
  // and does not depend on this setting.
  M::AppPath = app.path();
  EXPECT_FALSE(Open(p));
  // One wording for a missing and a damaged template, the bitmap reader's.
  const std::string templateText =
      "The bitmap template \"gr_8.bm_\" beside the program is missing or damaged. Display cancelled.";
  EXPECT_EQ(ui.LastText(), templateText);
  EXPECT_EQ(ui.LastCaption(), "FILE OPEN ERROR");
  // Four bytes carry the right signature but not a complete header, so a look at the first two
  // letters is not enough to accept the template.
  test::WriteBytes(app.File("gr_8.bm_"), {'B', 'M', 0, 0});
  ui.Clear();
  EXPECT_FALSE(Open(p));
  EXPECT_EQ(ui.LastText(), templateText);
  // An unwritable working folder.
  M::AppPath = test::DataDir();
  // The template folder has been put back just before, which leaves the missing working folder as
  // the one cause of the failure.
  M::WorkPath = Work("no-such-folder");
  ui.Clear();
  EXPECT_FALSE(Open(p));
  EXPECT_EQ(ui.LastText(), "The working bitmap of the image could not be written. Display cancelled.");
  EXPECT_EQ(ui.LastCaption(), "DATA SAVE ERROR");
}

// --- bit texts ------------------------------------------------------------------

TEST_F(FitsInputTest, BitTexts) {
  EXPECT_EQ(ByteToBits(0), "00000000");
  EXPECT_EQ(ByteToBits(5), "00000101");
  EXPECT_EQ(ByteToBits(255), "11111111");
  EXPECT_EQ(ByteToBits(128), "10000000");
  // The table has to be filled before it is read, here and in the decoding test below. The loop
  // then goes there and back for each of the 256 values.
  InitByteBits();
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(M::ByteBits[i].size(), 8u);
    EXPECT_EQ(BitsToByte(M::ByteBits[i]), i);
  }
  // The first eight characters are 1x000001, which give 128 + 1 = 129.
  EXPECT_EQ(BitsToByte("1x0000011111"), 129);  // only the first 8 count, "x" is 0
  // The first character is the highest bit and missing ones count as zero, so a single 1 is 128
  // and not 1.
  EXPECT_EQ(BitsToByte("1"), 128);
  EXPECT_EQ(BitsToSingle("00111111100000000000000000000001"), 1.0000001f);
  EXPECT_EQ(BitsToSingle("11000000000000000000000000000000"), -2.0f);
  // The sign bit is asked for because a comparison with zero would be true for either sign.
  EXPECT_TRUE(std::signbit(BitsToSingle("10000000000000000000000000000000")));
  EXPECT_EQ(BitsToSingle("00000000000000000000000000000001"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(BitsToSingle("01111111100000000000000000000000"), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(BitsToSingle("01111111110000000000000000000000")));
}

// The fast decoder gives exactly what the bit-text rule gives, scaled by the
// single-precision rule, for every kind of bit pattern.
TEST_F(FitsInputTest, FloatDecodingEqualsTheBitTextRule) {
  // The texts of M::ByteBits serve as the slow reference. Four of them joined in file order make
  // the 32 characters from which BitsToSingle builds the expected number.
  InitByteBits();
  std::mt19937 rng(2024);
  // The ends of each kind of number: both zeros, the smallest and the largest subnormals, the
  // smallest normal number, the largest finite ones, both infinities and a NaN. Random draws would
  // hardly meet these.
  std::vector<uint32_t> patterns = {0, 0x80000000u, 1, 0x807fffffu, 0x00800000u, 0x7f7fffffu, 0xff7fffffu,
                                    0x3f800001u, 0x7f800000u, 0xff800000u, 0x7fc00000u, 0x00400000u};
  for (int i = 0; i < 200000; ++i) {
    uint32_t b = rng();
    // The mask clears the eight exponent bits. Left to chance, only about one pattern in 256 would
    // be of this kind; this way at least a quarter are.
    if (i % 4 == 0) b &= 0x807fffffu;  // subnormals and zeros
    patterns.push_back(b);
  }
  std::vector<uint8_t> raw;
  for (uint32_t b : patterns)
    for (int s = 24; s >= 0; s -= 8) raw.push_back(static_cast<uint8_t>(b >> s));
  // Each pair is the factor followed by the zero point, in the order in which they are passed to
  // the decoder.
  const float scales[][2] = {{1.0f, 0.0f}, {2.5f, -100.0f}, {-0.75f, 1e-30f}};
  std::vector<float> out(patterns.size());
  for (auto sz : scales) {
    // The decoder returns how many results are not finite, counted after the scaling: a large
    // finite number times 2.5 can overflow and then counts too.
    size_t bad = DecodeFitsValues(-32, raw.data(), patterns.size(), sz[0], sz[1], out.data());
    size_t expectBad = 0;
    for (size_t i = 0; i < patterns.size(); ++i) {
      const uint8_t* p = raw.data() + 4 * i;
      std::string text = M::ByteBits[p[0]] + M::ByteBits[p[1]] + M::ByteBits[p[2]] + M::ByteBits[p[3]];
      float f = BitsToSingle(text);
      float expect = sz[1] + sz[0] * f;
      if (!std::isfinite(expect)) {
        ++expectBad;
        ASSERT_FALSE(std::isfinite(out[i])) << std::hex << patterns[i];
        // An infinity must keep its sign. For a NaN it is enough that the result is not finite,
        // since a NaN equals nothing, itself included.
        if (std::isinf(expect)) {
          ASSERT_EQ(out[i], expect);
        }
        continue;
      }
      uint32_t a, e;
      // The bits are compared, not the numbers, so a zero with the wrong sign fails as well.
      std::memcpy(&a, &out[i], 4);
      std::memcpy(&e, &expect, 4);
      ASSERT_EQ(a, e) << std::hex << patterns[i];
    }
    EXPECT_EQ(bad, expectBad);
  }
}

TEST_F(FitsInputTest, IntegerDecodingEqualsThePlainRule) {
  std::mt19937 rng(7);
  // One buffer serves the three widths: the 8-bit pass uses the first 1001 bytes, the 16-bit pass
  // 2002 and the 32-bit pass all 4004. The odd count leaves a remainder for code that takes
  // several values at a time.
  std::vector<uint8_t> raw(4 * 1001);
  for (uint8_t& b : raw) b = static_cast<uint8_t>(rng());
  // Pairs of factor and zero point. 0.1 and 3.3 have no exact float, so a different order of the
  // operations or an extra rounding step can change the last bit and fail the exact comparison.
  const float scales[][2] = {{1.0f, 0.0f}, {1.0f, 32768.0f}, {2.5f, -100.0f}, {0.1f, 3.3f}, {-7e-5f, 1e5f}};
  std::vector<float> out(1001);
  for (auto sz : scales) {
    const float s = sz[0], z = sz[1];
    DecodeFitsValues(8, raw.data(), 1001, s, z, out.data());
    for (int i = 0; i < 1001; ++i) ASSERT_EQ(out[i], z + s * static_cast<float>(raw[i]));
    DecodeFitsValues(16, raw.data(), 1001, s, z, out.data());
    for (int i = 0; i < 1001; ++i) {
      int16_t r = static_cast<int16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
      ASSERT_EQ(out[i], z + s * static_cast<float>(r));
    }
    DecodeFitsValues(32, raw.data(), 1001, s, z, out.data());
    for (int i = 0; i < 1001; ++i) {
      int32_t r = static_cast<int32_t>(uint32_t(raw[4 * i]) << 24 | uint32_t(raw[4 * i + 1]) << 16 |
                                       uint32_t(raw[4 * i + 2]) << 8 | raw[4 * i + 3]);
      // The 32-bit case is worked out in double precision and rounded once at the end. A float
      // holds 24 significant bits, so converting the integer first would already turn 16777217
      // into 16777216. Numbers of 8 and 16 bits fit exactly, which is why those cases stay in
      // single precision.
      ASSERT_EQ(out[i], static_cast<float>(double(z) + double(s) * double(r)));
    }
  }
}

}  // namespace
}  // namespace vt
