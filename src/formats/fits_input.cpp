#include "formats/fits_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/working_bitmap.h"
#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"
#include "pixels/grey_map.h"
#include "pixels/range_scan.h"

namespace vt {

namespace {

constexpr int kCardLength = 80;
constexpr int kMaxCards = 1000;  // END must be among the first 1000 cards
constexpr int kValueColumns = 30;
constexpr int64_t kBlock = 2880;
constexpr int kMaxSide = 32767;

const char kCapOpen[] = "FILE OPEN ERROR";
const char kUnreadableFile[] = "The file could not be opened or read. Display cancelled.";
const char kUnreadableData[] = "The image data could not be read. Display cancelled.";
const char kNoMemory[] = "There is not enough memory to open this image. Display cancelled.";
const char kNotWritten[] = "The working bitmap of the image could not be written. Display cancelled.";

// A file opened for reading at explicit offsets; closed on every way out.
class InputFile {
 public:
  explicit InputFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    length_ = static_cast<int64_t>(st.st_size);
  }
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int64_t length() const { return length_; }

  // Reads up to count bytes at offset; the number read (fewer at the end of
  // the file), -1 on a read error.
  int64_t ReadAt(int64_t offset, uint8_t* dst, int64_t count) const {
    int64_t done = 0;
    while (done < count) {
      ssize_t r = ::pread(fd_, dst + done, static_cast<size_t>(count - done), offset + done);
      if (r < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (r == 0) break;
      done += r;
    }
    return done;
  }

 private:
  int fd_ = -1;
  int64_t length_ = 0;
};

// END is a card whose first eight columns are "END" and blanks; a keyword
// that merely begins with END does not end the header.
bool IsEndCard(const std::string& card) {
  if (card.compare(0, 3, "END") != 0) return false;
  for (size_t c = 3; c < 8 && c < card.size(); ++c)
    if (card[c] != ' ') return false;
  return true;
}

// First card in from..last whose first characters equal key; -1 if none.
int FindKeyword(const std::vector<std::string>& cards, std::string_view key, int from, int last) {
  for (int i = std::max(from, 0); i <= last; ++i) {
    if (cards[static_cast<size_t>(i)].compare(0, key.size(), key) == 0) return i;
  }
  return -1;
}

// The value of a card: the text after the first "=" at column equalFrom or
// later within the first 30 columns, up to and including column 30, read as
// a decimal number. nullopt when there is no such "=" or the text is not a
// number.
std::optional<double> CardValue(const std::string& card, int equalFrom) {
  std::string_view head(card);
  head = head.substr(0, std::min<size_t>(head.size(), kValueColumns));
  size_t eq = head.find('=', static_cast<size_t>(equalFrom - 1));
  if (eq == std::string_view::npos) return std::nullopt;
  return ParseNumber(head.substr(eq + 1));
}

std::string NotNumberText(std::string_view keyword) {
  return "The value of the keyword " + std::string(keyword) +
         " in the header is not a number. Display cancelled.";
}

bool IsWholeSide(double v) { return v >= 1 && v <= kMaxSide && v == std::floor(v); }

inline uint32_t FloatBits(Single v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}
inline bool IsFiniteBits(uint32_t b) { return (b & 0x7f800000u) != 0x7f800000u; }

// --- parallel work ------------------------------------------------------------

// Runs f(begin, end, part) over contiguous parts of 0..count on the
// program's pool, when the work is large enough to pay for it. Parts are
// numbered in order, so results combined by part number come out as a plain
// loop would give them. f must not throw.
template <typename F>
void ParallelParts(int64_t count, int64_t costPerItem, int maxParts, F&& f) {
  constexpr int64_t kMinCostPerPart = int64_t(1) << 19;
  int64_t parts = std::min<int64_t>(maxParts, WorkerCount());
  parts = std::min(parts, std::max<int64_t>(1, count * costPerItem / kMinCostPerPart));
  parts = std::min(parts, std::max<int64_t>(count, 1));
  if (parts <= 1) {
    f(int64_t(0), count, 0);
    return;
  }
  RunTasks(parts, [&](int64_t p) { f(count * p / parts, count * (p + 1) / parts, static_cast<int>(p)); });
}

constexpr int kMaxParts = 8;

// --- decoding ------------------------------------------------------------------

size_t CountNotFinite(const Single* out, size_t n) {
  size_t bad = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i expMask = _mm_set1_epi32(0x7f800000);
  __m128i lanes = _mm_setzero_si128();  // each lane counts down by one per hit
  for (; i + 4 <= n; i += 4) {
    __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i)), expMask);
    lanes = _mm_add_epi32(lanes, _mm_cmpeq_epi32(b, expMask));
  }
  alignas(16) int32_t c[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(c), lanes);
  bad = static_cast<size_t>(-(int64_t(c[0]) + c[1] + c[2] + c[3]));
#endif
  for (; i < n; ++i) bad += IsFiniteBits(FloatBits(out[i])) ? 0 : 1;
  return bad;
}

#if defined(__SSE2__)
// Big-endian 16-bit lanes to little-endian.
inline __m128i Swap16(__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)); }
// Big-endian 32-bit lanes to little-endian.
inline __m128i Swap32(__m128i x) {
  x = Swap16(x);
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

inline uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void Decode8(const uint8_t* raw, size_t n, Single bscale, Single bzero, Single* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 vs = _mm_set1_ps(bscale), vz = _mm_set1_ps(bzero);
  const __m128i z = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
    __m128i lo = _mm_unpacklo_epi8(b, z), hi = _mm_unpackhi_epi8(b, z);
    __m128i q[4] = {_mm_unpacklo_epi16(lo, z), _mm_unpackhi_epi16(lo, z), _mm_unpacklo_epi16(hi, z),
                    _mm_unpackhi_epi16(hi, z)};
    for (int k = 0; k < 4; ++k)
      _mm_storeu_ps(out + i + 4 * k, _mm_add_ps(vz, _mm_mul_ps(vs, _mm_cvtepi32_ps(q[k]))));
  }
#endif
  for (; i < n; ++i) out[i] = bzero + bscale * static_cast<Single>(raw[i]);
}

void Decode16(const uint8_t* raw, size_t n, Single bscale, Single bzero, Single* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 vs = _mm_set1_ps(bscale), vz = _mm_set1_ps(bzero);
  for (; i + 8 <= n; i += 8) {
    __m128i w = Swap16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * i)));
    // Sign-extend the 16-bit lanes to 32 bits.
    __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16);
    __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(w, w), 16);
    _mm_storeu_ps(out + i, _mm_add_ps(vz, _mm_mul_ps(vs, _mm_cvtepi32_ps(lo))));
    _mm_storeu_ps(out + i + 4, _mm_add_ps(vz, _mm_mul_ps(vs, _mm_cvtepi32_ps(hi))));
  }
#endif
  for (; i < n; ++i) {
    int16_t r = static_cast<int16_t>(static_cast<uint16_t>((raw[2 * i] << 8) | raw[2 * i + 1]));
    out[i] = bzero + bscale * static_cast<Single>(r);
  }
}

void Decode32(const uint8_t* raw, size_t n, Single bscale, Single bzero, Single* out) {
  const double s = bscale, z = bzero;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128d vs = _mm_set1_pd(s), vz = _mm_set1_pd(z);
  for (; i + 4 <= n; i += 4) {
    __m128i r = Swap32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 4 * i)));
    __m128d lo = _mm_add_pd(vz, _mm_mul_pd(vs, _mm_cvtepi32_pd(r)));
    __m128d hi = _mm_add_pd(vz, _mm_mul_pd(vs, _mm_cvtepi32_pd(_mm_srli_si128(r, 8))));
    _mm_storeu_ps(out + i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
  }
#endif
  for (; i < n; ++i) {
    int32_t r = static_cast<int32_t>(Be32(raw + 4 * i));
    out[i] = static_cast<Single>(z + s * static_cast<double>(r));
  }
}

// The IEEE 754 bits taken as they stand are the value the bit-text rule gives
// (normal and subnormal numbers alike); checked against BitsToSingle in the
// tests.
void DecodeFloat(const uint8_t* raw, size_t n, Single bscale, Single bzero, Single* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 vs = _mm_set1_ps(bscale), vz = _mm_set1_ps(bzero);
  for (; i + 4 <= n; i += 4) {
    __m128 f = _mm_castsi128_ps(Swap32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 4 * i))));
    _mm_storeu_ps(out + i, _mm_add_ps(vz, _mm_mul_ps(vs, f)));
  }
#endif
  for (; i < n; ++i) {
    uint32_t b = Be32(raw + 4 * i);
    Single f;
    std::memcpy(&f, &b, 4);
    out[i] = bzero + bscale * f;
  }
}

// --- the routines' bodies ------------------------------------------------------

// The keyword a card carries, for the messages that name it: its first
// eight columns up to a blank or an "=".
std::string KeywordOf(const std::string& card) {
  std::string k = card.substr(0, std::min<size_t>(card.size(), 8));
  return k.substr(0, k.find_first_of(" ="));
}

FitsHeaderRead ReadFitsHeaderBody(const std::string& path) {
  FitsHeaderRead r;
  r.cards.assign(kMaxCards + 1, std::string());
  r.cardCount = kMaxCards;

  InputFile file(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(kMaxCards + 1) * kCardLength, ' ');
  int64_t got = file.ok() ? file.ReadAt(0, bytes.data(), static_cast<int64_t>(bytes.size())) : -1;
  if (got < 0) {
    r.message = Failure{kUnreadableFile, kCapOpen};
    return r;
  }
  // Reading on past the end of the file is no error: the rest reads as blanks.
  for (int i = 0; i <= kMaxCards; ++i) {
    std::string& card = r.cards[static_cast<size_t>(i)];
    card.assign(reinterpret_cast<const char*>(bytes.data()) + static_cast<size_t>(i) * kCardLength,
                kCardLength);
    if (IsEndCard(card)) {
      r.cards.resize(static_cast<size_t>(i) + 1);
      r.cardCount = static_cast<Integer>(i + 1);
      break;
    }
  }
  // Still 1001 cards: no END, or END only as the 1001st card.
  if (r.cards.size() == static_cast<size_t>(kMaxCards) + 1) {
    r.cardCount = kMaxCards;
    r.message = Failure{"No \"END\" card found in header within 1000 cards. Display cancelled.",
                        "MISSING END CARD"};
    return r;
  }
  const std::string& first = r.cards[0];
  if (first.compare(0, 6, "SIMPLE") != 0) {
    r.message = Failure{"Missing \"SIMPLE=T\" card in header. Display cancelled!", "UNKNOWN FORMAT"};
    return r;
  }
  if (first.substr(0, kValueColumns).find('T') == std::string::npos)
    r.message = Failure{"File is not a standard FITS file and may not display properly!", "UNKNOWN FORMAT"};
  r.valid = true;
  return r;
}

void ReadFitsDataBody(const std::string& path, const std::vector<std::string>& cards,
                      Integer cardCount, FitsDataRead& r) {
  auto refuse = [&r](std::string text, const char* caption = kCapOpen) {
    r.failure = Failure{std::move(text), caption};
  };
  const int last = std::min<int>(cardCount, static_cast<int>(cards.size())) - 1;  // END
  int start = 1;  // the chain's moving start

  // BITPIX
  int bitpix = 0;
  bool haveType = false;
  int at = FindKeyword(cards, "BITPIX", start, last);
  if (at >= 0) {
    start = at + 1;
    auto v = CardValue(cards[static_cast<size_t>(at)], 1);
    if (!v) return refuse(NotNumberText(KeywordOf(cards[static_cast<size_t>(at)])));
    if (*v == 8 || *v == 16 || *v == 32 || *v == -32) {
      bitpix = static_cast<int>(*v);
      r.pixelType = static_cast<Integer>(bitpix / 8);
      haveType = true;
    } else if (*v == -64) {
      return refuse("Case of 'BITPIX= -64' is not implemented! Display cancelled.", "PROGRAM LIMIT");
    } else {
      return refuse("Unrecognized case of bits per pixel. Display cancelled.", "FILE ERROR");
    }
  }

  // NAXIS: its "=" is sought from column 7 on. A header without a NAXIS card
  // of its own gives its NAXIS1 card here (the keyword is matched by its
  // first characters), and such a header is refused below by that name.
  double naxis = 0;
  bool naxisCard = false;
  at = FindKeyword(cards, "NAXIS", start, last);
  if (at >= 0) {
    start = at + 1;
    const std::string& card = cards[static_cast<size_t>(at)];
    naxisCard = KeywordOf(card) == "NAXIS";
    auto v = CardValue(card, 7);
    if (!v) return refuse(NotNumberText(KeywordOf(card)));
    naxis = RoundHalfEven(*v);
  }

  // NAXIS1 and NAXIS2: the width and the height.
  std::optional<double> side[2];
  const char* sideKey[2] = {"NAXIS1", "NAXIS2"};
  for (int k = 0; k < 2; ++k) {
    at = FindKeyword(cards, sideKey[k], start, last);
    if (at < 0) continue;
    start = at + 1;
    side[k] = CardValue(cards[static_cast<size_t>(at)], 1);
    if (!side[k]) return refuse(NotNumberText(KeywordOf(cards[static_cast<size_t>(at)])));
    if (IsWholeSide(*side[k])) (k == 0 ? r.width : r.height) = static_cast<Single>(*side[k]);
  }

  // A third axis is accepted only with length 1 (the first plane is read).
  if (naxis > 2) {
    at = FindKeyword(cards, "NAXIS3", start, last);
    if (at >= 0) {
      start = at + 1;
      auto v = CardValue(cards[static_cast<size_t>(at)], 1);
      if (!v) return refuse(NotNumberText(KeywordOf(cards[static_cast<size_t>(at)])));
      if (*v > 1) return refuse("This image has more than 2 axes and cannot be displayed.", "AXES LIMIT");
    }
  }

  // BSCALE and BZERO are looked for from the sixth card on.
  Single scaleZero[2] = {1.0f, 0.0f};
  const char* scaleKey[2] = {"BSCALE", "BZERO"};
  for (int k = 0; k < 2; ++k) {
    at = FindKeyword(cards, scaleKey[k], 5, last);
    if (at < 0) continue;
    const std::string keyword = KeywordOf(cards[static_cast<size_t>(at)]);
    auto v = CardValue(cards[static_cast<size_t>(at)], 1);
    if (!v) return refuse(NotNumberText(keyword));
    // Values from 2^128 - 2^103 on would round to an infinity.
    if (!(std::fabs(*v) < std::ldexp(1.0, 128) - std::ldexp(1.0, 103)))
      return refuse("The value of the keyword " + keyword + " in the header is too large. Display cancelled.");
    scaleZero[k] = static_cast<Single>(*v);
  }
  const Single bscale = scaleZero[0], bzero = scaleZero[1];

  const int64_t dataOffset = kBlock * ((cardCount + 35) / 36);  // 0-based
  r.dataOffset = dataOffset + 1;

  // A header without BITPIX is refused without a message.
  if (!haveType) {
    r.failure = Failure{};
    return;
  }

  // The sizes are checked before anything is allocated or read.
  if (!naxisCard)
    return refuse("The header has no NAXIS card (number of axes). Display cancelled.");
  if (naxis < 2) return refuse("This image has fewer than 2 axes and cannot be displayed.", "AXES LIMIT");
  const char* sideName[2] = {"width", "height"};
  for (int k = 0; k < 2; ++k) {
    if (!side[k])
      return refuse("The header has no " + std::string(sideKey[k]) + " card (image " + sideName[k] +
                    "). Display cancelled.");
    if (!IsWholeSide(*side[k]))
      return refuse("The image " + std::string(sideName[k]) + " (" + sideKey[k] +
                    ") must be a whole number from 1 to 32767. Display cancelled.");
  }
  const int64_t w = static_cast<int64_t>(*side[0]);
  const int64_t h = static_cast<int64_t>(*side[1]);
  const int64_t bytesPerValue = FitsBytesPerValue(bitpix);
  const int64_t rowBytes = w * bytesPerValue;
  const int64_t dataBytes = rowBytes * h;  // at most 32767^2 x 4: no overflow in 64 bits

  InputFile file(path);
  if (!file.ok()) return refuse(kUnreadableFile);
  if (file.length() - dataOffset < dataBytes)
    return refuse("The file ends before the end of the image data that its header describes. "
                  "Display cancelled.");

  SingleArray2D& data = r.data;
  // Every value is decoded into it: a fresh block needs no zero-fill first.
  data.ResizeForOverwrite(static_cast<Long>(w), static_cast<Long>(h));
  // Each row is read with one read into a row buffer and decoded; parts of
  // the rows go to threads, each with its own buffer.
  std::vector<std::vector<uint8_t>> rowBuffers(kMaxParts, std::vector<uint8_t>(static_cast<size_t>(rowBytes)));
  size_t partNotFinite[kMaxParts] = {};
  bool partFailed[kMaxParts] = {};
  ParallelParts(h, rowBytes, kMaxParts, [&](int64_t y0, int64_t y1, int p) {
    uint8_t* row = rowBuffers[static_cast<size_t>(p)].data();
    for (int64_t y = y0; y < y1; ++y) {
      if (file.ReadAt(dataOffset + y * rowBytes, row, rowBytes) != rowBytes) {
        partFailed[p] = true;
        return;
      }
      partNotFinite[p] += DecodeFitsValues(bitpix, row, static_cast<size_t>(w), bscale, bzero,
                                           data.Row(static_cast<Long>(y)));
    }
  });
  size_t notFinite = 0;
  for (int p = 0; p < kMaxParts; ++p) {
    if (partFailed[p]) return refuse(kUnreadableData);
    notFinite += partNotFinite[p];
  }

  // Undefined pixels (NaN, infinities) never reach the display mapping or the
  // 16-bit writer: they take the smallest defined value, so they leave the
  // range as it is and show black.
  if (notFinite) {
    Single mn = std::numeric_limits<Single>::infinity();
    for (Single v : data.values)
      if (IsFiniteBits(FloatBits(v)) && v < mn) mn = v;
    if (!std::isfinite(mn)) mn = 0.0f;
    for (Single& v : data.values)
      if (!IsFiniteBits(FloatBits(v))) v = mn;
  }

  const int64_t padded = (w * h * std::abs(*r.pixelType) + kBlock - 1) / kBlock * kBlock;
  r.fileSizeText = DecimalText(dataOffset + padded);
}

void MakeDisplayBitmapBody(const SingleArray2D& data, Integer pixelType, Single fw, Single fh,
                           const std::string& templatePath, const std::string& target,
                           DisplayBitmapMade& r) {
  if (!(fw >= 0 && fw <= kMaxSide && fw == std::floor(fw)) ||
      !(fh >= 0 && fh <= kMaxSide && fh == std::floor(fh))) {
    r.failure = Failure{"The image size is out of range. Display cancelled.", kCapOpen};
    return;
  }
  const int64_t w = static_cast<int64_t>(fw), h = static_cast<int64_t>(fh);
  const int64_t stride = RowStrideOf(w);
  r.stride = stride;
  // All zero, as the rows beyond the data and the row padding stay; a new
  // block is taken fresh with the huge-page hint.
  r.pixels.clear();
  ResizeFresh(r.pixels, static_cast<size_t>(h * stride));
  r.built = true;

  Single mn = 0.0f, scale = 1.0f;  // 8 bits: the value itself
  bool halved = false;
  bool map = true;
  if (pixelType == 2 || pixelType == 4 || pixelType == -4) {
    r.range = FindDisplayRangeOf(data, pixelType);
    mn = r.range->min;
    scale = r.range->scale;
    halved = r.range->halved;
  } else if (pixelType != 1) {
    map = false;  // no known type: all pixels stay 0
  }
  if (map) {
    // Only the part of the data that exists is mapped; the rest stays 0.
    const int64_t cols = std::min<int64_t>(w, data.width);
    const int64_t rows = std::min<int64_t>(h, data.height);
    uint8_t* out = r.pixels.data();
    ParallelParts(rows, cols * 4, kMaxParts, [&](int64_t y0, int64_t y1, int) {
      for (int64_t y = y0; y < y1; ++y) {
        MapGreyRow(data.Row(static_cast<Long>(y)), static_cast<size_t>(cols), mn, scale,
                   out + (h - 1 - y) * stride, halved);
      }
    });
  }

  const int64_t size = h * stride;
  TemplateStatus status = TemplateStatus::Ok;
  bool written = WriteWorkingBitmap(
      target, templatePath,
      StandardFields(static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(size)),
      r.pixels.data(), r.pixels.size(), &status);
  if (!written) {
    if (status != TemplateStatus::Ok)
      r.failure = TemplateFailure(kGreyTemplateName, "Display cancelled.");
    else
      r.failure = Failure{kNotWritten, "DATA SAVE ERROR"};
    return;
  }
  r.written = true;
}

}  // namespace

// --- public routines -----------------------------------------------------------

int FitsBytesPerValue(int bitpix) {
  switch (bitpix) {
    case 8: return 1;
    case 16: return 2;
    case 32:
    case -32: return 4;
    default: return 0;
  }
}

size_t DecodeFitsValues(int bitpix, const uint8_t* raw, size_t count, Single bscale, Single bzero,
                        Single* out) {
  switch (bitpix) {
    case 8: Decode8(raw, count, bscale, bzero, out); break;
    case 16: Decode16(raw, count, bscale, bzero, out); break;
    case 32: Decode32(raw, count, bscale, bzero, out); break;
    case -32: DecodeFloat(raw, count, bscale, bzero, out); break;
    default: std::fill(out, out + count, 0.0f); return 0;
  }
  return CountNotFinite(out, count);
}

FitsHeaderRead ReadFitsHeaderCards(const std::string& path) {
  try {
    return ReadFitsHeaderBody(path);
  } catch (...) {
    FitsHeaderRead r;
    r.message = Failure{kUnreadableFile, kCapOpen};
    return r;
  }
}

FitsDataRead ReadFitsImage(const std::string& path, const std::vector<std::string>& cards,
                           Integer cardCount, SingleArray2D buffer) {
  FitsDataRead r;
  r.data = std::move(buffer);
  try {
    ReadFitsDataBody(path, cards, cardCount, r);
  } catch (const std::bad_alloc&) {
    r.failure = Failure{kNoMemory, kCapOpen, true};
  } catch (...) {
    r.failure = Failure{kUnreadableData, kCapOpen};
  }
  return r;
}

DisplayRange FindDisplayRangeOf(const SingleArray2D& data, Integer pixelType) {
  DisplayRange r;
  Single mn, mx;
  ScanRange(data.values.data(), data.values.size(), mn, mx, ScanValues::FiniteOnly);
  r.min = mn;
  r.max = mx;
  r.scale = 1.0f;
  bool stretched = false;
  if (pixelType == 2 || pixelType == 4) {
    Single range = mx - mn;
    stretched = range >= 255.0f;  // an overflowing range (infinite) included
  } else if (pixelType == -4) {
    stretched = mx > mn;
  }
  if (stretched) {
    const GreyStretch s = StretchOf(mn, mx);
    r.scale = s.scale;
    r.halved = s.halved;
  }
  return r;
}

DisplayBitmapMade MakeDisplayBitmapOf(const SingleArray2D& data, Integer pixelType, Single width,
                                      Single height, const std::string& templatePath,
                                      const std::string& target, std::vector<uint8_t> buffer) {
  DisplayBitmapMade r;
  r.pixels = std::move(buffer);
  try {
    MakeDisplayBitmapBody(data, pixelType, width, height, templatePath, target, r);
  } catch (const std::bad_alloc&) {
    r.failure = Failure{kNoMemory, kCapOpen, true};
  } catch (...) {
    r.failure = Failure{kNotWritten, "DATA SAVE ERROR"};
  }
  return r;
}

std::string ByteToBits(uint8_t b) {
  std::string text;
  unsigned v = b;
  while (v > 0) {
    text.insert(text.begin(), static_cast<char>('0' + v % 2));
    v /= 2;
  }
  while (text.size() < 8) text.insert(text.begin(), '0');
  return text;
}

Integer BitsToByte(std::string_view s) {
  // The weights are BitValue's: 128 for the first character down to 1.
  Integer value = 0;
  for (size_t i = 0; i < 8 && i < s.size(); ++i)
    if (s[i] == '1') value = static_cast<Integer>(value + (1 << (7 - i)));
  return value;
}

Single BitsToSingle(std::string_view s) {
  auto bit = [&](size_t i) { return i < s.size() && s[i] == '1'; };
  const double sign = bit(0) ? -1.0 : 1.0;
  const int e = BitsToByte(s.size() > 1 ? s.substr(1) : std::string_view());
  double f = 0;
  for (size_t i = 9; i < 32; ++i) f = f * 2 + (bit(i) ? 1 : 0);
  double magnitude;
  if (e == 0)
    magnitude = (f / 8388608.0) * std::ldexp(1.0, -126);
  else if (e < 255)
    magnitude = (1 + f / 8388608.0) * std::ldexp(1.0, e - 127);
  else
    magnitude = f == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  return static_cast<Single>(sign * magnitude);
}

}  // namespace vt
