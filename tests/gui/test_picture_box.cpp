// The picture box: loading the working bitmaps the program writes, whatever
// their size.
#include <QImageReader>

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
  std::vector<uint8_t> px(static_cast<size_t>(StrideOf(w) * h));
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
