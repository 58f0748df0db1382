// Helpers of the save tests: slots set up directly in the shared state,
// effect and enlargement files as the Tools menu leaves them, and the
// cross-checks of written files by fitsverify, astropy and Pillow.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "formats/fits_input.h"
#include "formats/working_bitmap.h"
#include "pixels/pixel_block.h"
#include "support/test_support.h"

namespace vt::test {

inline std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// fitsverify must find no error and no warning in the file.
inline void ExpectFitsverifyClean(const std::string& path) {
  std::string out;
  RunCommand("fitsverify " + Quoted(path), &out);
  const std::string key = "Verification found ";
  size_t at = out.find(key);
  int warnings = -1, errors = -1;
  ASSERT_NE(at, std::string::npos) << "fitsverify did not run:\n" << out;
  ASSERT_EQ(std::sscanf(out.c_str() + at + key.size(), "%d warning(s) and %d error(s)", &warnings,
                        &errors),
            2)
      << out;
  EXPECT_EQ(errors, 0) << path << "\n" << out;
  EXPECT_EQ(warnings, 0) << path << "\n" << out;
}

// Runs a Python check that prints "OK" when every assertion held.
inline void ExpectPythonOk(const std::string& script) {
  std::string out;
  int rc = RunPython(script, &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("OK"), std::string::npos) << out;
}

// A whole-number image in FITS row order (row 0 at the top).
struct IntImage {
  int w = 0, h = 0;
  std::vector<int32_t> v;
  int32_t& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
  int32_t at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
};

inline void WriteInts(const std::string& path, const IntImage& img) {
  std::vector<uint8_t> bytes(img.v.size() * 4);
  std::memcpy(bytes.data(), img.v.data(), bytes.size());
  WriteBytes(path, bytes);
}

// A batch of FITS files and the values astropy must read from each; all are
// checked by one Python run (astropy takes a while to import).
class FitsExpectations {
 public:
  explicit FitsExpectations(const TempDir& dir) : dir_(dir) {}
  void Add(const std::string& fitsPath, int bitpix, const IntImage& expect, const std::string& label) {
    const std::string raw = dir_.File("expect" + std::to_string(items_.size()) + ".raw");
    WriteInts(raw, expect);
    items_.push_back({fitsPath, raw, bitpix, expect.w, expect.h, label});
  }
  void Check() const {
    if (items_.empty()) return;
    for (const Item& it : items_) {
      SCOPED_TRACE(it.label);
      ExpectFitsverifyClean(it.fits);
    }
    std::string script =
        "import numpy as np\nfrom astropy.io import fits\nbad = []\nitems = [\n";
    for (const Item& it : items_)
      script += "  (" + Quoted(it.fits) + ", " + Quoted(it.raw) + ", " + std::to_string(it.bitpix) + ", " +
                std::to_string(it.w) + ", " + std::to_string(it.h) + ", " + Quoted(it.label) + "),\n";
    script +=
        "]\n"
        "for path, raw, bitpix, w, h, label in items:\n"
        "    e = np.fromfile(raw, dtype='<i4').reshape(h, w)\n"
        "    with fits.open(path) as f:\n"
        "        hd = f[0].header; d = f[0].data\n"
        "        if len(f) != 1: bad.append((label, 'extra HDUs'))\n"
        "        if hd['BITPIX'] != bitpix or hd['NAXIS'] != 2 or hd['NAXIS1'] != w or hd['NAXIS2'] != h:\n"
        "            bad.append((label, 'header', hd['BITPIX'], hd['NAXIS1'], hd['NAXIS2']))\n"
        "        elif hd['BSCALE'] != 1.0 or hd['BZERO'] != 0.0:\n"
        "            bad.append((label, 'scale'))\n"
        "        elif d.shape != (h, w) or not (d.astype(np.int64) == e).all():\n"
        "            bad.append((label, 'data', np.argwhere(d.astype(np.int64) != e)[:3].tolist()))\n"
        "print(bad if bad else 'OK')\n";
    ExpectPythonOk(script);
  }

 private:
  struct Item {
    std::string fits, raw;
    int bitpix, w, h;
    std::string label;
  };
  const TempDir& dir_;
  std::vector<Item> items_;
};

// Our own reader must read the file back with the expected values.
inline void ExpectOwnReaderReads(const std::string& path, int bitpix, const IntImage& expect) {
  ModVT::OpenFailed = false;
  ShowIfFailed(ReadFitsHeader(path));
  ASSERT_TRUE(ModVT::FitsHeaderValid) << path;
  ShowIfFailed(ReadFitsData(path));
  ASSERT_FALSE(ModVT::OpenFailed) << path;
  EXPECT_EQ(ModVT::PixelType, bitpix / 8);
  ASSERT_EQ(ModVT::ImageData.width, expect.w);
  ASSERT_EQ(ModVT::ImageData.height, expect.h);
  for (int y = 0; y < expect.h; ++y)
    for (int x = 0; x < expect.w; ++x)
      ASSERT_EQ(ModVT::ImageData(x, y), static_cast<Single>(expect.at(x, y))) << x << "," << y;
}

// --- slots set up directly -----------------------------------------------------

inline PixelBlock MakeBlock(int w, int h, const std::function<uint8_t(int, int)>& f) {
  PixelBlock b;
  b.width = w;
  b.height = h;
  b.stride = RowStrideOf(w);
  b.bytes.assign(static_cast<size_t>(b.stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.at(x, y) = f(x, y);
  return b;
}

inline void WriteBlockFile(const std::string& path, const PixelBlock& b,
                           const std::string& templ = "gr_8.bm_") {
  ASSERT_TRUE(WriteWorkingBitmap(path, DataFilePath(templ),
                                 StandardFields(b.width, b.height, static_cast<uint32_t>(b.bytes.size())),
                                 b.bytes.data(), b.bytes.size()));
}

// The pixel block of a working bitmap on disk.
inline PixelBlock ReadBlockFile(const std::string& path) {
  std::vector<uint8_t> f = ReadBytes(path);
  PixelBlock b;
  if (f.size() < 1078) return b;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(f[at]) | static_cast<uint32_t>(f[at + 1]) << 8 |
           static_cast<uint32_t>(f[at + 2]) << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
  };
  b.width = static_cast<int32_t>(u32(18));
  b.height = static_cast<int32_t>(u32(22));
  b.stride = RowStrideOf(b.width);
  b.bytes.assign(f.begin() + 1078, f.end());
  return b;
}

// The picture of a block in FITS row order (top row first).
inline IntImage PictureOf(const PixelBlock& b) {
  IntImage img{b.width, b.height, std::vector<int32_t>(static_cast<size_t>(b.width) * b.height)};
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) img.at(x, y) = b.at(x, b.height - 1 - y);
  return img;
}

// Slot n as a bitmap slot with the given picture.
inline void PutBitmapSlot(int n, const PixelBlock& b, const std::string& name) {
  WriteBlockFile(SlotFilePath(n), b);
  ModVT::SlotNames[n] = name;
  ModVT::SlotPixelType[n] = 1;
  if (ModVT::OpenImageCount <= n) ModVT::OpenImageCount = static_cast<Integer>(n + 1);
  ModVT::CurrentSlot = static_cast<Integer>(n);
}

// Slot n as a FITS slot of the given type: its picture is the display
// mapping of the data, as opening the file makes it.
inline void PutFitsSlot(int n, const SingleArray2D& data, Integer type, const std::string& name) {
  namespace M = ModVT;
  M::ImageData = data;
  M::PixelType = type;
  M::ImageWidth = static_cast<Single>(data.width);
  M::ImageHeight = static_cast<Single>(data.height);
  M::OpenImageCount = static_cast<Integer>(n);
  M::OpenFailed = false;
  ShowIfFailed(MakeDisplayBitmap());
  ASSERT_FALSE(M::OpenFailed);
  M::FitsHeaderCards = {"SIMPLE  =                    T", "END"};
  M::FitsFileSizeText = "5760";
  StoreSlot(n);
  M::SlotNames[n] = name;
  M::OpenImageCount = static_cast<Integer>(n + 1);
  M::CurrentSlot = static_cast<Integer>(n);
}

inline SingleArray2D MakeData(int w, int h, const std::function<Single(int, int)>& f) {
  SingleArray2D d;
  d.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d(x, y) = f(x, y);
  return d;
}

// Normalize16 written straight from its rules, in single precision.
inline SingleArray2D ReferenceNormalize(const SingleArray2D& in, int type) {
  Single mn = 3.4028E+38f, mx = -3.4028E+38f;
  for (Single v : in.values) {
    if (v > mx) mx = v;
    if (v < mn) mn = v;
  }
  SingleArray2D out = in;
  for (Single& v : out.values) {
    if (type == 2 || type == 4) {
      if (mn >= 0) {
        if (mx > 32767.0f) v = v * (32767.0f / mx);
      } else {
        Single r = mx - mn;
        if (r > 32767.0f) {
          Single d = v - mn;
          v = d * (32767.0f / r);
        } else {
          v = v - mn;
        }
      }
    } else if (type == -4) {
      Single k = mx > mn ? 32767.0f / (mx - mn) : 1.0f;
      Single d = v - mn;
      v = d * k;
    }
  }
  return out;
}

// The whole numbers a 16-bit block holds for these values (0..32767 here).
inline IntImage Packed(const SingleArray2D& d) {
  IntImage img{d.width, d.height, std::vector<int32_t>(d.values.size())};
  for (size_t i = 0; i < d.values.size(); ++i) {
    double n = std::nearbyint(static_cast<double>(d.values[i]));
    img.v[i] = n < 0 ? 0 : static_cast<int32_t>(n);
  }
  return img;
}

}  // namespace vt::test

namespace vt::test {

// The 16-bit deconvolution written straight from its rules: Gaussian
// point-spread function of half width at half maximum `radius`, blur with
// edge replication (row pass, then column pass, sums in kernel order in
// single precision, divided by the square of the kernel's sum, not
// limited), Standard (-1) or Deep-Sky (0) update against the original,
// new values limited to 0..32767 and not rounded, at most 100 passes, ended
// when the relative error falls by less than 0.0015 from one pass to the
// next. Also gives the error text shown after each pass that did not end
// the run (E x 100 / E1).
struct DeconvReference {
  SingleArray2D data;
  int passes = 0;
  std::vector<Single> shownErrors;
};

inline DeconvReference ReferenceDeconv16(const SingleArray2D& in, Single radius, int mode) {
  DeconvReference out;
  out.data = in;
  SingleArray2D& d = out.data;
  const int W = d.width, H = d.height;
  const Single sigma = static_cast<Single>(radius * 0.8493218);
  const int R = static_cast<int>(std::floor(3.0 * sigma)) + 1;
  const Single K = static_cast<Single>(1.0 / (sigma * 2.506628));
  const Single P = static_cast<Single>(1.0 / (2.0 * sigma * sigma));
  std::vector<Single> g(2 * R + 1);
  Single T = 0;
  for (int i = -R; i <= R; ++i) {
    g[i + R] = static_cast<Single>(K * std::exp(-static_cast<double>(P) * i * i));
    T = T + g[i + R];
  }
  const Single e = T * T;
  const SingleArray2D O = d;
  auto clampIndex = [](int v, int n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); };
  Single E1 = 0, lastErr = 0;
  for (int j = 1; j <= 100; ++j) {
    // Row pass on every row (the extended rows are copies of the first and
    // last), then the column pass.
    SingleArray2D h;
    h.Resize(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Single s = 0;
        for (int i = -R; i <= R; ++i) {
          Single p = d(clampIndex(x + i, W), y) * g[i + R];
          s = s + p;
        }
        h(x, y) = s;
      }
    SingleArray2D b;
    b.Resize(W, H);
    Single bmax = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Single s = 0;
        for (int i = -R; i <= R; ++i) {
          Single p = h(x, clampIndex(y + i, H)) * g[i + R];
          s = s + p;
        }
        s = s / e;
        b(x, y) = s;
        if (s > bmax) bmax = s;
      }
    Single E = 0;
    for (size_t l = 0; l < d.values.size(); ++l) {
      Single r = O.values[l] - b.values[l];
      Single v;
      if (mode == -1) {
        Single rr = r * r;
        E = E + rr;
        double w = bmax > 0 ? std::sin(static_cast<double>(b.values[l]) * 1.57 / bmax) : 0.0;
        v = static_cast<Single>(r * w + d.values[l]);
      } else {
        if (r < 0) r = 0;
        Single rr = r * r;
        E = E + rr;
        v = d.values[l] + r;
      }
      if (v < 0) v = 0;
      if (v > 32767.0f) v = 32767.0f;
      d.values[l] = v;
    }
    if (j == 1) E1 = E == 0 ? 1.0f : E;
    const Single q = E / E1;
    const Single err = q * 100.0f;
    out.passes = j;
    if (j >= 2) {
      const Single drop = lastErr - err;
      if (drop < 0.0015f) break;
    }
    lastErr = err;
    const Single e100 = E * 100.0f;
    out.shownErrors.push_back(e100 / E1);
  }
  return out;
}

}  // namespace vt::test
