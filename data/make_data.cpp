// Generates the data files that lie beside the program (header templates,
// palettes, the cancel pointer, the help file) into the folder given.
// Usage: make_data <output folder> <data source folder>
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

// 14-byte file header + 40-byte info header of an empty bitmap.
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

bool Write(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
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

  std::vector<uint8_t> grey = BitmapHeader(8, 1078, 256);
  for (int i = 0; i < 256; ++i) {
    grey[54 + 4 * i] = grey[55 + 4 * i] = grey[56 + 4 * i] = static_cast<uint8_t>(i);
  }
  ok &= Write(out + "/gr_8.bm_", grey);
  ok &= Write(out + "/gr_24.bm_", BitmapHeader(24, 54, 0));
  // Palettes, pointer: placeholders until their generators land.
  ok &= Write(out + "/btgw_fc.bm_", grey);
  ok &= Write(out + "/royw_fc.bm_", grey);
  ok &= Write(out + "/brw_fc.bm_", grey);
  ok &= Write(out + "/cancel32.ico", {});
  std::ifstream help(src + "/help.html", std::ios::binary);
  std::vector<uint8_t> h((std::istreambuf_iterator<char>(help)), {});
  ok &= Write(out + "/TANDRYIII.HLP", h);
  return ok ? 0 : 1;
}
