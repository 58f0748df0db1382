// Generates the data files that lie beside the program (header templates,
// pseudo-colour palettes, the cancel pointer, the help file) into the folder
// given. Everything is drawn here in code; nothing is taken from elsewhere.
// Usage: make_data <output folder> <data source folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// 14-byte file header + 40-byte info header of an empty bitmap, followed by
// room for the colour table up to offBits.
std::vector<uint8_t> BitmapHeader(uint16_t bits, uint32_t offBits, uint32_t colours) {
  std::vector<uint8_t> b(offBits, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, offBits);      // bfSize: header only, patched by every writer
  Put32(b, 10, offBits);     // bfOffBits
  Put32(b, 14, 40);          // biSize
  Put32(b, 18, 1);           // biWidth
  Put32(b, 22, 1);           // biHeight
  Put16(b, 26, 1);           // biPlanes
  Put16(b, 28, bits);        // biBitCount
  Put32(b, 30, 0);           // biCompression
  Put32(b, 34, 0);           // biSizeImage
  Put32(b, 38, 2835);        // 72 dpi
  Put32(b, 42, 2835);
  Put32(b, 46, colours);     // colours used
  Put32(b, 50, 0);
  return b;
}

struct Rgb {
  int r, g, b;
};

// A colour at a grey level: the palette runs in straight lines between
// these stops (level 0 and level 255 must both be stops).
struct Stop {
  int level;
  Rgb colour;
};

uint8_t Lerp(int a, int b, int k, int span) {
  double v = a + (b - a) * static_cast<double>(k) / span;
  return static_cast<uint8_t>(std::nearbyint(v));
}

// An 8-bit template whose colour table renders a smooth ramp through stops.
std::vector<uint8_t> PaletteTemplate(const std::vector<Stop>& stops) {
  std::vector<uint8_t> b = BitmapHeader(8, 1078, 256);
  for (size_t s = 0; s + 1 < stops.size(); ++s) {
    const Stop& lo = stops[s];
    const Stop& hi = stops[s + 1];
    const int span = hi.level - lo.level;
    for (int i = lo.level; i <= hi.level; ++i) {
      const int k = i - lo.level;
      uint8_t* e = b.data() + 54 + 4 * i;
      e[0] = Lerp(lo.colour.b, hi.colour.b, k, span);
      e[1] = Lerp(lo.colour.g, hi.colour.g, k, span);
      e[2] = Lerp(lo.colour.r, hi.colour.r, k, span);
      e[3] = 0;
    }
  }
  return b;
}

// The cancel pointer: a 32 x 32 icon of 32-bit colour with alpha, a red ring
// crossed by a bar from top left to bottom right, transparent elsewhere.
// Edges are smoothed by sampling each pixel 4 x 4 times.
std::vector<uint8_t> CancelIcon() {
  constexpr int kSide = 32;
  constexpr int kSub = 4;
  constexpr double kCentre = 16.0, kOuter = 15.0, kInner = 11.0, kHalfBar = 2.25;
  // alpha[y][x], y from the top.
  std::vector<int> alpha(kSide * kSide, 0);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      int hits = 0;
      for (int j = 0; j < kSub; ++j) {
        for (int i = 0; i < kSub; ++i) {
          const double px = x + (i + 0.5) / kSub - kCentre;
          const double py = y + (j + 0.5) / kSub - kCentre;
          const double r = std::sqrt(px * px + py * py);
          const bool ring = r <= kOuter && r >= kInner;
          const bool bar = r < kInner + 0.5 && std::fabs(px - py) / std::sqrt(2.0) <= kHalfBar;
          if (ring || bar) ++hits;
        }
      }
      alpha[y * kSide + x] = static_cast<int>(std::nearbyint(255.0 * hits / (kSub * kSub)));
    }
  }

  const uint32_t xorBytes = kSide * kSide * 4;
  const uint32_t andStride = 4;  // 32 bits of mask per row, already a multiple of 4 bytes
  const uint32_t andBytes = kSide * andStride;
  const uint32_t imageBytes = 40 + xorBytes + andBytes;
  std::vector<uint8_t> ico(6 + 16 + imageBytes, 0);
  // Icon directory: reserved, type 1 (icon), one image.
  Put16(ico, 0, 0);
  Put16(ico, 2, 1);
  Put16(ico, 4, 1);
  // Directory entry.
  ico[6] = kSide;   // width
  ico[7] = kSide;   // height
  ico[8] = 0;       // colours in the table: none
  ico[9] = 0;
  Put16(ico, 10, 1);    // planes
  Put16(ico, 12, 32);   // bits per pixel
  Put32(ico, 14, imageBytes);
  Put32(ico, 18, 22);   // offset of the image
  // The image: an info header whose height counts both the colour and the mask rows.
  const size_t h = 22;
  Put32(ico, h + 0, 40);
  Put32(ico, h + 4, kSide);
  Put32(ico, h + 8, 2 * kSide);
  Put16(ico, h + 12, 1);
  Put16(ico, h + 14, 32);
  Put32(ico, h + 16, 0);
  Put32(ico, h + 20, xorBytes + andBytes);
  // Colour rows, bottom row first: blue, green, red, alpha.
  const size_t px = h + 40;
  const size_t mask = px + xorBytes;
  for (int row = 0; row < kSide; ++row) {
    const int y = kSide - 1 - row;
    for (int x = 0; x < kSide; ++x) {
      const int a = alpha[y * kSide + x];
      uint8_t* e = ico.data() + px + (static_cast<size_t>(row) * kSide + x) * 4;
      if (a > 0) {
        e[0] = 0;
        e[1] = 0;
        e[2] = 220;
        e[3] = static_cast<uint8_t>(a);
      } else {
        // Transparent: the mask bit is set, the colour left black.
        ico[mask + static_cast<size_t>(row) * andStride + x / 8] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return ico;
}

bool Write(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  f.close();
  if (!f) std::fprintf(stderr, "make_data: cannot write %s\n", path.c_str());
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_data <output folder> <data source folder>\n");
    return 2;
  }
  std::string out = argv[1];
  std::string src = argv[2];
  bool ok = true;

  // The template of every working bitmap: entry i of the palette is grey i.
  std::vector<uint8_t> grey = BitmapHeader(8, 1078, 256);
  for (int i = 0; i < 256; ++i) {
    grey[54 + 4 * i] = grey[55 + 4 * i] = grey[56 + 4 * i] = static_cast<uint8_t>(i);
  }
  ok &= Write(out + "/gr_8.bm_", grey);
  // The 24-bit header of the colour composite: no palette, pixels at 54.
  ok &= Write(out + "/gr_24.bm_", BitmapHeader(24, 54, 0));

  // Pseudo-colour palettes. Each rises in brightness with the grey level, so
  // the order of the grey levels still reads from dark to light.
  ok &= Write(out + "/btgw_fc.bm_",  // "Blue-Turq.": black, blue, turquoise, white
              PaletteTemplate({{0, {0, 0, 0}},
                               {85, {0, 0, 255}},
                               {170, {64, 224, 208}},
                               {255, {255, 255, 255}}}));
  ok &= Write(out + "/royw_fc.bm_",  // "Red-Yellow": black, red, orange, yellow, white
              PaletteTemplate({{0, {0, 0, 0}},
                               {80, {255, 0, 0}},
                               {140, {255, 140, 0}},
                               {200, {255, 255, 0}},
                               {255, {255, 255, 255}}}));
  ok &= Write(out + "/brw_fc.bm_",  // "Blue-Red": dark blue, blue, violet, red
              PaletteTemplate({{0, {0, 0, 96}}, {64, {0, 0, 255}}, {255, {255, 0, 0}}}));

  ok &= Write(out + "/cancel32.ico", CancelIcon());

  std::ifstream help(src + "/help.html", std::ios::binary);
  if (!help) {
    std::fprintf(stderr, "make_data: cannot read %s/help.html\n", src.c_str());
    return 1;
  }
  std::vector<uint8_t> h((std::istreambuf_iterator<char>(help)), {});
  ok &= Write(out + "/TANDRYIII.HLP", h);
  return ok ? 0 : 1;
}
