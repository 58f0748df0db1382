#include "formats/fits_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "formats/file_io.h"
#include "formats/bitmap_input.h"
#include "formats/working_bitmap.h"
#include "pixels/grey_map.h"
#include "pixels/parallel.h"
#include "pixels/range_scan.h"

namespace vt {

namespace {

// Runs fn(begin, end) over [0, count) in contiguous chunks on the program's
// pool when the work is large enough to pay for it. Each element is touched
// by exactly one call, so results never depend on the number of threads.
template <class Fn>
void ForChunks(size_t count, Fn&& fn, size_t minPerThread = size_t{1} << 18) {
  ParallelFor(static_cast<int64_t>(count), static_cast<int64_t>(minPerThread),
              [&fn](int64_t b, int64_t e) { fn(static_cast<size_t>(b), static_cast<size_t>(e)); });
}

// How Normalize16 maps each value; the constants are worked out once.
struct Rescale {
  enum Kind { Copy, Multiply, Shift, ShiftMultiply, ShiftMultiplyDouble } kind = Copy;
  Single min = 0;  // the shift
  Single k = 1;    // the factor
  double kd = 1;   // the factor for the double-precision form
};

// The rescaling by pixel type code, in single precision. Integer data 0..32767 stay as they are; integer data above
// 32767 are scaled by 32767 / DataMax; integer data with negative values are
// shifted to 0 and compressed only when their range exceeds 32767; floating
// data always span 0..32767 (factor 1 for a flat image).
//
// Where the single-precision range overflows (data near the float limits)
// or is so small that its factor is infinite (subnormal ranges), the single
// form would give NaN for some values ((v - min) x k = 0 x inf or inf x 0);
// such data are worked in double precision and rounded back to single.
Rescale PlanRescale(Integer type, Single& mn, Single& mx) {
  Rescale r;
  auto shiftMultiply = [&](Single range) {
    Single k = 32767.0f / range;
    r.min = mn;
    if (std::isfinite(range) && std::isfinite(k)) {
      r.kind = Rescale::ShiftMultiply;
      r.k = k;
      mx = range * k;
    } else {
      r.kind = Rescale::ShiftMultiplyDouble;
      r.kd = 32767.0 / (static_cast<double>(mx) - static_cast<double>(mn));
      mx = static_cast<Single>((static_cast<double>(mx) - static_cast<double>(mn)) * r.kd);
    }
    mn = 0;
  };
  if (type == 2 || type == 4) {
    if (mn >= 0) {
      if (mx > 32767.0f) {
        r.kind = Rescale::Multiply;
        r.k = 32767.0f / mx;
        mx = mx * r.k;
        mn = mn * r.k;
      }
    } else {
      Single range = mx - mn;
      if (range > 32767.0f) {
        shiftMultiply(range);
      } else {
        r.kind = Rescale::Shift;
        r.min = mn;
        mx = range;
        mn = 0;
      }
    }
  } else if (type == -4) {
    if (mx > mn) {
      shiftMultiply(mx - mn);
    } else {
      // A flat (or empty) image: factor 1, every value becomes 0.
      r.kind = Rescale::ShiftMultiply;
      r.min = mn;
      r.k = 1.0f;
      mx = (mx - mn) * 1.0f;
      mn = 0;
    }
  }
  return r;
}

// The loops below run over fixed blocks of kLanes values so that the
// compiler turns them into vector code without a scalar epilogue; the
// remainder of a chunk is done one by one with the same expression.
constexpr size_t kLanes = 64;

template <class Op>
inline void MapValues(const Single* __restrict in, Single* __restrict out, size_t b, size_t e, Op op) {
  size_t i = b;
  for (; i + kLanes <= e; i += kLanes)
    for (size_t j = 0; j < kLanes; ++j) out[i + j] = op(in[i + j]);
  for (; i < e; ++i) out[i] = op(in[i]);
}

template <class Op>
inline void MapValuesInPlace(Single* v, size_t b, size_t e, Op op) {
  size_t i = b;
  for (; i + kLanes <= e; i += kLanes)
    for (size_t j = 0; j < kLanes; ++j) v[i + j] = op(v[i + j]);
  for (; i < e; ++i) v[i] = op(v[i]);
}

template <class Op>
void MapAll(const Single* in, Single* out, size_t n, Op op) {
  ForChunks(n, [&](size_t b, size_t e) {
    if (in == out)
      MapValuesInPlace(out, b, e, op);
    else
      MapValues(in, out, b, e, op);
  });
}

void ApplyRescale(const Rescale& r, const Single* in, Single* out, size_t n) {
  switch (r.kind) {
    case Rescale::Copy:
      if (in != out)
        ForChunks(n, [&](size_t b, size_t e) { std::memcpy(out + b, in + b, (e - b) * sizeof(Single)); });
      break;
    case Rescale::Multiply: {
      const Single k = r.k;
      MapAll(in, out, n, [k](Single v) { return v * k; });
      break;
    }
    case Rescale::Shift: {
      const Single m = r.min;
      MapAll(in, out, n, [m](Single v) { return v - m; });
      break;
    }
    case Rescale::ShiftMultiply: {
      const Single m = r.min, k = r.k;
      MapAll(in, out, n, [m, k](Single v) {
        Single d = v - m;
        return d * k;
      });
      break;
    }
    case Rescale::ShiftMultiplyDouble: {
      const double m = r.min, k = r.kd;
      MapAll(in, out, n, [m, k](Single v) { return static_cast<Single>((static_cast<double>(v) - m) * k); });
      break;
    }
  }
}

// One value of the 16-bit layout, high byte first: the same bytes as
// PackSixteenBitValue for every input, NaN and infinities included (the
// tests compare the two), in a branch-free form the compiler runs across
// many values at once. The tests on the value are made on its bits (for
// non-negative floats the bit patterns order as the values do), and the
// selections are masks, so that no floating-point operation sits behind a
// condition.
inline void PackPair(Single v, uint8_t* __restrict out) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  // 0.5 < v < 2^31: rounded below; 2^31 <= v <= +inf: FF 00; everything else
  // (v <= 0.5, negatives, NaN): 00 00.
  const uint32_t inRange = 0u - static_cast<uint32_t>((u > 0x3F000000u) & (u < 0x4F000000u));
  const uint32_t big = 0u - static_cast<uint32_t>((u >= 0x4F000000u) & (u <= 0x7F800000u));
  const uint32_t tb = u & inRange;
  Single t;
  std::memcpy(&t, &tb, 4);
  // Round half to even below 2^23 by the float's own rounding (the sum's
  // unit is 1 there); from 2^23 up every float is already whole.
  const Single magic = 8388608.0f;
  const Single r = (t + magic) - magic;
  uint32_t rb;
  std::memcpy(&rb, &r, 4);
  const uint32_t below = 0u - static_cast<uint32_t>(tb < 0x4B000000u);
  const uint32_t sb = (rb & below) | (tb & ~below);
  Single s;
  std::memcpy(&s, &sb, 4);
  const uint32_t n = static_cast<uint32_t>(static_cast<int32_t>(s));
  const uint32_t hi = std::min<uint32_t>(n >> 8, 255u) | (big & 255u);
  const uint32_t lo = n & 255u & ~big;
  out[0] = static_cast<uint8_t>(hi);
  out[1] = static_cast<uint8_t>(lo);
}

void PackRange(const Single* __restrict in, uint8_t* __restrict out, size_t b, size_t e) {
  size_t i = b;
  for (; i + kLanes <= e; i += kLanes)
    for (size_t j = 0; j < kLanes; ++j) PackPair(in[i + j], out + 2 * (i + j));
  for (; i < e; ++i) PackPair(in[i], out + 2 * i);
}


void WriteCardBytes(std::string& header, std::string_view card) {
  // The cards come as printable ASCII from the builder; this is the last
  // guard that every card is 80 bytes of it, whatever a caller put there.
  size_t n = std::min<size_t>(card.size(), kFitsCardLength);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(card[i]);
    header += (c < 0x20 || c == 0x7F) ? ' ' : (c > 0x7F ? '?' : static_cast<char>(c));
  }
  header.append(kFitsCardLength - n, ' ');
}

std::string Padded(std::string s, size_t length) {
  if (s.size() < length) s.append(length - s.size(), ' ');
  if (s.size() > length) s.resize(length);
  return s;
}

// Keyword in columns 1-8, "=" in column 9, value right-aligned to column 30,
// 50 blanks.
std::string FixedCard(std::string_view keyword, std::string_view value) {
  std::string card(keyword);
  card.resize(8, ' ');
  card += '=';
  if (value.size() < 21) card.append(21 - value.size(), ' ');
  card += value;
  return Padded(std::move(card), kFitsCardLength);
}

// The first count characters of CardText(text) (one byte each).
std::string FirstCharacters(std::string_view text, size_t count) {
  std::string s = CardText(text);
  if (s.size() > count) s.resize(count);
  return s;
}

// The header of an 8-bit working bitmap: "BM", pixels at 1078, a 40-byte
// info header, 8 bits per pixel, no compression.
bool IsWorkingHeader(const std::vector<uint8_t>& h) {
  const BitmapFields f = ParseBitmapFields(h.data(), h.size());
  return h.size() >= static_cast<size_t>(kWorkingHeaderSize) && f.signature0 == 'B' && f.signature1 == 'M' &&
         f.pixelOffset == kWorkingHeaderSize && f.infoSize == 40 && f.bitCount == 8 && f.compression == 0;
}

int64_t WholeDimension(Single v) {
  if (!(v > 0)) return 0;
  if (v > 2147483647.0f) return 2147483647;
  return static_cast<int64_t>(v);
}

}  // namespace

// --- header text -------------------------------------------------------------

std::string CardText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    // A multi-byte UTF-8 character: its length from the lead byte, then
    // continuation bytes; overlong forms, surrogates and values above
    // U+10FFFF are not characters.
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    }
    bool valid = len > 0 && i + len <= n;
    for (size_t k = 1; valid && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (valid) {
      if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
          (cp >= 0xD800 && cp <= 0xDFFF))
        valid = false;
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    out += (cp >= 0x80 && cp <= 0x9F) ? ' ' : '?';  // C1 controls are blanks
    i += len;
  }
  return out;
}

std::string MakeFitsComment(std::string_view typed) {
  std::string t = CardText(typed);
  if (t.empty()) return Padded("'...'", kFitsCommentLength);
  if (t.size() > static_cast<size_t>(kFitsCommentTextLength)) t.resize(kFitsCommentTextLength);
  return Padded("'" + t + "'", kFitsCommentLength);
}

std::vector<std::string> MakeFitsHeaderCards(int pixelType, int64_t width, int64_t height,
                                             std::string_view originalFiles,
                                             std::string_view slotName, std::string_view comment,
                                             bool* ok) {
  std::vector<std::string> cards(kFitsCardsWritten, std::string(kFitsCardLength, ' '));
  bool known = pixelType == 1 || pixelType == 2;
  cards[0] = FixedCard("SIMPLE", "T");
  if (known) cards[1] = FixedCard("BITPIX", pixelType == 1 ? "8" : "16");
  cards[2] = FixedCard("NAXIS", "2");
  cards[3] = FixedCard("NAXIS1", DecimalText(width));
  cards[4] = FixedCard("NAXIS2", DecimalText(height));
  cards[5] = FixedCard("BSCALE", "1.0");
  cards[6] = FixedCard("BZERO", "0.0");
  if (!originalFiles.empty())
    cards[7] = "COMMENT = 'Original Files: " + FirstCharacters(originalFiles, kFitsSourceNameLength) + "'";
  else
    cards[7] = "COMMENT = 'Original File = " + FirstCharacters(slotName, kFitsSourceNameLength) + "'";
  cards[7] = Padded(std::move(cards[7]), kFitsCardLength);
  cards[8] = Padded("COMMENT = " + CardText(comment), kFitsCardLength);
  cards[9] = Padded("END", kFitsCardLength);
  if (ok) *ok = known;
  return cards;
}

// --- data blocks -------------------------------------------------------------

int64_t FitsPaddedLength(int64_t bytes) {
  if (bytes < kFitsBlockLength) return kFitsBlockLength;
  return (bytes + kFitsBlockLength - 1) / kFitsBlockLength * kFitsBlockLength;
}

bool MakeFitsData8(const uint8_t* pixels, size_t pixelCount, int64_t width, int64_t height,
                   int64_t stride, std::vector<uint8_t>& out) {
  // The previous block goes first: its memory may be what the new one needs.
  std::vector<uint8_t>().swap(out);
  if (width < 0 || height < 0 || width > kFitsSideLimit8 || height > kFitsSideLimit8) return false;
  out.assign(static_cast<size_t>(FitsPaddedLength(width * height)), 0);
  // An empty image, or rows that lie nowhere: the zero block.
  if (width == 0 || stride < 0) return true;
  for (int64_t i = 0; i < height; ++i) {
    int64_t from = stride * i;
    if (from >= static_cast<int64_t>(pixelCount)) break;
    int64_t n = std::min<int64_t>(width, static_cast<int64_t>(pixelCount) - from);
    std::memcpy(out.data() + width * (height - 1 - i), pixels + from, static_cast<size_t>(n));
  }
  return true;
}

void PackSixteenBitValues(const Single* values, size_t count, uint8_t* out) {
  ForChunks(count, [&](size_t b, size_t e) { PackRange(values, out, b, e); });
}

void ZeroBytes(uint8_t* p, size_t n) {
  ForChunks(n, [p](size_t b, size_t e) { std::memset(p + b, 0, e - b); }, size_t{1} << 20);
}

// --- 16-bit normalisation and the picture after a 16-bit write ------------------

void NormalizeSixteenBit(Integer pixelType, const Single* in, Single* out, size_t n, Single& mn,
                         Single& mx) {
  Rescale plan = PlanRescale(pixelType, mn, mx);
  ApplyRescale(plan, in, out, n);
}

std::optional<SixteenBitPicture> MapSixteenBitPicture(const SingleArray2D& data) {
  const int64_t w = std::max<Long>(data.width, 0), h = std::max<Long>(data.height, 0);
  if (static_cast<int64_t>(data.values.size()) != w * h) return std::nullopt;
  SixteenBitPicture pic;
  pic.width = w;
  pic.height = h;
  pic.stride = RowStrideOf(w);
  try {
    pic.block.assign(static_cast<size_t>(h * pic.stride), 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  Single mn, mx;
  ScanRange(data.values.data(), data.values.size(), mn, mx);
  GreyStretch stretch;  // gain 1 when not stretched
  if (mn + 1.0f < mx) stretch = StretchOf(mn, mx);
  const Single scale = stretch.scale;
  const bool halved = stretch.halved;
  for (int64_t y = 0; y < h; ++y) {
    const Single* row = data.Row(static_cast<Long>(y));
    uint8_t* dst = pic.block.data() + (h - 1 - y) * pic.stride;
    for (int64_t x = 0; x < w; ++x) {
      Single g = StretchedValue(row[x], mn, scale, halved);
      uint8_t b;
      if (!(g > 0.0f)) b = 0;  // also NaN
      else if (g > 255.0f) b = 255;
      else b = static_cast<uint8_t>(RoundHalfEven(g));
      dst[x] = b;
      pic.counts[b] += 1;
    }
  }
  pic.min = mn;
  pic.max = mx;
  pic.scale = scale;
  return pic;
}

bool RewriteWorkingPixels(const std::string& target, const std::string& greyTemplate,
                          const SixteenBitPicture& pic) {
  // Only the pixel block is rebuilt: the file's own header (with a palette
  // it may carry) is kept, its size fields set for this size (for a
  // consistent file these are the bytes it already has). A file without a
  // sound 8-bit header takes the grey template's. The file is written under
  // a temporary name and renamed onto the target, so a failed write leaves
  // the old picture in place.
  const std::string part = target + ".part";
  std::vector<uint8_t> header;
  const bool ownHeader = LoadTemplate(target, header) == TemplateStatus::Ok && IsWorkingHeader(header);
  bool written = false;
  try {
    written = WriteWorkingBitmap(part, ownHeader ? target : greyTemplate,
                                 StandardFields(static_cast<uint32_t>(pic.width), static_cast<uint32_t>(pic.height),
                                                static_cast<uint32_t>(pic.block.size())),
                                 pic.block.data(), pic.block.size()) &&
              ReplaceFile(part, target);
  } catch (const std::bad_alloc&) {
    written = false;
  }
  if (!written) DeleteFile(part);
  return written;
}

int64_t WholeSide(Single v) { return WholeDimension(v); }

// --- writing -------------------------------------------------------------------

std::string WriteFitsFileData(const std::string& path, const std::vector<std::string>& cards,
                              const std::vector<uint8_t>& data) {
  if (path.empty()) return "Could not write the FITS file: no file name was given.";
  std::string header;
  size_t cardCount = std::max<size_t>(cards.size(), 1);
  cardCount = (cardCount + kFitsCardsWritten - 1) / kFitsCardsWritten * kFitsCardsWritten;
  header.reserve(cardCount * kFitsCardLength);
  for (size_t i = 0; i < cardCount; ++i)
    WriteCardBytes(header, i < cards.size() ? std::string_view(cards[i]) : std::string_view());
  const size_t tail = static_cast<size_t>(
      (kFitsBlockLength - static_cast<int64_t>(data.size() % kFitsBlockLength)) % kFitsBlockLength);
  std::vector<uint8_t> zeros(tail, 0);
  return WriteFileReplacing(path, {{reinterpret_cast<const uint8_t*>(header.data()), header.size()},
                                   {data.data(), data.size()},
                                   {zeros.data(), zeros.size()}});
}

}  // namespace vt
