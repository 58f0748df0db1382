// Every working bitmap the program accepts is shown: images above the
// 16384-pixel sides a toolkit reader refuses, images one pixel thin, and a
// message naming the file, with the open images left as they were, where a
// picture cannot be made.
#include <fcntl.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtGlobal>

#include <array>
#include <cstring>
#include <mutex>

#include "app/picture_box.h"
#include "app/picture_file.h"
#include "core/workfiles.h"
#include "enhance/frmFilter.h"
#include "enhance/frmScale.h"
#include "formats/working_bitmap.h"
#include "gui/enhance_support.h"
#include "multi/frmAlign.h"
#include "multi/frmCombine.h"
#include "processor/frmExamine.h"

using namespace vt;
using namespace vt::test;

namespace {

// Rows of the pattern at each end of a large picture.
constexpr int kBand = 128;

// The pattern: the top band is white on its left half and grey 100 on its
// right; the bottom band is a ramp across; everything between is black.
uint8_t Pattern(int64_t w, int64_t h, int64_t x, int64_t rowFromTop) {
  if (rowFromTop < kBand) return x < w / 2 ? 255 : 100;
  if (rowFromTop >= h - kBand) return static_cast<uint8_t>(1 + x % 251);
  return 0;
}

// Writes a working bitmap of W x H holding the pattern, sparse: only the
// header and the two bands are written, the rows between are a hole of
// zeros that takes no disk space.
void WriteSparseSlot(int n, int64_t w, int64_t h, const std::string& name) {
  const std::string path = SlotFilePath(n);
  const int64_t stride = RowStrideOf(w);
  const uint32_t block = static_cast<uint32_t>(stride * h);
  // The header is the template's, patched as every working bitmap's.
  ASSERT_TRUE(WriteWorkingBitmap(path, DataFilePath("gr_8.bm_"),
                                 StandardFields(static_cast<uint32_t>(w), static_cast<uint32_t>(h), block),
                                 nullptr, 0));
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kWorkingHeaderSize + block), 0);
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  const int64_t band = std::min<int64_t>(kBand, h);
  // The file's rows run bottom up: its first rows are the picture's last.
  auto put = [&](int64_t rowFromTop) {
    std::fill(row.begin(), row.end(), 0);
    for (int64_t x = 0; x < w; ++x) row[static_cast<size_t>(x)] = Pattern(w, h, x, rowFromTop);
    const int64_t at = kWorkingHeaderSize + (h - 1 - rowFromTop) * stride;
    ASSERT_EQ(::pwrite(fd, row.data(), row.size(), at), static_cast<ssize_t>(row.size()));
  };
  for (int64_t r = 0; r < band; ++r) put(r);
  for (int64_t r = std::max(band, h - band); r < h; ++r) put(r);
  ::close(fd);
  ModVT::SlotNames[n] = name;
  ModVT::SlotPixelType[n] = 1;
}

// The picture holds the pattern: both bands and the black between, at the
// left and right edges and in the middle of each.
void ExpectPattern(const QImage& pic, int64_t w, int64_t h) {
  ASSERT_EQ(pic.size(), QSize(static_cast<int>(w), static_cast<int>(h)));
  const std::array<int64_t, 5> xs{0, 1, w / 2 - 1, w / 2, w - 1};
  const std::array<int64_t, 6> ys{0, kBand - 1, kBand, h - kBand - 1, h - kBand, h - 1};
  for (int64_t y : ys) {
    if (y < 0 || y >= h) continue;
    for (int64_t x : xs) {
      if (x < 0 || x >= w) continue;
      const int v = Pattern(w, h, x, y);
      ASSERT_EQ(qGray(pic.pixel(static_cast<int>(x), static_cast<int>(y))), v) << x << ", " << y;
    }
  }
}

// The grey level painted at a point of a widget, as the screen shows it.
int PaintedGrey(QWidget* widget, QPoint at) { return qGray(widget->grab().toImage().pixel(at)); }

// Warnings and errors the toolkit logs while one of these is alive.
class QtLog {
 public:
  QtLog() {
    Current() = this;
    previous_ = qInstallMessageHandler(&QtLog::Handle);
  }
  ~QtLog() {
    qInstallMessageHandler(previous_);
    Current() = nullptr;
  }
  std::vector<std::string> lines;

 private:
  static QtLog*& Current() {
    static QtLog* current = nullptr;
    return current;
  }
  static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg && Current())
      Current()->lines.push_back(text.toStdString());
  }
  QtMessageHandler previous_ = nullptr;
};

class LargePictures : public EnhanceTest {
 protected:
  void OpenSparse(int64_t w, int64_t h, int count = 1) {
    for (int n = 0; n < count; ++n) WriteSparseSlot(n, w, h, "big" + std::to_string(n) + ".bmp");
    ModVT::OpenImageCount = static_cast<Integer>(count);
    ModVT::CurrentSlot = 0;
    ModVT::CurrentImageName = ModVT::SlotNames[0];
  }
  template <class W>
  static std::unique_ptr<W> ShowWindow() {
    auto w = std::make_unique<W>();
    w->show();
    Settle();
    return w;
  }
};

}  // namespace

TEST_F(LargePictures, AnImageAboveTheToolkitsSideLimitIsShownInTheProcessor) {
  const int64_t W = 16385, H = 16384;
  OpenSparse(W, H);
  auto w = ShowWindow<frmExamine>();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(w->ui().txbWidth->text(), "16385");
  EXPECT_EQ(w->ui().txbHeight->text(), "16384");
  ExpectPattern(w->ui().picMark->picture(), W, H);
  EXPECT_EQ(w->ui().picMark->size(), QSize(16385, 16384));
  EXPECT_TRUE(w->ui().hsbHor->isVisible());
  EXPECT_TRUE(w->ui().vsbVert->isVisible());
  EXPECT_EQ(w->ui().hsbHor->maximum(), 16385 - 611);
  // The view paints the top band: white on the left.
  EXPECT_EQ(PaintedGrey(w->ui().Picture1, QPoint(10, 10)), 255);
  EXPECT_EQ(PaintedGrey(w->ui().Picture1, QPoint(10, 200)), 0);
  // Scrolled to the right end of the top band: grey 100.
  w->ui().hsbHor->setValue(w->ui().hsbHor->maximum());
  Settle();
  EXPECT_EQ(PaintedGrey(w->ui().Picture1, QPoint(600, 10)), 100);
}

TEST_F(LargePictures, AnImageAboveTheToolkitsSideLimitIsShownInAPreview) {
  const int64_t W = 16385, H = 16384;
  OpenSparse(W, H);
  // Closed by the fixture: the window deletes itself when it closes.
  auto* w = new frmScale;
  w->show();
  Settle();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  PictureBox* box = w->ui().Image1;
  ExpectPattern(box->picture(), W, H);
  EXPECT_TRUE(box->stretch());
  // Reduced into the box: the top band shows at the box's top, white then
  // grey 100, and the black between below it.
  const QImage painted = box->RenderedInner();
  ASSERT_GT(painted.height(), 4);
  EXPECT_EQ(qGray(painted.pixel(0, 0)), 255);
  EXPECT_EQ(qGray(painted.pixel(painted.width() - 1, 0)), 100);
  EXPECT_EQ(qGray(painted.pixel(painted.width() / 2, painted.height() / 2)), 0);

  // The combiner's previews alike; the label is given the picture reduced
  // to its box rather than a screen pixmap of the whole image.
  frmCombine m;
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  const QLabel* preview = m.ui().Image1;
  ASSERT_TRUE(preview->hasScaledContents());
  const QImage shown = preview->pixmap().toImage();
  EXPECT_EQ(shown.size(), preview->contentsRect().size());
  ASSERT_GT(shown.height(), 4);
  EXPECT_EQ(qGray(shown.pixel(0, 0)), 255);
  EXPECT_EQ(qGray(shown.pixel(shown.width() - 1, 0)), 100);
  EXPECT_EQ(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)), 0);
}

TEST_F(LargePictures, AnImageAboveTheToolkitsSideLimitIsShownInTheMagnifier) {
  const int64_t W = 16385, H = 16384;
  OpenSparse(W, H);
  auto* w = new frmFilter;
  w->show();
  Settle();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  ExpectPattern(w->ui().Image1->picture(), W, H);
  // The magnifier starts on the picture's top-left corner: the white of
  // the top band; at the right end of its bar, the band's grey 100.
  const QImage at0 = w->ui().picMag->picture();
  ASSERT_FALSE(at0.isNull());
  EXPECT_EQ(qGray(at0.pixel(at0.width() / 2, 2)), 255);
  w->ui().HScroll->setValue(w->ui().HScroll->maximum());
  Settle();
  const QImage atEnd = w->ui().picMag->picture();
  EXPECT_EQ(qGray(atEnd.pixel(atEnd.width() / 2, 2)), 100);
}

TEST_F(LargePictures, AnImageAboveTheToolkitsSideLimitIsShownInTheAligner) {
  const int64_t W = 16385, H = 16384;
  OpenSparse(W, H);
  auto w = ShowWindow<frmAlign>();
  EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  EXPECT_EQ(w->ui().txbX->text(), "16385");
  ExpectPattern(w->ui().picMark->picture(), W, H);
  EXPECT_TRUE(w->ui().hsbHor->isVisible());
  EXPECT_TRUE(w->ui().vsbVert->isVisible());
  EXPECT_EQ(PaintedGrey(w->ui().Picture1, QPoint(10, 10)), 255);
}

TEST_F(LargePictures, OnePixelThinImagesAreShownEverywhere) {
  struct Case {
    int64_t w, h;
  } cases[] = {{32767, 1}, {1, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    ResetModule();
    platform::Install(&ui);
    ui.Clear();
    OpenSparse(c.w, c.h);
    // The whole image is inside both bands, so its rows follow the band
    // rule of their own row.
    const auto pictureOk = [&](const QImage& pic) {
      ASSERT_EQ(pic.size(), QSize(static_cast<int>(c.w), static_cast<int>(c.h)));
      for (int64_t y = 0; y < c.h; y += std::max<int64_t>(1, c.h / 7))
        for (int64_t x = 0; x < c.w; x += std::max<int64_t>(1, c.w / 7))
          ASSERT_EQ(qGray(pic.pixel(static_cast<int>(x), static_cast<int>(y))),
                    Pattern(c.w, c.h, x, y))
              << x << ", " << y;
    };
    {
      auto w = ShowWindow<frmExamine>();
      pictureOk(w->ui().picMark->picture());
      EXPECT_EQ(w->ui().picMark->size(), QSize(static_cast<int>(c.w), static_cast<int>(c.h)));
      EXPECT_EQ(w->ui().hsbHor->isVisible(), c.w > 611);
      EXPECT_EQ(w->ui().vsbVert->isVisible(), c.h > 406);
    }
    {
      auto w = ShowWindow<frmAlign>();
      pictureOk(w->ui().picMark->picture());
    }
    {
      auto* w = new frmScale;
      w->show();
      Settle();
      pictureOk(w->ui().Image1->picture());
      w->ui().Image1->RenderedInner();
      w->close();
      Settle();
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
  }
}

TEST_F(LargePictures, TheFilterWindowLogsNoWarningForAOnePixelThinImage) {
  // Its preview box is 300 x 0 or 0 x 225 inside the border: nothing of the
  // picture fits, and nothing may be painted into an empty picture.
  struct Case {
    int w, h;
  } cases[] = {{32767, 1}, {1, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    ResetModule();
    platform::Install(&ui);
    ui.Clear();
    OpenSparse(c.w, c.h);
    QtLog log;
    auto* w = new frmFilter;
    w->show();
    w->activateWindow();
    Settle();
    EXPECT_EQ(w->ui().Image1->picture().size(), QSize(c.w, c.h));
    w->ui().Combo1->setCurrentIndex(0);
    for (int apply = 0; apply < 2; ++apply) {
      w->ui().cmdApply->click();
      Settle();
      ASSERT_TRUE(ModVT::ResultPending);
      EXPECT_EQ(w->ui().Image1->picture().size(), QSize(c.w, c.h));
      w->repaint();
      w->ui().cmdCancel->click();
      Settle();
      ASSERT_FALSE(ModVT::ResultPending);
    }
    w->ui().Image1->RenderedInner();
    w->grab();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    w->close();
    Settle();
  }
}

TEST_F(LargePictures, ADamagedSlotFileIsToldAndTheImagesStayOpen) {
  // Cut inside its pixel rows, a wrong signature, an unknown bit count.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  } cases[] = {
      {"cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 7); },
       "the file is shorter than its pixel rows"},
      {"signature", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "its bitmap header is damaged"},
      {"bit count", [](std::vector<uint8_t>& b) { b[28] = 16; },
       "it is not an uncompressed 8-bit or 24-bit bitmap"},
      {"palette", [](std::vector<uint8_t>& b) { b[46] = 1; b[47] = 1; }, "its palette is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetModule();
    platform::Install(&ui);
    ui.Clear();
    const RefBlock good = MakeBlock(40, 30, [](int x, int y) { return static_cast<uint8_t>(x + 3 * y); });
    WriteSlotBlock(0, good, "good.bmp");
    WriteSlotBlock(1, MakeBlock(50, 20, [](int x, int) { return static_cast<uint8_t>(x); }), "bad.bmp");
    ModVT::OpenImageCount = 2;
    ModVT::CurrentSlot = 0;
    std::vector<uint8_t> bytes = ReadBytes(SlotFilePath(1));
    c.damage(bytes);
    WriteBytes(SlotFilePath(1), bytes);
    auto w = ShowWindow<frmExamine>();
    ASSERT_TRUE(ui.messages.empty()) << ui.LastText();
    w->SelectComboIndex(1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "FILE OPEN ERROR");
    EXPECT_EQ(ui.messages[0].text, "The picture of " + SlotFilePath(1) + " cannot be shown: " +
                                       c.reason + ". The open images are left as they were.");
    EXPECT_EQ(ui.CurrentPointer(), platform::Pointer::Default);
    // Nothing closed, renamed or rewritten; the other image shows again.
    EXPECT_EQ(ModVT::OpenImageCount, 2);
    EXPECT_EQ(w->ui().Combo1->count(), 2);
    EXPECT_EQ(ModVT::SlotNames[1], "bad.bmp");
    EXPECT_EQ(ReadBytes(SlotFilePath(1)), bytes);
    EXPECT_TRUE(w->ui().picMark->picture().isNull());
    w->SelectComboIndex(0);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(w->ui().picMark->picture().size(), QSize(40, 30));
    EXPECT_EQ(qGray(w->ui().picMark->picture().pixel(5, 29)), good.at(5, 0));
  }
}

TEST_F(LargePictures, APictureWithoutMemoryForItIsTold) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  OpenSparse(8192, 8192);
  Outcome<QImage> read = Failure{};
  // 64 MiB of rows with 16 MiB to spare.
  RunWithAddressSpaceHeadroom(int64_t{16} << 20, [&] { read = ReadPicture(SlotFilePath(0)); });
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.failure().caption, "FILE OPEN ERROR");
  EXPECT_EQ(read.failure().text, "The picture of " + SlotFilePath(0) +
                                     " cannot be shown: there is not enough memory for its "
                                     "picture. The open images are left as they were.");
  // With the memory back, the same file is shown.
  read = ReadPicture(SlotFilePath(0));
  ASSERT_TRUE(read.ok());
  ExpectPattern(read.value(), 8192, 8192);
}

TEST_F(LargePictures, TheCompositesColourPictureKeepsItsColours) {
  // A 24-bit bitmap as the composite writes it: blue, green, red bytes,
  // rows bottom up, each padded to 4 bytes.
  const int w = 3, h = 2;
  std::vector<uint8_t> file(54 + 12 * h, 0);
  const std::vector<uint8_t> header = {'B', 'M'};
  std::memcpy(file.data(), header.data(), 2);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  file[26] = 1;
  file[28] = 24;
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = file.data() + 54 + 12 * r + 3 * x;
      p[0] = static_cast<uint8_t>(10 + x);       // blue
      p[1] = static_cast<uint8_t>(100 + r);      // green
      p[2] = static_cast<uint8_t>(200 + x + r);  // red
    }
  WriteBytes(Work("colour.bmp"), file);
  Outcome<QImage> read = ReadPicture(Work("colour.bmp"));
  ASSERT_TRUE(read.ok()) << read.failure().text;
  const QImage& pic = read.value();
  ASSERT_EQ(pic.size(), QSize(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int r = h - 1 - y;  // file row
      EXPECT_EQ(QColor(pic.pixel(x, y)), QColor(200 + x + r, 100 + r, 10 + x)) << x << ", " << y;
    }
}
