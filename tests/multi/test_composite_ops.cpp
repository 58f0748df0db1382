// The RGB composite's operations: the row length, the scaled planes, the
// interleaved rows, the header fields, and the whole 24-bit file written
// through the template writer from "gr_24.bm_", checked byte for byte
// against a reference written from the file layout, read by Pillow and by
// our own bitmap reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/bitmap_input.h"
#include "formats/working_bitmap.h"
#include "multi/composite_file.h"
#include "multi/ops/composite_header.h"
#include "multi/ops/interleave_composite.h"
#include "multi/ops/scale_factor_check.h"
#include "multi/ops/scale_plane.h"
#include "support/test_support.h"

using namespace vt;

namespace {

// One grey plane in bitmap form: each row takes rowStride bytes, of which the first width are
// levels and the rest padding. Row 0 is the bottom of the picture, which is why WholeFileReadBack
// walks the rows downwards to build Pillow's top-first order.
struct Source {
  int width, height, rowStride;
  std::vector<uint8_t> bytes;  // height x rowStride, random padding
};

// The stride is the width rounded up to a multiple of four, so 5 gives 8 and 4 stays 4. The
// generator comes by reference, so successive calls continue one sequence and give different
// planes.
Source RandomSource(std::mt19937& rng, int w, int h) {
  Source s{w, h, (w + 3) / 4 * 4, {}};
  s.bytes.resize(static_cast<size_t>(h) * s.rowStride);
  for (auto& v : s.bytes) v = static_cast<uint8_t>(rng());
  return s;
}

// plane(i) = factor x level in single precision, 255 above 255, half to even.
std::vector<uint8_t> RefPlane(const std::vector<uint8_t>& src, float factor) {
  std::vector<uint8_t> out(src.size());
  for (size_t i = 0; i < src.size(); i++) {
    float v = factor * static_cast<float>(src[i]);
    // The clamp has to come before the cast, because converting a float beyond the range of
    // uint8_t is undefined: 2 x 200 = 400 must become 255 first.
    if (v > 255) v = 255;
    // std::nearbyint follows the current rounding mode, which by default sends ties to the even
    // neighbour; std::round would turn 4.5 into 5 instead of 4.
    out[i] = static_cast<uint8_t>(std::nearbyint(v));
  }
  return out;
}

// Counts up to the next multiple of four instead of using a formula, so it shares no arithmetic
// with Stride24. For w = 5 it goes from 15 to 16, for w = 7 from 21 to 24.
int RefStride24(int w) {
  int s = 3 * w;
  while (s % 4 != 0) s++;
  return s;
}

// Source and target rows have different strides. With W = 5 and RowStride = 8, S is 16, so the
// pixel at k = 2, y = 1 is read at 8 + 2 = 10 and its three bytes go to 16 + 6 = 22 onwards.
std::vector<uint8_t> RefInterleave(const std::vector<uint8_t>& R, const std::vector<uint8_t>& G,
                                   const std::vector<uint8_t>& B, int W, int H, int RowStride) {
  const int S = RefStride24(W);
  // The zero fill is what gives the row padding its expected value, since the loops write only the
  // first 3 x W bytes of each row.
  std::vector<uint8_t> px(static_cast<size_t>(H) * S, 0);
  for (int y = 0; y <= H - 1; y++)
    for (int k = 0; k <= W - 1; k++) {
      const size_t s = static_cast<size_t>(y) * RowStride + k;
      // A 24-bit bitmap stores blue first, then green, then red, the reverse of the parameter
      // order.
      px[static_cast<size_t>(y) * S + 3 * k] = B[s];
      px[static_cast<size_t>(y) * S + 3 * k + 1] = G[s];
      px[static_cast<size_t>(y) * S + 3 * k + 2] = R[s];
    }
  return px;
}

// Shifting the value out byte by byte gives the lowest byte first whatever the host's byte order.
// The position at counts from 0.
void PutLe32(std::vector<uint8_t>& f, int at, uint32_t v) {
  for (int i = 0; i < 4; i++) f[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The composite file from the layout: the template's 54 bytes, the fields at
// 2, 10, 18, 22, 28, 34, 46, 50, then the pixels.
std::vector<uint8_t> RefFile(const std::vector<uint8_t>& templ, const std::vector<uint8_t>& px, int W, int H) {
  // Header bytes that no field overwrites keep the template's values. The template must hold at
  // least 54 bytes, which the caller asserts before coming here.
  std::vector<uint8_t> f(templ.begin(), templ.begin() + 54);
  const uint32_t image = static_cast<uint32_t>(RefStride24(W) * H);
  PutLe32(f, 2, image + 54);
  PutLe32(f, 10, 54);
  PutLe32(f, 18, static_cast<uint32_t>(W));
  PutLe32(f, 22, static_cast<uint32_t>(H));
  // Four bytes at 28 cover the two-byte bit count and also the low half of the compression field
  // at 30, which becomes 0, meaning uncompressed.
  PutLe32(f, 28, 24);
  PutLe32(f, 34, image);
  // The colour counts at 46 and 50 are zero because the pixels follow the header directly, with no
  // palette between them.
  PutLe32(f, 46, 0);
  PutLe32(f, 50, 0);
  f.insert(f.end(), px.begin(), px.end());
  return f;
}

// The 0x5A fill makes a byte that ScalePlane leaves unwritten likely to differ from the reference.
// The whole buffer is scaled, row padding included. A reported problem fails the test, but the
// buffer is still returned.
std::vector<uint8_t> Scaled(const std::vector<uint8_t>& src, float factor) {
  std::vector<uint8_t> out(src.size(), 0x5A);
  OpProblem p = ScalePlane(src, factor, out);
  EXPECT_FALSE(p.has_value()) << (p ? p->reason : "");
  return out;
}

// The three planes, their interleaving and the file written the program's way.
struct Composite {
  std::vector<uint8_t> r, g, b, pixels;
};

// Scales each plane first and interleaves afterwards. Only the blue source's size and stride are
// passed on, so the three sources must have the same shape. If the interleaving is refused, pixels
// stays empty and the caller has to check its size before indexing.
Composite Compose(const Source& red, const Source& green, const Source& blue, float fr, float fg, float fb) {
  Composite c{Scaled(red.bytes, fr), Scaled(green.bytes, fg), Scaled(blue.bytes, fb), {}};
  auto px = InterleaveComposite(c.r, c.g, c.b, blue.width, blue.height, blue.rowStride);
  EXPECT_TRUE(px.ok()) << (px.ok() ? "" : px.refusal().reason);
  if (px.ok()) c.pixels = px.take();
  return c;
}

bool WriteComposite(const std::string& path, const std::vector<uint8_t>& pixels, int W, int H) {
  auto fields = CompositeHeaderFields(W, H);
  if (!fields.ok()) return false;
  std::vector<HeaderField> hf;
  // CompositeField offsets count from 0 while the writer's header positions count from 1, hence
  // the + 1: the width at offset 18 is passed as position 19.
  for (const CompositeField& f : fields.value()) hf.push_back({f.offset + 1, f.value});
  return WriteWorkingBitmap(path, vt::test::DataDir() + "/gr_24.bm_", hf, pixels.data(), pixels.size(),
                            nullptr, kCompositeHeaderSize);
}

}  // namespace

TEST(Composite, Stride24) {
  // The zeros member is the padding at the end of a row: 7 pixels take 21 bytes, so a stride of 24
  // leaves 3. The width 32767 is the largest that CompositeHeaderFields accepts in the test
  // further down.
  struct Case { int w, stride, zeros; };
  for (Case c : {Case{1, 4, 1}, Case{4, 12, 0}, Case{5, 16, 1}, Case{7, 24, 3}, Case{2, 8, 2},
                 Case{32767, 98304, 3}}) {
    EXPECT_EQ(Stride24(c.w), c.stride) << c.w;
    EXPECT_EQ(Stride24(c.w), RefStride24(c.w)) << c.w;
    EXPECT_EQ(Stride24(c.w) - 3 * c.w, c.zeros) << c.w;
  }
}

TEST(Composite, PlanesMatchTheReference) {
  std::mt19937 rng(51);
  for (int w : {1, 4, 5, 7})
    for (float factor : {0.05f, 1.0f, 1.5f, 2.0f, 0.35f, 1.95f}) {
      const Source s = RandomSource(rng, w, 5);
      // Whole buffers are compared, so the scaled padding bytes have to match as well as the
      // levels.
      EXPECT_EQ(Scaled(s.bytes, factor), RefPlane(s.bytes, factor)) << "w " << w << " factor " << factor;
    }
  // Every level once.
  std::vector<uint8_t> all(256);
  for (int v = 0; v < 256; ++v) all[v] = static_cast<uint8_t>(v);
  // Running through all 256 levels reaches both sides of the saturation point: with 1.5, level 170
  // gives exactly 255 while 171 gives 256.5 and is cut to 255.
  for (float factor : {0.05f, 0.3f, 1.0f, 1.05f, 1.5f, 2.0f}) EXPECT_EQ(Scaled(all, factor), RefPlane(all, factor));
  // The documented cases: 2 x 200 saturates; 1.5 x 3 = 4.5 goes to the even 4.
  EXPECT_EQ(Scaled({200}, 2.0f)[0], 255);
  EXPECT_EQ(Scaled({3}, 1.5f)[0], 4);
  EXPECT_EQ(Scaled({5}, 1.5f)[0], 8);  // 7.5 to the even 8
}

TEST(Composite, InterleavingMatchesTheReference) {
  std::mt19937 rng(53);
  for (int w : {1, 4, 5, 7, 13})
    for (int h : {1, 3, 6}) {
      const Source r = RandomSource(rng, w, h), g = RandomSource(rng, w, h), b = RandomSource(rng, w, h);
      // Three different factors would expose one applied to the wrong plane. The 0.5 gives a tie
      // for every odd level, and the 2.0 saturates from level 128 upwards.
      const Composite c = Compose(r, g, b, 1.0f, 0.5f, 2.0f);
      // This has to stop the test, because a refused composite has empty pixels and the padding
      // loop below indexes them.
      ASSERT_EQ(c.pixels.size(), static_cast<size_t>(Stride24(w)) * h);
      EXPECT_EQ(c.pixels, RefInterleave(RefPlane(r.bytes, 1.0f), RefPlane(g.bytes, 0.5f),
                                        RefPlane(b.bytes, 2.0f), w, h, r.rowStride))
          << w << "x" << h;
      // The one-pass form gives the same bytes.
      auto fused = ComposeColourRows(r.bytes, 1.0f, g.bytes, 0.5f, b.bytes, 2.0f, w, h, r.rowStride);
      ASSERT_TRUE(fused.ok());
      EXPECT_EQ(fused.value(), c.pixels) << w << "x" << h;
      // The random padding of the sources never reaches the composite's padding.
      for (int y = 0; y < h; ++y)
        for (int i = 3 * w; i < Stride24(w); ++i)
          EXPECT_EQ(c.pixels[static_cast<size_t>(y) * Stride24(w) + i], 0);
    }
}

TEST(Composite, HeaderFieldsInTheirOrder) {
  auto f = CompositeHeaderFields(5, 3);
  ASSERT_TRUE(f.ok());
  // A width of 5 gives a stride of 16, so three rows take 48 bytes and the file 102. Comparing the
  // vectors checks the order of the fields as well as their values.
  const std::vector<CompositeField> want = {{2, 16 * 3 + 54}, {10, 54}, {18, 5}, {22, 3},
                                            {28, 24},         {34, 48}, {46, 0}, {50, 0}};
  EXPECT_EQ(f.value(), want);
  for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 3}, std::pair{32768, 1}, std::pair{1, 32768}})
    EXPECT_FALSE(CompositeHeaderFields(w, h).ok()) << w << "x" << h;
  auto largest = CompositeHeaderFields(32767, 32767);
  ASSERT_TRUE(largest.ok());
  // The sum is 98304 x 32767 + 54 = 3221127222, which exceeds a signed 32-bit int but fits
  // uint32_t, so the product has to be formed unsigned.
  EXPECT_EQ(largest.value()[0].value, uint32_t{98304} * 32767 + 54);
}

TEST(Composite, RefusesWhatDoesNotFit) {
  const std::vector<uint8_t> p(20, 7), shortPlane(18, 7);
  std::vector<uint8_t> out(20, 1), shortOut(19, 1);
  // The output is one byte shorter than the 20-byte source, which is reason enough to refuse.
  EXPECT_TRUE(ScalePlane(p, 1.0f, shortOut).has_value());
  EXPECT_TRUE(ScalePlane(p, NAN, out).has_value());
  // After the NaN refusal the output still holds its initial ones: the factor is rejected before
  // anything is written.
  EXPECT_EQ(out, std::vector<uint8_t>(20, 1));
  // 5 x 3 planes of stride 8 need 2 x 8 + 5 = 21 bytes; 20 is short, in
  // any of the three planes.
  const std::vector<uint8_t> full(21, 9);
  // The last row needs no padding, so exactly 21 bytes are accepted although three full strides
  // would take 24.
  EXPECT_TRUE(InterleaveComposite(full, full, full, 5, 3, 8).ok());
  EXPECT_FALSE(InterleaveComposite(p, full, full, 5, 3, 8).ok());
  EXPECT_FALSE(InterleaveComposite(full, p, full, 5, 3, 8).ok());
  EXPECT_FALSE(InterleaveComposite(full, full, p, 5, 3, 8).ok());
  // With stride 4 the planes would need only 2 x 4 + 5 = 13 bytes, so the length cannot be the
  // cause of this refusal.
  EXPECT_FALSE(InterleaveComposite(full, full, full, 5, 3, 4).ok());  // stride below the width
  EXPECT_FALSE(InterleaveComposite(full, full, full, -1, 3, 8).ok());
  EXPECT_FALSE(ComposeColourRows(full, 1, p, 1, full, 1, 5, 3, 8).ok());
  EXPECT_FALSE(ComposeColourRows(full, 1, full, NAN, full, 1, 5, 3, 8).ok());
  // The same call with full planes and finite factors succeeds, which ties the two refusals above
  // to the short plane and the NaN.
  EXPECT_TRUE(ComposeColourRows(full, 1, full, 1, full, 1, 5, 3, 8).ok());
  // Two rows need only 8 + 5 bytes.
  EXPECT_TRUE(InterleaveComposite(shortPlane, shortPlane, shortPlane, 5, 2, 8).ok());
}

// The whole file, byte for byte against the layout, read by Pillow as RGB
// with the mapped grey levels of the three sources the right way up, and by
// our own reader as the mean of its three colours.
TEST(Composite, WholeFileReadBack) {
  vt::test::TempDir dir;
  const std::vector<uint8_t> templ = vt::test::ReadBytes(vt::test::DataDir() + "/gr_24.bm_");
  ASSERT_GE(templ.size(), 54u);
  std::mt19937 rng(57);
  struct Case { int w, h; float fr, fg, fb; };
  // The widths leave 1, 0, 1 and 3 padding bytes per row, and the factors include 0.05 and 2, the
  // ends of the range that CheckScaleFactors accepts.
  const Case cases[] = {{1, 3, 1, 1, 1}, {4, 2, 0.05f, 2, 1.5f}, {5, 4, 2, 1.5f, 0.05f}, {7, 5, 1.05f, 0.35f, 1.95f}};
  for (const Case& c : cases) {
    const Source r = RandomSource(rng, c.w, c.h), g = RandomSource(rng, c.w, c.h), b = RandomSource(rng, c.w, c.h);
    const Composite comp = Compose(r, g, b, c.fr, c.fg, c.fb);
    // The name carries only the width, so two cases of equal width would write to the same file.
    const std::string path = dir.File("temp" + std::to_string(c.w) + ".bmp");
    ASSERT_TRUE(WriteComposite(path, comp.pixels, c.w, c.h));
    const std::vector<uint8_t> file = vt::test::ReadBytes(path);
    const std::vector<uint8_t> ref = RefFile(templ, RefInterleave(RefPlane(r.bytes, c.fr), RefPlane(g.bytes, c.fg),
                                                                  RefPlane(b.bytes, c.fb), c.w, c.h, r.rowStride),
                                             c.w, c.h);
    EXPECT_EQ(file.size(), static_cast<size_t>(Stride24(c.w)) * c.h + 54);
    EXPECT_EQ(file, ref) << c.w << "x" << c.h;

    // Our reader: the grey level of each pixel is the mean of its colours.
    const BitmapFields f = ParseBitmapFields(file.data(), file.size());
    EXPECT_EQ(f.bitCount, 24);
    EXPECT_EQ(f.compression, 0u);
    EXPECT_EQ(f.pixelOffset, 54u);
    EXPECT_FALSE(PixelBlockProblem(f, static_cast<int64_t>(file.size())).has_value());
    const std::vector<uint8_t> grey =
        GreyBlockFromColourRows(file.data() + 54, file.size() - 54, c.w, c.h, 3, false);
    const int gs = (c.w + 3) / 4 * 4;
    // Guards the indexing below: a shorter block would be read past its end.
    ASSERT_GE(grey.size(), static_cast<size_t>(gs) * c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const size_t s = static_cast<size_t>(y) * r.rowStride + x;
        EXPECT_EQ(grey[static_cast<size_t>(y) * gs + x], GreyOfColour(comp.b[s], comp.g[s], comp.r[s]))
            << x << "," << y;
      }

    // An empty interpreter path leaves out only the Pillow part; the byte comparison and our own
    // reader have already run for this case.
    if (vt::test::DebianPython().empty()) continue;
    // Pillow: top row first, R, G, B per pixel.
    std::vector<uint8_t> rgbTopFirst;
    for (int y = c.h - 1; y >= 0; --y)
      for (int x = 0; x < c.w; ++x) {
        const size_t s = static_cast<size_t>(y) * r.rowStride + x;
        // The expected colours come from the sources through RefPlane, not from comp, so Pillow's
        // result is judged independently of the program's scaling and interleaving.
        rgbTopFirst.push_back(RefPlane(r.bytes, c.fr)[s]);
        rgbTopFirst.push_back(RefPlane(g.bytes, c.fg)[s]);
        rgbTopFirst.push_back(RefPlane(b.bytes, c.fb)[s]);
      }
    vt::test::WriteBytes(path + ".want", rgbTopFirst);
    std::string out;
    // The script collects its findings and exits with 0 even when some are bad, so both checks
    // below are needed: the return code catches a script that fails to run, and the search for OK
    // catches a picture that differs.
    const int rc = vt::test::RunPython(
        "from PIL import Image\n"
        "im = Image.open(r'''" + path + "''')\n"
        "im.load()\n"
        "bad = []\n"
        "if im.format != 'BMP': bad.append('format %r' % im.format)\n"
        "if im.mode != 'RGB': bad.append('mode ' + im.mode)\n"
        "if im.size != (" + std::to_string(c.w) + ", " + std::to_string(c.h) + "): bad.append('size %r' % (im.size,))\n"
        "if im.tobytes() != open(r'''" + path + ".want''', 'rb').read(): bad.append('pixels differ')\n"
        "print('OK' if not bad else '; '.join(bad))\n",
        &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("OK"), std::string::npos) << path << ": " << out;
  }
}

// The whole Combine from the three working bitmaps' files: the sources are
// read a band of rows at a time on several threads, so images of many
// bands (the last one short), the widest rows, a block that ends inside its
// last row and one with more bytes after its rows than a band holds must
// give the reference's rows and file; a source too short for the block is
// named.
TEST(Composite, WholeCombineFromTheSourceFiles) {
  vt::test::TempDir dir;
  const std::vector<uint8_t> templ = vt::test::ReadBytes(vt::test::DataDir() + "/gr_24.bm_");
  ASSERT_GE(templ.size(), 54u);
  std::mt19937 rng(61);
  struct Case {
    int w, h;
    int64_t extra;  // bytes of block after (or, below 0, cut from) the last row
  };
  const Case cases[] = {{1, 3, 0},      {5, 3, -3},   {5, 3, 7},     {1000, 600, 0}, {997, 1201, -3},
                        {999, 531, 600001}, {32767, 20, 0}, {32767, 3, 300001}, {4, 9000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " extra " + std::to_string(c.extra));
    const Source r = RandomSource(rng, c.w, c.h), g = RandomSource(rng, c.w, c.h), b = RandomSource(rng, c.w, c.h);
    const int64_t block = static_cast<int64_t>(c.h) * r.rowStride + c.extra;
    CompositeRequest q;
    const Source* src[3] = {&r, &g, &b};
    for (int k = 0; k < 3; ++k) {
      std::vector<uint8_t> file(static_cast<size_t>(kWorkingHeaderSize), 0x11);
      file.insert(file.end(), src[k]->bytes.begin(), src[k]->bytes.begin() + std::min<int64_t>(block, src[k]->bytes.size()));
      for (int64_t i = static_cast<int64_t>(src[k]->bytes.size()); i < block; ++i) file.push_back(static_cast<uint8_t>(rng()));
      q.sources[static_cast<size_t>(k)] = dir.File(std::to_string(k) + "temp.bmp");
      vt::test::WriteBytes(q.sources[static_cast<size_t>(k)], file);
    }
    q.factors = {1.05f, 0.35f, 1.95f};
    q.blockSize = block;
    q.width = c.w;
    q.height = c.h;
    q.rowStride = r.rowStride;
    q.templatePath = vt::test::DataDir() + "/gr_24.bm_";
    q.target = dir.File("temp.bmp");
    auto made = WriteCompositeFile(q);
    ASSERT_TRUE(made.ok()) << made.failure().text;
    const std::vector<uint8_t> want =
        RefInterleave(RefPlane(r.bytes, q.factors[0]), RefPlane(g.bytes, q.factors[1]), RefPlane(b.bytes, q.factors[2]),
                      c.w, c.h, r.rowStride);
    EXPECT_TRUE(made.value() == want);
    EXPECT_TRUE(vt::test::ReadBytes(q.target) == RefFile(templ, want, c.w, c.h));

    // One byte short of the block: refused, naming that source.
    std::vector<uint8_t> cut = vt::test::ReadBytes(q.sources[1]);
    cut.pop_back();
    vt::test::WriteBytes(q.sources[1], cut);
    auto refused = WriteCompositeFile(q);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().caption, "DATA SAVE ERROR");
    EXPECT_EQ(refused.failure().text, "The color composite was not written to " + q.target + ": the image " +
                                          q.sources[1] + " could not be read whole.");
  }
}

TEST(Composite, EqualFactorsOnOneImageGiveGrey) {
  std::mt19937 rng(59);
  const Source s = RandomSource(rng, 6, 4);
  const Composite c = Compose(s, s, s, 1.3f, 1.3f, 1.3f);
  const int64_t stride = Stride24(6);
  for (int y = 0; y < 4; ++y)
    for (int k = 0; k < 6; ++k) {
      // Six pixels take 18 bytes, padded to a stride of 20, while the source stride is 8. For k =
      // 2, y = 1 the composite is read at 26 and the source at 10.
      const size_t at = static_cast<size_t>(y * stride + 3 * k);
      EXPECT_EQ(c.pixels[at], c.pixels[at + 1]) << k << "," << y;
      EXPECT_EQ(c.pixels[at + 1], c.pixels[at + 2]) << k << "," << y;
      EXPECT_EQ(c.pixels[at], ClipToByte(1.3f * s.bytes[static_cast<size_t>(y) * s.rowStride + k]));
    }
}

TEST(ScaleFactorCheck, TableOfEntries) {
  using O = ScaleFactorCheck::Outcome;
  struct Case {
    const char *r, *g, *b;
    O outcome;
    ColourBox box;
    const char* message;
    const char* text;
    // A value of -1 means that no upDown value is expected. The others count in twentieths of the
    // factor: 1 goes with 0.05 and 40 with 2.
    int upDown;
  };
  const char* kMin = "The minimum scale factor is 0.05 !";
  const char* kMax = "The maximum scale factor is 2 !";
  const char* kNum = "Non-Numeric Input!";
  // Rows with several bad entries pin down which box is reported. Non-numeric text is reported in
  // the order red, green, blue, but range errors in the order red, blue, green. The text 1e39 fits
  // a double but not single precision, and counts as not numeric.
  const Case cases[] = {
      {"1.0", "1.0", "1.0", O::Accepted, ColourBox::None, "", "", -1},
      {"0.05", "2", "1.5", O::Accepted, ColourBox::None, "", "", -1},
      {"0", "1", "1", O::TooSmall, ColourBox::Red, kMin, "0.05", 1},
      {"-1", "1", "1", O::TooSmall, ColourBox::Red, kMin, "0.05", 1},  // no absolute value here
      {"2.5", "1", "1", O::TooLarge, ColourBox::Red, kMax, "2", 40},
      {"1", "0.01", "3", O::TooLarge, ColourBox::Blue, kMax, "2", 40},  // blue before green
      {"1", "3", "0.01", O::TooSmall, ColourBox::Blue, kMin, "0.05", 1},
      {"1", "3", "1", O::TooLarge, ColourBox::Green, kMax, "2", 40},
      {"1", "0.049", "1", O::TooSmall, ColourBox::Green, kMin, "0.05", 1},
      {"x", "y", "z", O::NotNumeric, ColourBox::Red, kNum, "", -1},
      {"1", "y", "z", O::NotNumeric, ColourBox::Green, kNum, "", -1},  // green before blue
      {"1", "1", "z", O::NotNumeric, ColourBox::Blue, kNum, "", -1},
      {"1", "1e39", "1", O::NotNumeric, ColourBox::Green, kNum, "", -1},
  };
  for (const Case& c : cases) {
    const ScaleFactorCheck r = CheckScaleFactors(c.r, c.g, c.b);
    const std::string at = std::string(c.r) + " " + c.g + " " + c.b;
    EXPECT_EQ(r.outcome, c.outcome) << at;
    EXPECT_EQ(r.box, c.box) << at;
    EXPECT_EQ(r.message, c.message) << at;
    EXPECT_EQ(r.caption, c.outcome == O::Accepted ? "" : c.outcome == O::NotNumeric ? "INPUT ERROR" : "SCALE FACTOR ERROR") << at;
    EXPECT_EQ(r.text, c.text) << at;
    EXPECT_EQ(r.upDown.has_value(), c.upDown >= 0) << at;
    // Both sides have to hold a value before the dereference; a mismatch in presence has already
    // been reported by the line above.
    if (r.upDown && c.upDown >= 0) {
      EXPECT_EQ(*r.upDown, c.upDown) << at;
    }
    // The guard also protects the expected side, since std::stod throws on entries such as x.
    // Accepted entries are converted through double to single before they are compared.
    if (r.run()) {
      EXPECT_EQ(r.red, static_cast<float>(std::stod(c.r))) << at;
      EXPECT_EQ(r.green, static_cast<float>(std::stod(c.g))) << at;
      EXPECT_EQ(r.blue, static_cast<float>(std::stod(c.b))) << at;
    }
  }
}
