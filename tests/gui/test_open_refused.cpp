// A refused open gives back everything it took: the open image's full-depth
// data, its range and header cards, the memory the refused image was read
// into, and the new slot's working bitmap. Each case opens a 16-bit FITS
// image first, so that the state an open must give back is a real one.
#include <QLineEdit>

#include <filesystem>
#include <functional>

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "gui/examine_open_support.h"
#include "gui/multi_open_support.h"
#include "processor/frmExamine.h"
#include "support/low_memory.h"

using namespace vt;

namespace {

using test::FitsCard;

// A FITS file of w x h values of bitpix 16 (BZERO 32768) or -32, value
// base + x + 10 y; `dataBytes` cuts the data short when not negative.
std::vector<uint8_t> Fits(int bitpix, int w, int h, int base, int64_t dataBytes = -1) {
  std::vector<uint8_t> f = test::UserFits(w, h, bitpix);
  if (bitpix == 16) {
    // BZERO and BSCALE take the place of END, which moves after them.
    const std::string more = FitsCard("BZERO", "32768") + FitsCard("BSCALE", "1") + FitsCard("END", "");
    std::copy(more.begin(), more.end(), f.begin() + 5 * 80);
  }
  const size_t bytes = bitpix == 16 ? 2 : 4;
  uint8_t* p = f.data() + 2880;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += bytes) {
      const int v = base + x + 10 * y;
      uint32_t raw;
      if (bitpix == 16) {
        raw = static_cast<uint32_t>(v - 32768) << 16;
      } else {
        const float fv = static_cast<float>(v) * 0.5f;
        std::memcpy(&raw, &fv, 4);
      }
      for (size_t k = 0; k < bytes; ++k) p[k] = static_cast<uint8_t>(raw >> (24 - 8 * k));
    }
  if (dataBytes >= 0) f.resize(2880 + static_cast<size_t>(dataBytes));
  return f;
}

// An 8-bit bitmap over w x h pixels with the given info-header size.
std::vector<uint8_t> Bitmap8(int w, int h, uint32_t infoSize = 40) {
  std::vector<uint8_t> b = test::UserBitmap8(w, h, 3);
  for (int i = 0; i < 4; ++i) b[14 + static_cast<size_t>(i)] = static_cast<uint8_t>(infoSize >> (8 * i));
  return b;
}

struct RefusedOpen {
  const char* name;
  const char* title;  // the file's name, its ending choosing the reader
  std::function<std::vector<uint8_t>()> bytes;
  int64_t headroom;  // > 0: the open runs short of memory, in a child
  const char* text;  // the one message the refusal shows
};

}  // namespace

class OpenRefused : public test::ExamineWithFiles {
 protected:
  using ExamineWithFiles::Open;
  void Open(const std::string& name, const std::vector<uint8_t>& bytes) { Open(Put(name, bytes)); }

  // What the open of the first image left, which a refused open must give back.
  struct Held {
    std::vector<Single> data;
    Long width, height;
    Single min, max, scale;
    Integer type;
    std::vector<std::string> cards;
    std::string sizeText;
  };
  static Held Now() {
    const SingleArray2D& d = ModVT::ImageData;
    return {std::vector<Single>(d.values), d.width, d.height, ModVT::DataMin, ModVT::DataMax,
            ModVT::DisplayScale, ModVT::PixelType, ModVT::FitsHeaderCards, ModVT::FitsFileSizeText};
  }
  // Empty when the state is as held, else what differs.
  static std::string Differs(const Held& a) {
    const Held b = Now();
    std::string d;
    if (a.data != b.data || a.width != b.width || a.height != b.height) d += "full-depth data; ";
    if (a.min != b.min || a.max != b.max || a.scale != b.scale) d += "range; ";
    if (a.type != b.type) d += "pixel type; ";
    if (a.cards != b.cards) d += "header cards; ";
    if (a.sizeText != b.sizeText) d += "file size text; ";
    if (!ModVT::ImageData.values.SharesWith(ModVT::SlotData[0].values)) d += "data no longer shared with its slot; ";
    if (ModVT::OpenImageCount != 1) d += "open image count; ";
    if (std::filesystem::exists(SlotFilePath(1))) d += "the new slot's working bitmap was left; ";
    return d;
  }

};

TEST_F(OpenRefused, EveryRefusalGivesTheStateBack) {
  const RefusedOpen cases[] = {
      {"header without END", "noend.fit",
       [] {
         std::vector<uint8_t> f = Fits(16, 8, 8, 0);
         for (size_t i = 0; i < 2880; ++i) f[i] = ' ';
         const std::string first = FitsCard("SIMPLE", "T") + FitsCard("BITPIX", "16");
         std::copy(first.begin(), first.end(), f.begin());
         return f;
       },
       0, nullptr},
      {"data cut short", "short.fit", [] { return Fits(-32, 64, 64, 0, 1000); }, 0,
       "The file ends before the end of the image data that its header describes. Display cancelled."},
      {"bitmap of another kind", "os2.bmp", [] { return Bitmap8(8, 8, 12); }, 0,
       "Unsupported bitmap format. Can't open file."},
      {"FITS data beyond the memory", "big.fit", [] { return Fits(-32, 4000, 4000, 3); }, int64_t{40} << 20,
       "There is not enough memory to open \"big.fit\". Display cancelled."},
      {"bitmap beyond the memory", "big.bmp", [] { return Bitmap8(6000, 6000); }, int64_t{20} << 20,
       "There is not enough memory to open \"big.bmp\". Can't open file."},
      // Read and written whole (36 MB), but its picture finds no room: the
      // open is taken back rather than left blank.
      {"bitmap whose picture finds no memory", "wide.bmp", [] { return Bitmap8(6000, 6000); }, int64_t{56} << 20,
       "There is not enough memory to show \"wide.bmp\". The open images are left as they were."},
  };
  Open("first.fit", Fits(16, 40, 30, 100));
  ASSERT_EQ(ModVT::OpenImageCount, 1);
  ASSERT_EQ(ModVT::PixelType, 2);
  for (const RefusedOpen& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.bytes();
    const Held before = Now();
    ui.Clear();
    if (c.headroom == 0) {
      Open(c.title, bytes);
      if (c.text) {
        EXPECT_EQ(ui.LastText(), c.text);
      }
      EXPECT_EQ(Differs(before), "");
      EXPECT_EQ(w->ui().txbWidth->text(), "40");
      continue;
    }
    EXPECT_SHORT_OF_MEMORY(nullptr, c.headroom, ([&]() -> std::string {
      const int64_t mapped = test::MappedBytes();
      Open(c.title, bytes);
      std::string wrong;
      if (ui.messages.size() != 1 || ui.LastText() != c.text)
        wrong += "messages: " + std::to_string(ui.messages.size()) + " last: " + ui.LastText() + "; ";
      wrong += Differs(before);
      // What the refused image took is given back: the next open finds it free.
      if (test::MappedBytes() > mapped + (int64_t{8} << 20)) wrong += "the refused image's memory was kept; ";
      ui.Clear();
      Open("second.fit", Fits(16, 20, 10, 7));
      if (ModVT::OpenImageCount != 2) wrong += "the next open failed: " + ui.LastText() + "; ";
      return wrong;
    }));
  }
}

// A FITS file read whole, then refused as its working bitmap cannot be
// written: its data (36 MB, more than the allocator ever keeps for reuse)
// goes back to the system, the open image's data comes back.
TEST_F(OpenRefused, AnUnwritableWorkingBitmapGivesTheDataBack) {
  Open("first.fit", Fits(16, 40, 30, 100));
  ASSERT_EQ(ModVT::OpenImageCount, 1);
  const Held before = Now();
  const std::string second = Put("second.fit", Fits(-32, 3000, 3000, 5));
  std::filesystem::create_directory(SlotFilePath(1));
  ui.Clear();
  const int64_t mapped = test::MappedBytes();
  Open(second);
  EXPECT_LT(test::MappedBytes(), mapped + (int64_t{8} << 20));
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ModVT::OpenImageCount, 1);
  std::filesystem::remove(SlotFilePath(1));
  EXPECT_EQ(Differs(before), "");
}
