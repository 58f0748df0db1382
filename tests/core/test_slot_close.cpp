#include <gtest/gtest.h>

#include "core/ModVT.h"
#include "core/slot_close.h"
#include "core/workfiles.h"
#include "support/test_support.h"

using namespace vt;
using vt::test::ModuleTest;

namespace {
// Three slots: a bitmap, a 16-bit FITS image and a 32-bit float FITS image,
// each working bitmap holding its own marker byte.
class SlotClose : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    const char* names[] = {"a.bmp", "b.fts", "c.fit"};
    const Integer types[] = {1, 2, -4};
    for (int n = 0; n < 3; ++n) {
      test::WriteBytes(SlotFilePath(n), {static_cast<uint8_t>(0xA0 + n)});
      ModVT::SlotNames[n] = names[n];
      ModVT::SlotPixelType[n] = types[n];
      if (n > 0) {
        ModVT::SlotFileSizes[n] = std::to_string(5760 * n);
        ModVT::SlotHeaders[n] = {std::string("SIMPLE  = T ") + char('0' + n), "END"};
        ModVT::SlotData[n].Resize(2, 1);
        ModVT::SlotData[n](0, 0) = 100.0f * n;
      }
    }
    ModVT::OpenImageCount = 3;
  }
  // The marker byte of slot n's working bitmap, -1 when it has none.
  int Marker(int n) {
    if (!FileExists(SlotFilePath(n))) return -1;
    auto b = test::ReadBytes(SlotFilePath(n));
    return b.size() == 1 ? b[0] : -2;
  }
  void ExpectFree(int n) {
    EXPECT_EQ(Marker(n), -1) << n;
    EXPECT_EQ(ModVT::SlotNames[n], "") << n;
    EXPECT_EQ(ModVT::SlotPixelType[n], 0) << n;
    EXPECT_EQ(ModVT::SlotFileSizes[n], "0") << n;
    EXPECT_TRUE(ModVT::SlotHeaders[n].empty()) << n;
    EXPECT_TRUE(ModVT::SlotData[n].Empty()) << n;
  }
};
}  // namespace

TEST_F(SlotClose, ClosingSlotZeroMovesTheLaterSlotsDown) {
  ModVT::CurrentSlot = 0;
  CloseCurrentSlot();
  EXPECT_EQ(ModVT::OpenImageCount, 2);
  EXPECT_EQ(ModVT::CurrentSlot, 1);  // the last, the image opened third
  EXPECT_EQ(Marker(0), 0xA1);
  EXPECT_EQ(Marker(1), 0xA2);
  EXPECT_EQ(ModVT::SlotNames[0], "b.fts");
  EXPECT_EQ(ModVT::SlotNames[1], "c.fit");
  EXPECT_EQ(ModVT::SlotPixelType[0], 2);
  EXPECT_EQ(ModVT::SlotPixelType[1], -4);
  EXPECT_EQ(ModVT::SlotFileSizes[0], "5760");
  EXPECT_EQ(ModVT::SlotHeaders[1][0], "SIMPLE  = T 2");
  EXPECT_EQ(ModVT::SlotData[0](0, 0), 100.0f);
  EXPECT_EQ(ModVT::SlotData[1](0, 0), 200.0f);
  ExpectFree(2);
}

TEST_F(SlotClose, ClosingTheLastSlotLeavesTheOthers) {
  ModVT::CurrentSlot = 2;
  CloseCurrentSlot();
  EXPECT_EQ(ModVT::OpenImageCount, 2);
  EXPECT_EQ(ModVT::CurrentSlot, 1);
  EXPECT_EQ(Marker(0), 0xA0);
  EXPECT_EQ(Marker(1), 0xA1);
  EXPECT_EQ(ModVT::SlotNames[1], "b.fts");
  EXPECT_EQ(ModVT::SlotData[1](0, 0), 100.0f);
  ExpectFree(2);
}

TEST_F(SlotClose, AMarkedFitsSlotIsReleasedWhateverItsName) {
  // A processed FITS image: the "~" mark does not keep its data alive, and
  // neither does a name that no longer ends in a FITS extension.
  ModVT::SlotNames[1] = "~b.fts";
  ModVT::SlotNames[2] = "c.fits.old";
  ModVT::CurrentSlot = 1;
  CloseCurrentSlot();
  EXPECT_EQ(ModVT::SlotNames[1], "c.fits.old");
  EXPECT_EQ(ModVT::SlotData[1](0, 0), 200.0f);
  EXPECT_EQ(Marker(1), 0xA2);
  ExpectFree(2);
  ModVT::CurrentSlot = 1;
  CloseCurrentSlot();
  ExpectFree(1);
  EXPECT_EQ(ModVT::OpenImageCount, 1);
  EXPECT_EQ(ModVT::CurrentSlot, 0);
}

TEST_F(SlotClose, ClosingEverySlotEndsAtMinusOne) {
  for (int left = 2; left >= 0; --left) {
    ModVT::CurrentSlot = 0;
    CloseCurrentSlot();
    EXPECT_EQ(ModVT::OpenImageCount, left);
    EXPECT_EQ(ModVT::CurrentSlot, left - 1);
  }
  for (int n = 0; n < 3; ++n) ExpectFree(n);
  // With nothing open, or no current slot, nothing changes.
  CloseCurrentSlot();
  EXPECT_EQ(ModVT::OpenImageCount, 0);
  ModVT::OpenImageCount = 1;
  ModVT::SlotNames[0] = "x.bmp";
  ModVT::CurrentSlot = -1;
  CloseCurrentSlot();
  EXPECT_EQ(ModVT::OpenImageCount, 1);
  EXPECT_EQ(ModVT::SlotNames[0], "x.bmp");
}

TEST_F(SlotClose, AMissingLaterFileLeavesNoStaleImageBelow) {
  DeleteFile(SlotFilePath(2));
  ModVT::CurrentSlot = 0;
  CloseCurrentSlot();
  EXPECT_EQ(Marker(0), 0xA1);
  // Slot 1 is now c.fit, whose file was gone: it does not show b.fts's image.
  EXPECT_EQ(Marker(1), -1);
  EXPECT_EQ(ModVT::SlotNames[1], "c.fit");
}
