// Fixtures of the aligner's Align, Undo and Save tests: slots put straight
// into the shared state, marks set through the probe, and the crop and
// mosaic worked out here from their index rules.
#pragma once
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <algorithm>
#include <vector>

#include "app/picture_box.h"
#include "gui/gui_support.h"
#include "gui/multi_probe.h"
#include "gui/multi_support.h"
#include "gui/save_support.h"
#include "multi/frmAlign.h"

namespace vt::test {

// A bitmap slot's picture: a pattern that differs per slot and per pixel.
inline PixelBlock SlotPicture(int n, int w, int h) {
  return MakeBlock(w, h, [n](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13 + n * 50 + 1) & 255); });
}

// Full-depth data of a FITS slot (FITS rows): whole numbers that differ per slot.
inline SingleArray2D SlotValues(int n, int w, int h, Single scale = 1.0f) {
  return MakeData(w, h, [n, scale](int x, int y) {
    return static_cast<Single>((x * 101 + y * 37 + n * 1000) % 30000) * scale;
  });
}

// The crop extents from the marks, straight from their rule.
struct RefCrop {
  int left = 10000, below = 10000, right = 10000, above = 10000;
  int width() const { return left + right + 1; }
  int height() const { return below + above + 1; }
};
inline RefCrop RefCropOf(const std::vector<SlotMark>& marks) {
  RefCrop c;
  for (const SlotMark& m : marks) {
    c.left = std::min<int>(c.left, m.x);
    c.below = std::min<int>(c.below, m.y);
    c.right = std::min<int>(c.right, m.lastColumn - m.x);
    c.above = std::min<int>(c.above, m.lastRow - m.y);
  }
  return c;
}
// WorkBytes(m * i + j) = PixelBytes(RowStride * (y - CropBelow + i) + x - CropLeft + j).
inline std::vector<uint8_t> RefCropBytes(const PixelBlock& src, const SlotMark& mk, const RefCrop& c) {
  const int m = (c.width() + 3) / 4 * 4;
  std::vector<uint8_t> out(static_cast<size_t>(m) * c.height(), 0);
  for (int i = 0; i <= c.below + c.above; ++i)
    for (int j = 0; j <= c.left + c.right; ++j)
      out[static_cast<size_t>(m) * i + j] =
          src.bytes[static_cast<size_t>(src.stride) * (mk.y - c.below + i) + mk.x - c.left + j];
  return out;
}

struct RefMosaic {
  int left = 0, below = 0, right = 0, above = 0;
  int width() const { return left + right + 1; }
  int height() const { return below + above + 1; }
  int stride() const { return (width() + 3) / 4 * 4; }
};
inline RefMosaic RefMosaicOf(const std::vector<SlotMark>& marks) {
  RefMosaic e;
  for (const SlotMark& m : marks) {
    e.left = std::max<int>(e.left, m.x);
    e.below = std::max<int>(e.below, m.y);
    e.right = std::max<int>(e.right, m.lastColumn - m.x);
    e.above = std::max<int>(e.above, m.lastRow - m.y);
  }
  return e;
}

// The aligner on the slots the test put into the shared state.
class AlignTest : public GuiTest {
 protected:
  void Show() {
    w = new frmAlign;  // deletes itself when closed
    w->show();
    Settle();
  }
  void Mark(int slot, int x, int y) {
    const PixelBlock b = ReadBlockFile(SlotFilePath(slot));
    MultiProbe::Mark(*w, slot, SlotMark{static_cast<Integer>(x), static_cast<Integer>(y),
                                       static_cast<Integer>(b.width - 1),
                                       static_cast<Integer>(b.height - 1)});
  }
  void Align() { w->ui().cmdAlign->click(); }
  void Save() { w->ui().cmdSave->click(); }
  void Undo() { w->ui().cmdCancel->click(); }
  std::vector<std::string> ListTexts() const {
    std::vector<std::string> out;
    for (int i = 0; i < w->ui().Combo1->count(); ++i)
      out.push_back(w->ui().Combo1->itemText(i).toStdString());
    return out;
  }
  // The locked state of a pending result, or the free state.
  void ExpectLocked(bool locked) const {
    const auto& c = w->ui();
    EXPECT_EQ(c.cmdAlign->isEnabled(), !locked);
    EXPECT_EQ(c.cmdSave->isEnabled(), locked);
    EXPECT_EQ(c.cmdCancel->isEnabled(), locked);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(c.mnuFileSel[i]->isEnabled(), !locked) << "File " << i;
    EXPECT_TRUE(c.mnuFileSel[7]->isEnabled());
    for (int i : {0, 1}) EXPECT_EQ(c.mnuToolSel[i]->isEnabled(), !locked) << "Tools " << i;
    for (int i : {0, 1, 3}) EXPECT_EQ(c.mnuModeSel[i]->isEnabled(), !locked) << "Mode " << i;
    EXPECT_EQ(c.Toolbar1->isEnabled(), !locked);
    for (QAction* a : c.mnuHelpSel)
      if (!a->isSeparator()) {
        EXPECT_TRUE(a->isEnabled());
      }
    EXPECT_TRUE(c.Combo1->isEnabled());
    EXPECT_EQ(w->unsavedResult(), locked);
  }
  frmAlign* w = nullptr;
};

}  // namespace vt::test
