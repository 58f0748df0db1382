// Align and Resize and Undo of the aligner through the real window: crops
// and mosaics checked byte for byte against the index rules, worked out
// here, the lock of the window while the result is pending, and Undo giving
// back every byte. Pillow reads the working bitmaps written.
#include <sys/stat.h>

#include <QMenu>
#include <QPointer>
#include <filesystem>

#include "gui/align_support.h"

using namespace vt;
using namespace vt::test;
namespace M = vt::ModVT;

namespace {

// Pillow must read each file with the size and pixels of its block.
void ExpectPillowReads(const TempDir& dir, const std::vector<std::pair<std::string, PixelBlock>>& files) {
  std::string script = "from PIL import Image\nbad = []\n";
  int i = 0;
  for (const auto& [path, b] : files) {
    // A block holds its bottom row first, while Pillow's tobytes gives the top row first without
    // padding. The rows are therefore walked from height - 1 down to 0, and only width bytes of
    // each are taken, not the stride.
    std::vector<uint8_t> rows;  // top row first, no padding
    for (int y = b.height - 1; y >= 0; --y)
      for (int x = 0; x < b.width; ++x) rows.push_back(b.at(x, y));
    // The counter gives each block a raw file of its own. All checks run in one Python call after
    // the loop, so a shared name would leave only the last block's pixels to compare with.
    const std::string raw = dir.File("pillow" + std::to_string(i++) + ".raw");
    WriteBytes(raw, rows);
    script += "im = Image.open(" + Quoted(path) + ")\n"
              "if im.size != (" + std::to_string(b.width) + ", " + std::to_string(b.height) +
              "): bad.append((" + Quoted(path) + ", im.size))\n"
              "elif im.convert('L').tobytes() != open(" + Quoted(raw) + ", 'rb').read(): bad.append(" +
              Quoted(path) + ")\n";
  }
  // ExpectPythonOk looks for the text OK, so it is printed only when no file was added to the
  // list. Otherwise the list itself appears in the failure message and names the files that
  // differ.
  script += "print(bad if bad else 'OK')\n";
  ExpectPythonOk(script);
}

}  // namespace

// Adds nothing to AlignTest; the separate name puts the tests below in a suite of their own.
class AlignResult : public AlignTest {};

// With no mark, and then with a mark on slot 0 alone, Align must do nothing at all: no message, no
// lock, no hold file, no new name and the same bytes on disk.
TEST_F(AlignResult, NothingWithoutTwoMarks) {
  for (int marks : {0, 1}) {
    ResetModule();
    PutBitmapSlot(0, SlotPicture(0, 9, 7), "a.bmp");
    PutBitmapSlot(1, SlotPicture(1, 9, 7), "b.bmp");
    const std::vector<uint8_t> before = ReadBytes(SlotFilePath(0));
    Show();
    if (marks) Mark(0, 3, 3);
    // Drops what was recorded while the window opened and the mark was set, so that the check for
    // no messages speaks of Align alone.
    ui.Clear();
    Align();
    EXPECT_TRUE(ui.messages.empty());
    ExpectLocked(false);
    EXPECT_EQ(ReadBytes(SlotFilePath(0)), before);
    EXPECT_FALSE(FileExists(HoldFilePath(0)));
    EXPECT_EQ(M::SlotNames[0], "a.bmp");
    // Both rounds run in one test, so this window is closed and its pending events and deferred
    // deletes are delivered before the next round resets the shared state.
    w->close();
    Settle();
  }
}

// The common area is the smallest distance from the mark to each edge over the marked slots. In
// the second case the marks have 12, 20 and 9 columns to their left and 18, 4 and 8 to their
// right, so the crop is 9 + 1 + 4 = 14 wide. Below are 6, 2 and 11 rows and above 13, 10 and 6, so
// it is 2 + 1 + 6 = 9 high. The unmarked slot 1 has no say in it.
TEST_F(AlignResult, CropCutsEveryMarkedImageToTheCommonArea) {
  struct Slot {
    int w, h, x, y;  // size, mark (row from the bottom)
    bool marked;
  };
  struct Case {
    const char* label;
    std::vector<Slot> images;
  } cases[] = {
      {"one size, one place: the whole images", {{23, 17, 5, 9, true}, {23, 17, 5, 9, true}}},
      {"different sizes and marks",
       {{31, 20, 12, 6, true}, {17, 29, 4, 20, false}, {25, 13, 20, 2, true}, {18, 18, 9, 11, true}}},
      {"marks on column 0 and the bottom row", {{13, 11, 0, 4, true}, {21, 9, 6, 0, true}}},
      {"marks on the last column and the top row", {{13, 11, 12, 10, true}, {15, 14, 3, 13, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetModule();
    std::vector<PixelBlock> pictures;
    for (size_t n = 0; n < c.images.size(); ++n) {
      pictures.push_back(SlotPicture(static_cast<int>(n), c.images[n].w, c.images[n].h));
      // Slot 1 has a tilde in its name from the start. The crop must still put one more in front,
      // giving ~~b.bmp, and Undo must take away just that one.
      PutBitmapSlot(static_cast<int>(n), pictures.back(), n == 1 ? "~b.bmp" : "s" + std::to_string(n) + ".bmp");
    }
    // The whole files, headers included, are kept: the hold files must equal them after Align, and
    // the working bitmaps must equal them again after Undo.
    std::vector<std::vector<uint8_t>> files;
    for (size_t n = 0; n < c.images.size(); ++n) files.push_back(ReadBytes(SlotFilePath(static_cast<int>(n))));
    // PutBitmapSlot leaves the last slot current, so the window is set to open on the first one
    // instead.
    M::CurrentSlot = 0;
    Show();
    std::vector<SlotMark> marks;
    int highest = 0;
    for (size_t n = 0; n < c.images.size(); ++n) {
      const Slot& s = c.images[n];
      if (!s.marked) continue;
      Mark(static_cast<int>(n), s.x, s.y);
      // The mark is read back from the window because the reference needs the whole SlotMark,
      // which also carries the image's last row, and not only the two coordinates passed in.
      marks.push_back(w->marks(static_cast<int>(n)));
      highest = static_cast<int>(n);
    }
    ui.Clear();
    Align();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    // The reference is computed from the marks alone, so the window's extents and the written
    // files are compared with a result that does not pass through the window's own cropping.
    const RefCrop rc = RefCropOf(marks);
    EXPECT_EQ(w->cropExtents().width, rc.width());
    EXPECT_EQ(w->cropExtents().height, rc.height());
    std::vector<std::pair<std::string, PixelBlock>> written;
    for (size_t n = 0; n < c.images.size(); ++n) {
      const int slot = static_cast<int>(n);
      const Slot& s = c.images[n];
      const std::string oldName = n == 1 ? "~b.bmp" : "s" + std::to_string(n) + ".bmp";
      if (!s.marked) {
        EXPECT_EQ(ReadBytes(SlotFilePath(slot)), files[n]) << "an unmarked slot is not touched";
        EXPECT_FALSE(FileExists(HoldFilePath(slot)));
        EXPECT_EQ(M::SlotNames[slot], oldName);
        continue;
      }
      const PixelBlock got = ReadBlockFile(SlotFilePath(slot));
      EXPECT_EQ(got.width, rc.width());
      EXPECT_EQ(got.height, rc.height());
      // The bytes cover everything behind the header and palette, so the padding at the end of
      // each row is compared as well as the pixels.
      EXPECT_EQ(got.bytes, RefCropBytes(pictures[n], w->marks(slot), rc)) << "slot " << n;
      // The star at one place: the crop's mark point is the slot's mark.
      EXPECT_EQ(got.at(rc.left, rc.below), pictures[n].at(s.x, s.y));
      EXPECT_EQ(ReadBytes(HoldFilePath(slot)), files[n]) << "the hold file is the picture before";
      EXPECT_EQ(M::SlotNames[slot], "~" + oldName);
      EXPECT_EQ(ListTexts()[n], "~" + oldName);
      written.emplace_back(SlotFilePath(slot), got);
    }
    // The result file is only a step on the way to the slot's own file; none may be left once
    // Align is done.
    EXPECT_FALSE(FileExists(ResultFilePath()));
    EXPECT_EQ(w->lastAligned(), highest);
    EXPECT_EQ(w->ui().Combo1->currentIndex(), highest);
    EXPECT_EQ(M::CurrentSlot, highest);
    EXPECT_EQ(w->ui().txbX->text(), QString::number(rc.width()));
    EXPECT_EQ(w->ui().txbY->text(), QString::number(rc.height()));
    // The drawings are cleared after the crop is shown: no cross, while the
    // read-outs tell where the star lies in the crop.
    EXPECT_TRUE(w->ui().picMark->overlay().empty());
    // The read-outs count from 1 and the extents are distances from 0: with 9 columns left of the
    // star, it stands in column 10 of the crop.
    EXPECT_EQ(w->ui().txbXX->text(), QString::number(rc.left + 1));
    EXPECT_EQ(w->ui().txbYY->text(), QString::number(rc.below + 1));
    ExpectLocked(true);
    ExpectPillowReads(work, written);
    // Undo gives back every byte and every name.
    Undo();
    // The loop takes in the unmarked slots too, so Undo is also shown to leave alone what the crop
    // did not touch.
    for (size_t n = 0; n < c.images.size(); ++n) {
      const int slot = static_cast<int>(n);
      EXPECT_EQ(ReadBytes(SlotFilePath(slot)), files[n]) << "slot " << n;
      EXPECT_FALSE(FileExists(HoldFilePath(slot)));
      EXPECT_EQ(M::SlotNames[slot], n == 1 ? "~b.bmp" : "s" + std::to_string(n) + ".bmp");
      EXPECT_EQ(ListTexts()[n], M::SlotNames[slot]);
      // Undo drops the marks along with the result, so a further Align needs new ones.
      EXPECT_FALSE(w->marked(slot));
      EXPECT_EQ(w->marks(slot).x, 0);
    }
    ExpectLocked(false);
    const int last = static_cast<int>(c.images.size()) - 1;
    EXPECT_EQ(w->ui().Combo1->currentIndex(), last);
    EXPECT_EQ(w->shownSlot(), last);
    EXPECT_EQ(M::CurrentSlot, last);
    w->close();
    Settle();
  }
}

TEST_F(AlignResult, TheCapOfTenThousandCutsAWideImage) {
  // 10002 columns with the mark on column 1: the right side stops at 10000.
  PutBitmapSlot(0, SlotPicture(0, 10002, 3), "wide.bmp");
  PutBitmapSlot(1, SlotPicture(1, 10002, 3), "wide2.bmp");
  const PixelBlock a = ReadBlockFile(SlotFilePath(0));
  Show();
  Mark(0, 1, 1);
  Mark(1, 1, 1);
  Align();
  // From column 1 to the last column, 10001, there are exactly 10000 columns, so the limit is just
  // reached: 1 + 1 + 10000 = 10002, the full width.
  EXPECT_EQ(w->cropExtents().right, 10000);
  EXPECT_EQ(w->cropExtents().width, 10002);
  const PixelBlock got = ReadBlockFile(SlotFilePath(0));
  EXPECT_EQ(got.width, 10002);
  EXPECT_EQ(got.bytes, RefCropBytes(a, w->marks(0), RefCropOf({w->marks(0), w->marks(1)})));
  // The new marks can be set only after Undo, as marks are locked while a result is pending. It
  // also puts back the full picture that the second comparison starts from.
  Undo();
  Mark(0, 10001, 1);
  Mark(1, 10001, 1);
  Align();
  // Now 10001 columns lie left of the mark and the limit takes one off. Column 0 drops out, and
  // the width is 10000 + 1 + 0 = 10001.
  EXPECT_EQ(w->cropExtents().left, 10000);
  EXPECT_EQ(w->cropExtents().width, 10001);
  EXPECT_EQ(ReadBlockFile(SlotFilePath(0)).bytes,
            RefCropBytes(a, w->marks(0), RefCropOf({w->marks(0), w->marks(1)})));
}

TEST_F(AlignResult, CropDataIsTheFullDepthDataCutLikeTheBitmap) {
  const int W = 19, H = 15;
  PutFitsSlot(0, SlotValues(0, W, H), 2, "a.fts");
  PutFitsSlot(1, SlotValues(1, 17, 13, 3.5f), -4, "b.fit");
  // The bitmap slot has no full-depth data but still shapes the crop: it has only 7 columns right
  // of its mark, against 11 and 13 in the others, so the width is 3 + 1 + 7 = 11.
  PutBitmapSlot(2, SlotPicture(2, 16, 16), "c.bmp");
  Show();
  Mark(0, 7, 4);
  Mark(1, 3, 9);
  Mark(2, 8, 8);
  Align();
  const RefCrop rc = RefCropOf({w->marks(0), w->marks(1), w->marks(2)});
  for (int n : {0, 1}) {
    // The stored data serves as the source after Align has run, so this also relies on Align
    // leaving SlotData uncut and keeping the cut copy in cropData.
    const SingleArray2D& src = M::SlotData[n];
    const SlotMark mk = w->marks(n);
    // Marks count rows from the bottom and the data from the top, so the height is needed to turn
    // one into the other. In slot 0, row 4 from the bottom of 15 rows is data row 10. With 3 rows
    // above the mark the cut starts at data row 7, and at column 7 - 3 = 4.
    const int h = mk.lastRow + 1;
    const SingleArray2D& got = w->cropData(n);
    ASSERT_EQ(got.width, rc.width());
    ASSERT_EQ(got.height, rc.height());
    // Element (j, i) = data(x - CropLeft + j, H - 1 - y - CropAbove + i).
    for (int i = 0; i < rc.height(); ++i)
      for (int j = 0; j < rc.width(); ++j)
        ASSERT_EQ(got(j, i), src(mk.x - rc.left + j, h - 1 - mk.y - rc.above + i)) << n << ": " << j << "," << i;
    // Row 0 is the top row of the bitmap crop: the bitmap's top row shows it.
    EXPECT_EQ(M::SlotPixelType[n], n == 0 ? 2 : -4) << "the stored record is kept until saved";
  }
  EXPECT_TRUE(w->cropData(2).Empty());
}

TEST_F(AlignResult, MosaicPastesTheMarkedImagesIntoANewSlot) {
  struct Case {
    const char* label;
    bool sixteen;  // every source holds 16-bit integer data
  } cases[] = {{"bitmaps", false}, {"16-bit FITS images", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetModule();
    struct S { int w, h, x, y; } s[] = {{13, 9, 2, 3}, {10, 14, 8, 1}, {7, 7, 6, 6}, {11, 5, 0, 0}};
    std::vector<PixelBlock> pictures;
    std::vector<SingleArray2D> data;
    for (int n = 0; n < 4; ++n) {
      // Slot 3 is a bitmap in both cases but is never marked. The 16-bit case thus also shows that
      // only the marked slots decide whether full-depth data is kept.
      if (c.sixteen && n != 3) {
        data.push_back(SlotValues(n, s[n].w, s[n].h));
        PutFitsSlot(n, data.back(), 2, "m" + std::to_string(n) + ".fts");
      } else {
        // An empty entry keeps the index into data equal to the slot number.
        data.emplace_back();
        PutBitmapSlot(n, SlotPicture(n, s[n].w, s[n].h), "m" + std::to_string(n) + ".bmp");
      }
      // Read back from disk because a FITS slot's picture comes from the display mapping of its
      // data and is not known beforehand.
      pictures.push_back(ReadBlockFile(SlotFilePath(n)));
    }
    M::CurrentSlot = 0;
    Show();
    w->mnuModeSel_Click(1);
    std::vector<SlotMark> marks;
    for (int n = 0; n < 3; ++n) {  // slot 3 is not marked
      Mark(n, s[n].x, s[n].y);
      marks.push_back(w->marks(n));
    }
    ui.Clear();
    Align();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    // A stop here protects the checks that follow, which index the fifth list entry.
    ASSERT_EQ(M::OpenImageCount, 5);
    EXPECT_EQ(ListTexts()[4], "Mosaic...");
    EXPECT_EQ(w->ui().Combo1->currentIndex(), 4);
    EXPECT_EQ(M::CurrentSlot, 4);
    EXPECT_EQ(w->keep16(), c.sixteen);
    // The canvas takes the largest distance on each side of the marks, where a crop takes the
    // smallest. Left of the marks are 2, 8 and 6 columns and right 10, 1 and 0, so the width is 8
    // + 1 + 10 = 19. Below are 3, 1 and 6 rows and above 5, 12 and 0, so the height is 6 + 1 + 12
    // = 19.
    const RefMosaic e = RefMosaicOf(marks);
    // The canvas: black, then each marked slot in ascending order over it.
    std::vector<uint8_t> canvas(static_cast<size_t>(e.stride()) * e.height(), 0);
    SingleArray2D deep;
    deep.Resize(e.width(), e.height());
    for (int n = 0; n < 3; ++n) {
      // Each picture is shifted so that its mark falls on the common point. Slot 0 starts at
      // column 8 - 2 = 6 and at row 6 - 3 = 3 from the bottom. Only width bytes of each row are
      // copied, since source padding would overwrite pixels pasted before.
      const PixelBlock& p = pictures[n];
      for (int i = 0; i < p.height; ++i)
        for (int j = 0; j < p.width; ++j)
          canvas[static_cast<size_t>(e.below - s[n].y + i) * e.stride() + e.left - s[n].x + j] =
              p.bytes[static_cast<size_t>(p.stride) * i + j];
      // The data runs from the top down, so the start row is found from the rows above the mark.
      // Slot 0 has 9 - 1 - 3 = 5 of them against 12 in the canvas and starts at row 7, the same
      // place as in the bitmap.
      if (c.sixteen)
        for (int i = 0; i < s[n].h; ++i)
          for (int j = 0; j < s[n].w; ++j)
            deep(e.left - s[n].x + j, e.above - (s[n].h - 1 - s[n].y) + i) = data[n](j, i);
    }
    const PixelBlock got = ReadBlockFile(SlotFilePath(4));
    EXPECT_EQ(got.width, e.width());
    EXPECT_EQ(got.height, e.height());
    EXPECT_EQ(got.bytes, canvas);
    EXPECT_EQ(e.width() % 4 != 0, true) << "the fixture's canvas has row padding";
    if (c.sixteen) {
      ASSERT_EQ(w->mosaicData().width, e.width());
      ASSERT_EQ(w->mosaicData().height, e.height());
      EXPECT_EQ(w->mosaicData().values, deep.values);
    } else {
      EXPECT_TRUE(w->mosaicData().Empty());
    }
    // Unlike a crop, a mosaic leaves its sources as they were, marked or not.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(ReadBlockFile(SlotFilePath(n)).bytes, pictures[n].bytes);
    ExpectLocked(true);
    ExpectPillowReads(work, {{SlotFilePath(4), got}});
    Undo();
    // Undo must empty the added slot completely: its count, list entry, file, name, data and pixel
    // type. Anything left behind could be taken for part of the next image put there.
    EXPECT_EQ(M::OpenImageCount, 4);
    EXPECT_EQ(ListTexts().size(), 4u);
    EXPECT_FALSE(FileExists(SlotFilePath(4)));
    EXPECT_TRUE(M::SlotNames[4].empty());
    EXPECT_TRUE(M::SlotData[4].Empty());
    EXPECT_EQ(M::SlotPixelType[4], 0);
    EXPECT_FALSE(w->keep16());
    EXPECT_TRUE(w->mosaicData().Empty());
    for (int n = 0; n < 4; ++n) EXPECT_FALSE(w->marked(n));
    EXPECT_EQ(w->ui().Combo1->currentIndex(), 3);
    EXPECT_EQ(M::CurrentSlot, 3);
    ExpectLocked(false);
    w->close();
    Settle();
  }
}

TEST_F(AlignResult, AnEightBitSourceGivesNoFullDepthMosaic) {
  PutFitsSlot(0, SlotValues(0, 8, 6), 2, "a.fts");
  PutBitmapSlot(1, SlotPicture(1, 8, 6), "b.bmp");
  // Data of the bitmap's size left in its slot by an image closed before:
  // the pixel type decides, not whether data is there to paste.
  M::SlotData[1] = SlotValues(1, 8, 6);
  PutFitsSlot(2, SlotValues(2, 8, 6), 4, "c.fts");
  PutFitsSlot(3, SlotValues(3, 8, 6), 2, "d.fts");
  Show();
  w->mnuModeSel_Click(1);
  ASSERT_EQ(w->alignMode(), 1);
  struct Case {
    const char* label;
    int other;  // marked with slot 0, a 16-bit image
    bool keep16;
  } cases[] = {{"an 8-bit bitmap", 1, false},
               {"32-bit data is not 16-bit integer data", 2, false},
               {"two 16-bit images keep their data", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Mark(0, 1, 1);
    // One window serves all the cases. Undo at the end of each round clears the marks and frees
    // slot 4, so just these two slots are marked here.
    Mark(c.other, 2, 2);
    ui.Clear();
    Align();
    EXPECT_TRUE(ui.messages.empty()) << ui.LastText();
    // Checked before keep16, because a refused mosaic would also leave keep16 false and the data
    // empty, and the first two cases would then pass without a mosaic.
    ASSERT_EQ(M::OpenImageCount, 5) << "a mosaic was made";
    EXPECT_EQ(ListTexts()[4], "Mosaic...");
    EXPECT_EQ(w->keep16(), c.keep16);
    EXPECT_EQ(w->mosaicData().Empty(), !c.keep16);
    Undo();
    ASSERT_EQ(M::OpenImageCount, 4);
  }
}

TEST_F(AlignResult, MosaicNeedsAFreeSlot) {
  // With nine images open the mosaic takes index 9, the last slot. With ten there is no room, and
  // the refusal must keep the marks and leave the window unlocked.
  for (int open : {9, 10}) {
    SCOPED_TRACE(open);
    ResetModule();
    for (int n = 0; n < open; ++n) PutBitmapSlot(n, SlotPicture(n, 6, 5), "s" + std::to_string(n) + ".bmp");
    Show();
    w->mnuModeSel_Click(1);
    ASSERT_EQ(w->alignMode(), 1);
    Mark(2, 1, 1);
    Mark(5, 3, 2);
    ui.Clear();
    Align();
    if (open == 9) {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(M::OpenImageCount, 10);
      EXPECT_EQ(ListTexts()[9], "Mosaic...");
      EXPECT_TRUE(FileExists(SlotFilePath(9)));
      ExpectLocked(true);
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, "Only 10 files may be open at once.");
      EXPECT_EQ(ui.messages[0].caption, "FILE LIMIT");
      EXPECT_EQ(ui.messages[0].buttons, platform::Buttons::OK);
      EXPECT_EQ(M::OpenImageCount, 10);
      EXPECT_EQ(ListTexts().size(), 10u);
      EXPECT_TRUE(w->marked(2));
      ExpectLocked(false);
    }
    // In the first round the mosaic is still pending when the window closes; the answer is set
    // beforehand for a question about unsaved files.
    ui.answers = {platform::Answer::Yes};
    w->close();
    Settle();
  }
}

TEST_F(AlignResult, AMosaicTooLargeForABitmapIsRefused) {
  PutBitmapSlot(0, SlotPicture(0, 20000, 1), "a.bmp");
  PutBitmapSlot(1, SlotPicture(1, 20000, 1), "b.bmp");
  Show();
  w->mnuModeSel_Click(1);
  Mark(0, 0, 0);
  // Each image is within the limit by itself. With the marks at opposite ends, 19999 columns lie
  // on either side, and the canvas would be 19999 + 1 + 19999 = 39999 wide, above 32767.
  Mark(1, 19999, 0);
  ui.Clear();
  Align();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "ALIGN ERROR");
  EXPECT_NE(ui.messages[0].text.find("32767"), std::string::npos) << ui.messages[0].text;
  EXPECT_EQ(M::OpenImageCount, 2);
  EXPECT_FALSE(FileExists(SlotFilePath(2)));
  ExpectLocked(false);
}

TEST_F(AlignResult, ACropThatCannotFinishTakesBackTheSlotsAlreadyCropped) {
  PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
  PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
  PutBitmapSlot(2, SlotPicture(2, 12, 10), "c.bmp");
  const std::vector<uint8_t> first = ReadBytes(SlotFilePath(0));
  const std::vector<uint8_t> second = ReadBytes(SlotFilePath(1));
  Show();
  Mark(0, 4, 4);
  Mark(1, 5, 6);
  Mark(2, 3, 3);
  // The third slot's working bitmap is lost after it was marked.
  DeleteFile(SlotFilePath(2));
  ui.Clear();
  Align();
  // The refusal, then the lost slot's empty view is told.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].caption, "ALIGN ERROR");
  EXPECT_NE(ui.messages[0].text.find(SlotFilePath(2)), std::string::npos) << ui.messages[0].text;
  EXPECT_EQ(ui.messages[1].caption, "FILE OPEN ERROR");
  EXPECT_NE(ui.messages[1].text.find("The picture of " + SlotFilePath(2) + " cannot be shown"),
            std::string::npos)
      << ui.messages[1].text;
  EXPECT_EQ(ReadBytes(SlotFilePath(0)), first);
  EXPECT_EQ(ReadBytes(SlotFilePath(1)), second);
  // The first two slots must be back to their old bytes without their hold files staying behind,
  // so a later Align starts from a clear folder.
  for (int n = 0; n < 3; ++n) EXPECT_FALSE(FileExists(HoldFilePath(n)));
  EXPECT_FALSE(FileExists(ResultFilePath()));
  EXPECT_EQ(M::SlotNames[0], "a.bmp");
  EXPECT_EQ(M::SlotNames[1], "b.bmp");
  ExpectLocked(false);
  // The mark outlives the refusal, unlike after Undo.
  EXPECT_TRUE(w->marked(0));
}

TEST_F(AlignResult, AHoldFileThatCannotBeMadeChangesNothing) {
  PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
  PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
  const std::vector<uint8_t> first = ReadBytes(SlotFilePath(0));
  const std::vector<uint8_t> second = ReadBytes(SlotFilePath(1));
  Show();
  Mark(0, 4, 4);
  Mark(1, 5, 6);
  // Something that is not a file stands where slot 1's hold file goes.
  std::filesystem::create_directory(HoldFilePath(1));
  // The file inside keeps the directory from being removed as an empty one, so the hold file's
  // path stays blocked.
  WriteBytes(HoldFilePath(1) + "/inside", {1});
  ui.Clear();
  Align();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "ALIGN ERROR");
  EXPECT_NE(ui.messages[0].text.find(HoldFilePath(1)), std::string::npos) << ui.messages[0].text;
  EXPECT_EQ(ReadBytes(SlotFilePath(0)), first);
  EXPECT_EQ(ReadBytes(SlotFilePath(1)), second);
  // The path of slot 0's hold file was free, yet no copy may remain there when the whole crop is
  // given up.
  EXPECT_FALSE(FileExists(HoldFilePath(0)));
  EXPECT_FALSE(FileExists(ResultFilePath()));
  EXPECT_EQ(M::SlotNames[0], "a.bmp");
  EXPECT_EQ(M::SlotNames[1], "b.bmp");
  ExpectLocked(false);
}

TEST_F(AlignResult, ExitDuringACropDeletesTheHoldFiles) {
  PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
  PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
  Show();
  Mark(0, 4, 4);
  Mark(1, 5, 6);
  Align();
  ASSERT_TRUE(FileExists(HoldFilePath(0)));
  ASSERT_TRUE(FileExists(HoldFilePath(1)));
  // Exit deletes the window, and w would then point to freed memory. The QPointer turns null on
  // deletion and can still be asked afterwards.
  QPointer<frmAlign> alive(w);
  ui.Clear();
  // The question comes up inside the trigger call below, so its answer has to be in place first.
  ui.answers = {platform::Answer::Yes};
  w->ui().mnuFileSel[7]->trigger();
  Settle();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "UNSAVED FILES");
  EXPECT_TRUE(alive.isNull());
  for (int n = 0; n < 2; ++n) {
    EXPECT_FALSE(FileExists(HoldFilePath(n)));
    // Leaving the window removes the slots' working bitmaps as well as the hold files.
    EXPECT_FALSE(FileExists(SlotFilePath(n)));
  }
}

TEST_F(AlignResult, MarksCannotChangeWhileTheResultIsPending) {
  PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
  PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
  Show();
  Mark(0, 4, 4);
  Mark(1, 5, 6);
  Align();
  // A second click cannot crop again: the button is locked and the
  // handler waits for Save or Undo.
  w->cmdAlign_Click();
  // A second crop would put another tilde in front and give ~~a.bmp; the single one shows that the
  // handler returned early.
  EXPECT_EQ(M::SlotNames[0], "~a.bmp");
  // After the crop slot 1, the highest marked one, is on show, so the click lands on its picture
  // and must leave its mark in place.
  QTest::mouseClick(w->ui().picMark, Qt::RightButton, {}, QPoint(3, 3));
  EXPECT_TRUE(w->marked(1));
}

TEST_F(AlignResult, WithoutTheBitmapTemplateNothingChanges) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ResetModule();
    PutBitmapSlot(0, SlotPicture(0, 12, 10), "a.bmp");
    PutBitmapSlot(1, SlotPicture(1, 12, 10), "b.bmp");
    const std::vector<uint8_t> first = ReadBytes(SlotFilePath(0));
    Show();
    if (mode == 1) w->mnuModeSel_Click(1);
    ASSERT_EQ(w->alignMode(), mode);
    Mark(0, 4, 4);
    Mark(1, 5, 6);
    // The program's folder without its data files.
    TempDir empty;
    // Only Align runs with the empty folder, as setting up the slots needs the template too.
    M::AppPath = empty.path();
    ui.Clear();
    Align();
    // Restored before the first assertion that can end the test, so a failure does not leave the
    // path on a folder about to be deleted, and the next round can write its slots.
    M::AppPath = DataDir();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "ALIGN ERROR");
    EXPECT_NE(ui.messages[0].text.find("gr_8.bm_"), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(ReadBytes(SlotFilePath(0)), first);
    EXPECT_FALSE(FileExists(HoldFilePath(0)));
    // Slot 2 is where the mosaic of the second round would have gone.
    EXPECT_FALSE(FileExists(SlotFilePath(2)));
    EXPECT_FALSE(FileExists(ResultFilePath()));
    EXPECT_EQ(M::OpenImageCount, 2);
    EXPECT_EQ(M::SlotNames[0], "a.bmp");
    ExpectLocked(false);
    w->close();
    Settle();
  }
}

TEST_F(AlignResult, AMosaicWithoutRoomForItsFullDepthDataIsRefused) {
  // Two 16-bit images in a cross: a 4000 x 4000 canvas, 16 MB of bytes
  // but 64 MB of full-depth data, where only some 40 MB are left.
  PutFitsSlot(0, SlotValues(0, 4000, 1), 2, "row.fts");
  PutFitsSlot(1, SlotValues(1, 1, 4000), 2, "column.fts");
  Show();
  w->mnuModeSel_Click(1);
  Mark(0, 0, 0);
  Mark(1, 0, 0);
  ui.Clear();
  // The limit holds for Align alone. 40 << 20 is 41943040 bytes: enough for the 16000000 bytes of
  // the canvas, but not for the 4000 x 4000 x 4 = 64000000 bytes of single-precision data.
  test::RunWithAddressSpaceHeadroom(int64_t{40} << 20, [&] { Align(); });
  ASSERT_EQ(ui.messages.size(), 1u);
  // The canvases are asked for before any image is read: the first
  // marked image names the mosaic.
  EXPECT_EQ(ui.messages[0].caption, "MEMORY ERROR");
  EXPECT_EQ(ui.messages[0].text,
            "There is not enough memory to build the mosaic of \"row.fts\". Nothing was changed.");
  EXPECT_EQ(M::OpenImageCount, 2);
  EXPECT_EQ(ListTexts().size(), 2u);
  EXPECT_FALSE(FileExists(SlotFilePath(2)));
  EXPECT_FALSE(w->keep16());
  // The marks have to survive the refusal, because the second Align below runs without setting
  // them again.
  EXPECT_TRUE(w->marked(0));
  ExpectLocked(false);
  // With the memory there, the same marks give the 16-bit mosaic.
  Align();
  EXPECT_TRUE(w->keep16());
  EXPECT_EQ(w->mosaicData().width, 4000);
  EXPECT_EQ(w->mosaicData().height, 4000);
}
