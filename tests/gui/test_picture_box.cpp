// The picture box: loading the working bitmaps the program writes, whatever
// their size.
#include <QImageReader>

#include <set>

#include "app/picture_box.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "gui/gui_support.h"

using namespace vt;
using vt::test::GuiTest;

class PictureBoxLoad : public GuiTest {};

TEST_F(PictureBoxLoad, LargePicturesLoadWhateverTheReadersLimit) {
  // Qt's image reader refuses pictures above its allocation limit (128 MB by
  // default), which a 32767-pixel side or a sixfold enlargement exceed. A
  // 1 MB limit stands in for it here: a 2 MB picture must still load, and the
  // limit is left as it was.
  const int w = 2001, h = 1000;
  std::vector<uint8_t> px(static_cast<size_t>(RowStrideOf(w) * h));
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 31);
  const std::string path = Work("big.bmp");
  ASSERT_TRUE(WriteWorkingBitmap(path, DataFilePath("gr_8.bm_"),
                                 StandardFields(w, h, static_cast<uint32_t>(px.size())), px.data(),
                                 px.size()));
  const int before = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1);
  PictureBox box;
  box.SetAutoSize(true);
  const bool loaded = box.LoadPicture(QString::fromStdString(path));
  const int after = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(before);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(box.picture().size(), QSize(w, h));
  EXPECT_EQ(box.size(), QSize(w, h));
  EXPECT_EQ(after, 1);
  // Bottom row first in the file: pixel (5, 0) of the block is the picture's
  // bottom-left area.
  EXPECT_EQ(qGray(box.picture().pixel(5, h - 1)), px[5]);
}

TEST_F(PictureBoxLoad, AMissingFileLeavesAnEmptyPicture) {
  PictureBox box;
  box.SetAutoSize(true);
  EXPECT_FALSE(box.LoadPicture(QString::fromStdString(Work("none.bmp"))));
  EXPECT_TRUE(box.picture().isNull());
  EXPECT_EQ(box.size(), QSize(0, 0));
}

TEST_F(PictureBoxLoad, DrawnLinesLeaveOutThePixelOfTheirLastEnd) {
  QImage white(10, 10, QImage::Format_RGB32);
  white.fill(Qt::white);
  PictureBox box;
  box.SetAutoSize(true);
  box.SetPicture(white);
  box.SetScale(0, 0, 10, 10);  // one unit per pixel, pixel k from k to k + 1
  const QColor red(255, 0, 0);
  box.AddLine(QPointF(2, 3), QPointF(6, 3), red);          // x 2..5 of row 3
  box.AddLine(QPointF(6.5, 5.5), QPointF(2.5, 5.5), red);  // drawn leftwards: x 6..3 of row 5
  box.AddLine(QPointF(1, 1), QPointF(1, 4), red);          // y 1..3 of column 1
  box.AddLine(QPointF(8.1, 8.1), QPointF(8.9, 8.6), red);  // both ends in one pixel: nothing
  box.AddLine(QPointF(0, 9), QPointF(3, 6), red);          // (0,9) (1,8) (2,7)
  box.AddPoint(QPointF(9.5, 0.2), red);                    // the pixel that holds it
  const QImage img = box.Rendered();
  std::set<std::pair<int, int>> expect = {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 5}, {5, 5}, {4, 5}, {3, 5},
                                          {1, 1}, {1, 2}, {1, 3}, {0, 9}, {1, 8}, {2, 7}, {9, 0}};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(QColor(img.pixel(x, y)) == red, expect.count({x, y}) == 1) << x << "," << y;
  // The screen shows the same pixels, inside a border when there is one.
  box.SetBorder(true);
  const QImage shot = box.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(12, 12));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(QColor(shot.pixel(x + 1, y + 1)) == red, expect.count({x, y}) == 1) << x << "," << y;
}
