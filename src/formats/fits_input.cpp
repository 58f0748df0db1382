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
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "pixels/grey_map.h"
#include "pixels/range_scan.h"
#include "platform/platform.h"

namespace vt {

using namespace ModVT;

namespace {

constexpr int kCardLength = 80;
constexpr int kMaxCards = 1000;  // END must be among the first 1000 cards
constexpr int kValueColumns = 30;
constexpr int64_t kBlock = 2880;
constexpr int kMaxSide = 32767;

const char kCapOpen[] = "FILE OPEN ERROR";

void Show(const std::string& text, const std::string& caption) {
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(text, caption);
}

// Refuses the file being read: message, then OpenFailed.
void Refuse(const std::string& text, const std::string& caption = kCapOpen) {
  Show(text, caption);
  OpenFailed = true;
}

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

// Runs f(begin, end, part) over contiguous parts of 0..count, in threads when
// the work is large enough to pay for them. Parts are numbered in order, so
// results combined by part number come out as a plain loop would give them.
// f must not throw.
template <typename F>
void ParallelParts(int64_t count, int64_t costPerItem, int maxParts, F&& f) {
  constexpr int64_t kMinCostPerPart = int64_t(1) << 19;
  int64_t parts = std::min<int64_t>(maxParts, static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency())));
  parts = std::min(parts, std::max<int64_t>(1, count * costPerItem / kMinCostPerPart));
  parts = std::min(parts, std::max<int64_t>(count, 1));
  if (parts <= 1) {
    f(int64_t(0), count, 0);
    return;
  }
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(parts - 1));
  auto bounds = [&](int64_t p) { return count * p / parts; };
  for (int64_t p = 1; p < parts; ++p) {
    try {
      threads.emplace_back([&, p] { f(bounds(p), bounds(p + 1), static_cast<int>(p)); });
    } catch (...) {
      // No thread to be had: do that part here.
      f(bounds(p), bounds(p + 1), static_cast<int>(p));
    }
  }
  f(bounds(0), bounds(1), 0);
  for (std::thread& t : threads) t.join();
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

void ReadFitsHeaderBody(const std::string& path) {
  FitsHeaderCards.assign(kMaxCards + 1, std::string());
  FitsCardCount = kMaxCards;
  FitsHeaderValid = false;

  InputFile file(path);
  std::vector<uint8_t> bytes(static_cast<size_t>(kMaxCards + 1) * kCardLength, ' ');
  int64_t got = file.ok() ? file.ReadAt(0, bytes.data(), static_cast<int64_t>(bytes.size())) : -1;
  if (got < 0) {
    Show("The file could not be opened or read. Display cancelled.", kCapOpen);
    return;
  }
  // Reading on past the end of the file is no error: the rest reads as blanks.
  for (int i = 0; i <= kMaxCards; ++i) {
    std::string& card = FitsHeaderCards[static_cast<size_t>(i)];
    card.assign(reinterpret_cast<const char*>(bytes.data()) + static_cast<size_t>(i) * kCardLength,
                kCardLength);
    if (IsEndCard(card)) {
      FitsHeaderCards.resize(static_cast<size_t>(i) + 1);
      FitsCardCount = static_cast<Integer>(i + 1);
      break;
    }
  }
  // Still 1001 cards: no END, or END only as the 1001st card.
  if (FitsHeaderCards.size() == static_cast<size_t>(kMaxCards) + 1) {
    FitsCardCount = kMaxCards;
    Show("No \"END\" card found in header within 1000 cards. Display cancelled.", "MISSING END CARD");
    return;
  }
  const std::string& first = FitsHeaderCards[0];
  if (first.compare(0, 6, "SIMPLE") != 0) {
    Show("Missing \"SIMPLE=T\" card in header. Display cancelled!", "UNKNOWN FORMAT");
    return;
  }
  if (first.substr(0, kValueColumns).find('T') == std::string::npos)
    Show("File is not a standard FITS file and may not display properly!", "UNKNOWN FORMAT");
  FitsHeaderValid = true;
}

void ReadFitsDataBody(const std::string& path) {
  const std::vector<std::string>& cards = FitsHeaderCards;
  const int last = std::min<int>(FitsCardCount, static_cast<int>(cards.size())) - 1;  // END
  int start = 1;  // the chain's moving start

  // BITPIX
  int bitpix = 0;
  bool haveType = false;
  int at = FindKeyword(cards, "BITPIX", start, last);
  if (at >= 0) {
    start = at + 1;
    auto v = CardValue(cards[static_cast<size_t>(at)], 1);
    if (!v) return Refuse(NotNumberText("BITPIX"));
    if (*v == 8 || *v == 16 || *v == 32 || *v == -32) {
      bitpix = static_cast<int>(*v);
      PixelType = static_cast<Integer>(bitpix / 8);
      haveType = true;
    } else if (*v == -64) {
      return Refuse("Case of 'BITPIX= -64' is not implemented! Display cancelled.", "PROGRAM LIMIT");
    } else {
      return Refuse("Unrecognized case of bits per pixel. Display cancelled.", "FILE ERROR");
    }
  }

  // NAXIS: its "=" is sought from column 7 on.
  double naxis = 0;
  at = FindKeyword(cards, "NAXIS", start, last);
  if (at >= 0) {
    start = at + 1;
    auto v = CardValue(cards[static_cast<size_t>(at)], 7);
    if (!v) return Refuse(NotNumberText("NAXIS"));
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
    if (!side[k]) return Refuse(NotNumberText(sideKey[k]));
    if (IsWholeSide(*side[k])) (k == 0 ? ImageWidth : ImageHeight) = static_cast<Single>(*side[k]);
  }

  // A third axis is accepted only with length 1 (the first plane is read).
  if (naxis > 2) {
    at = FindKeyword(cards, "NAXIS3", start, last);
    if (at >= 0) {
      start = at + 1;
      auto v = CardValue(cards[static_cast<size_t>(at)], 1);
      if (!v) return Refuse(NotNumberText("NAXIS3"));
      if (*v > 1) return Refuse("This image has more than 2 axes and cannot be displayed.", "AXES LIMIT");
    }
  }

  // BSCALE and BZERO are looked for from the sixth card on.
  Single scaleZero[2] = {1.0f, 0.0f};
  const char* scaleKey[2] = {"BSCALE", "BZERO"};
  for (int k = 0; k < 2; ++k) {
    at = FindKeyword(cards, scaleKey[k], 5, last);
    if (at < 0) continue;
    auto v = CardValue(cards[static_cast<size_t>(at)], 1);
    if (!v) return Refuse(NotNumberText(scaleKey[k]));
    // Values from 2^128 - 2^103 on would round to an infinity.
    if (!(std::fabs(*v) < std::ldexp(1.0, 128) - std::ldexp(1.0, 103)))
      return Refuse("The value of the keyword " + std::string(scaleKey[k]) +
                    " in the header is too large. Display cancelled.");
    scaleZero[k] = static_cast<Single>(*v);
  }
  const Single bscale = scaleZero[0], bzero = scaleZero[1];

  const int64_t dataOffset = kBlock * ((FitsCardCount + 35) / 36);  // 0-based
  PixelDataOffset = dataOffset + 1;

  // A header without BITPIX is refused without a message.
  if (!haveType) {
    OpenFailed = true;
    return;
  }

  // The sizes are checked before anything is allocated or read.
  if (naxis < 2) return Refuse("This image has fewer than 2 axes and cannot be displayed.", "AXES LIMIT");
  const char* sideName[2] = {"width", "height"};
  for (int k = 0; k < 2; ++k) {
    if (!side[k])
      return Refuse("The header has no " + std::string(sideKey[k]) + " card (image " + sideName[k] +
                    "). Display cancelled.");
    if (!IsWholeSide(*side[k]))
      return Refuse("The image " + std::string(sideName[k]) + " (" + sideKey[k] +
                    ") must be a whole number from 1 to 32767. Display cancelled.");
  }
  const int64_t w = static_cast<int64_t>(*side[0]);
  const int64_t h = static_cast<int64_t>(*side[1]);
  const int64_t bytesPerValue = FitsBytesPerValue(bitpix);
  const int64_t rowBytes = w * bytesPerValue;
  const int64_t dataBytes = rowBytes * h;  // at most 32767^2 x 4: no overflow in 64 bits

  InputFile file(path);
  if (!file.ok()) return Refuse("The file could not be opened or read. Display cancelled.");
  if (file.length() - dataOffset < dataBytes)
    return Refuse("The file ends before the end of the image data that its header describes. "
                  "Display cancelled.");

  ImageData.Resize(static_cast<Long>(w), static_cast<Long>(h));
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
                                           ImageData.Row(static_cast<Long>(y)));
    }
  });
  size_t notFinite = 0;
  for (int p = 0; p < kMaxParts; ++p) {
    if (partFailed[p]) return Refuse("The image data could not be read. Display cancelled.");
    notFinite += partNotFinite[p];
  }

  // Undefined pixels (NaN, infinities) never reach the display mapping or the
  // 16-bit writer: they take the smallest defined value, so they leave the
  // range as it is and show black.
  if (notFinite) {
    Single mn = std::numeric_limits<Single>::infinity();
    for (Single v : ImageData.values)
      if (IsFiniteBits(FloatBits(v)) && v < mn) mn = v;
    if (!std::isfinite(mn)) mn = 0.0f;
    for (Single& v : ImageData.values)
      if (!IsFiniteBits(FloatBits(v))) v = mn;
  }

  const int64_t padded = (w * h * std::abs(PixelType) + kBlock - 1) / kBlock * kBlock;
  FitsFileSizeText = DecimalText(dataOffset + padded);
}

void MakeDisplayBitmapBody() {
  const Single fw = ImageWidth, fh = ImageHeight;
  if (!(fw >= 0 && fw <= kMaxSide && fw == std::floor(fw)) ||
      !(fh >= 0 && fh <= kMaxSide && fh == std::floor(fh))) {
    Refuse("The image size is out of range. Display cancelled.");
    return;
  }
  const int64_t w = static_cast<int64_t>(fw), h = static_cast<int64_t>(fh);
  RowStride = static_cast<Long>(RowStrideOf(w));
  const int64_t stride = RowStride;
  PixelBytes.assign(static_cast<size_t>(h * stride), 0);

  Single mn = 0.0f, scale = 1.0f;  // 8 bits: the value itself
  bool map = true;
  if (PixelType == 2 || PixelType == 4 || PixelType == -4) {
    FindDisplayRange();
    mn = DataMin;
    scale = DisplayScale;
  } else if (PixelType != 1) {
    map = false;  // no known type: all pixels stay 0
  }
  if (map) {
    // Only the part of the data that exists is mapped; the rest stays 0.
    const int64_t cols = std::min<int64_t>(w, ImageData.width);
    const int64_t rows = std::min<int64_t>(h, ImageData.height);
    ParallelParts(rows, cols * 4, kMaxParts, [&](int64_t y0, int64_t y1, int) {
      for (int64_t y = y0; y < y1; ++y) {
        MapGreyRow(ImageData.Row(static_cast<Long>(y)), static_cast<size_t>(cols), mn, scale,
               PixelBytes.data() + (h - 1 - y) * stride);
      }
    });
  }

  PixelDataSize = h * stride;
  TemplateStatus status = TemplateStatus::Ok;
  bool written = WriteWorkingBitmap(
      SlotFilePath(OpenImageCount), DataFilePath("gr_8.bm_"),
      StandardFields(static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(PixelDataSize)),
      PixelBytes.data(), PixelBytes.size(), &status);
  if (!written) {
    if (status == TemplateStatus::Missing)
      Refuse("The bitmap template \"gr_8.bm_\" was not found beside the program. Display cancelled.");
    else if (status == TemplateStatus::Malformed)
      Refuse("The bitmap template \"gr_8.bm_\" beside the program is damaged. Display cancelled.");
    else
      Refuse("The working bitmap of the image could not be written. Display cancelled.", "DATA SAVE ERROR");
    return;
  }
  PixelDataOffset = kWorkingHeaderSize;
  BmpFileSize = PixelDataSize + kWorkingHeaderSize;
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

void ReadFitsHeader(const std::string& path) {
  try {
    ReadFitsHeaderBody(path);
  } catch (...) {
    FitsHeaderValid = false;
    Show("The file could not be opened or read. Display cancelled.", kCapOpen);
  }
}

void ReadFitsData(const std::string& path) {
  try {
    ReadFitsDataBody(path);
  } catch (const std::bad_alloc&) {
    Refuse("There is not enough memory to open this image. Display cancelled.");
  } catch (...) {
    Refuse("The image data could not be read. Display cancelled.");
  }
}

void FindDisplayRange() {
  Single mn, mx;
  ScanRange(ImageData.values.data(), ImageData.values.size(), mn, mx, ScanValues::FiniteOnly);
  DataMin = mn;
  DataMax = mx;
  DisplayScale = 1.0f;
  if (PixelType == 2 || PixelType == 4) {
    Single range = DataMax - DataMin;
    if (range >= 255.0f) DisplayScale = 255.0f / range;
  } else if (PixelType == -4) {
    if (DataMax > DataMin) DisplayScale = 255.0f / (DataMax - DataMin);
  }
}

void MakeDisplayBitmap() {
  try {
    MakeDisplayBitmapBody();
  } catch (const std::bad_alloc&) {
    Refuse("There is not enough memory to open this image. Display cancelled.");
  } catch (...) {
    Refuse("The working bitmap of the image could not be written. Display cancelled.", "DATA SAVE ERROR");
  }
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

void InitByteBits() {
  for (int i = 0; i < 256; ++i) ByteBits[static_cast<size_t>(i)] = ByteToBits(static_cast<uint8_t>(i));
}

}  // namespace vt
