// Fixtures of the multi-image windows' open and close tests: small user
// files written by hand, and the three windows driven alike.
#pragma once
#include <QAction>
#include <QComboBox>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::test {

// An 8-bit bitmap with a grey palette, bottom-up.
inline std::vector<uint8_t> UserBitmap8(int w, int h, uint8_t base) {
  const int stride = (w + 3) / 4 * 4;
  std::vector<uint8_t> b(1078 + static_cast<size_t>(stride) * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 1078);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 8;
  put32(34, static_cast<uint32_t>(stride * h));
  for (int i = 0; i < 256; ++i)
    b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<uint8_t>(i);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b[1078 + static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(base + x + y);
  return b;
}

inline std::string FitsCard(const std::string& key, const std::string& value) {
  std::string k = key;
  k.resize(8, ' ');
  std::string v = value;
  if (v.size() < 20) v = std::string(20 - v.size(), ' ') + v;
  std::string c = key == "END" ? key : k + "= " + v;
  c.resize(80, ' ');
  return c;
}

// A FITS file of the BITPIX given, its data all zero.
inline std::vector<uint8_t> UserFits(int w, int h, int bitpix) {
  std::string header = FitsCard("SIMPLE", "T") + FitsCard("BITPIX", std::to_string(bitpix)) +
                       FitsCard("NAXIS", "2") + FitsCard("NAXIS1", std::to_string(w)) +
                       FitsCard("NAXIS2", std::to_string(h)) + FitsCard("END", "");
  header.resize(2880, ' ');
  std::vector<uint8_t> f(header.begin(), header.end());
  const size_t data = static_cast<size_t>(w) * h * static_cast<size_t>(bitpix < 0 ? -bitpix : bitpix) / 8;
  f.resize(f.size() + (data + 2879) / 2880 * 2880, 0);
  return f;
}

inline std::vector<std::string> ListEntries(const QComboBox* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
  return out;
}

}  // namespace vt::test
