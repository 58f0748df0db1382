// The slot store: independent copies per slot, the header text, loading a
// slot's data back, and the commit of a pending result.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include <string>
#include <vector>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "support/test_support.h"

namespace vt {
namespace {

namespace M = ModVT;

class SlotTest : public test::ModuleTest {
 protected:
  // A small working bitmap of w x h with every pixel = fill.
  void WriteBitmap(const std::string& path, uint32_t w, uint32_t h, uint8_t fill) {
    const uint32_t stride = (w + 3) / 4 * 4;
    std::vector<uint8_t> px(stride * h, fill);
    ASSERT_TRUE(WriteWorkingBitmap(path, DataFilePath("gr_8.bm_"), StandardFields(w, h, stride * h),
                                   px.data(), px.size()));
  }

  // Slot 2 named m31.fts with code 2, its working bitmap, a pending result
  // in "temp.bmp" and both histogram pictures.
  void SetUpSlot2(const std::string& name, Integer code) {
    M::OpenImageCount = 3;
    M::CurrentSlot = 2;
    M::SlotNames[2] = name;
    M::SlotPixelType[2] = code;
    WriteBitmap(SlotFilePath(2), 4, 2, 10);
    WriteBitmap(WorkFilePath("temp.bmp"), 9, 3, 200);
    test::WriteBytes(WorkFilePath("hist1.bmp"), {1});
    test::WriteBytes(WorkFilePath("hist2.bmp"), {2});
  }
};

TEST_F(SlotTest, CommitOfAPendingResultMarksTheSlotAndTakesTheResult) {
  SetUpSlot2("m31.fts", 2);
  const std::vector<uint8_t> result = test::ReadBytes(WorkFilePath("temp.bmp"));
  M::ResultPending = true;
  CommitResult();
  EXPECT_EQ(M::SlotNames[2], "~m31.fts");
  EXPECT_EQ(M::SlotPixelType[2], 1);
  EXPECT_EQ(M::CurrentImageName, "~m31.fts");
  EXPECT_EQ(test::ReadBytes(SlotFilePath(2)), result);
  for (const char* gone : {"temp.bmp", "hist1.bmp", "hist2.bmp"}) EXPECT_FALSE(FileExists(WorkFilePath(gone))) << gone;
  // The header values describe the committed image.
  EXPECT_EQ(M::ImageWidth, 9);
  EXPECT_EQ(M::ImageHeight, 3);
  EXPECT_EQ(M::RowStride, 12);
  EXPECT_EQ(M::PixelDataSize, 36);
  EXPECT_TRUE(M::ResultPending) << "the next window clears it";
  EXPECT_EQ(ui.yields, 2);
  EXPECT_TRUE(ui.messages.empty());
}

// Every commit of a result leaves the slot 8-bit: a name that already
// carries the mark (a file whose title begins with "~", or a slot committed
// before) keeps one "~", and the full-depth data, which no longer shows what
// the working bitmap holds, is released.
TEST_F(SlotTest, EveryCommitLeavesOneMarkAnEightBitTypeAndNoFullDepthData) {
  struct Case {
    const char* name;
    Integer code;
    const char* expectName;
  } cases[] = {{"m31.fts", 2, "~m31.fts"}, {"~m31.fts", 2, "~m31.fts"}, {"~~old.fit", -4, "~~old.fit"},
               {"sky.bmp", 1, "~sky.bmp"}, {"~", 4, "~"}};
  for (const Case& c : cases) {
    SetUpSlot2(c.name, c.code);
    M::SlotData[2].Resize(3, 2);
    M::SlotData[2].values.assign(6, 17.0f);
    M::SlotHeaders[2] = {"SIMPLE  =                    T"};
    M::ResultPending = true;
    CommitResult();
    EXPECT_EQ(M::SlotNames[2], c.expectName) << c.name;
    EXPECT_EQ(M::SlotPixelType[2], 1) << c.name;
    EXPECT_TRUE(M::SlotData[2].Empty()) << c.name;
    EXPECT_EQ(M::SlotHeaders[2].size(), 1u) << c.name << ": the header stays for the information dialog";
    EXPECT_EQ(M::CurrentImageName, c.expectName) << c.name;
    EXPECT_FALSE(FileExists(WorkFilePath("temp.bmp"))) << c.name;
    EXPECT_EQ(M::ImageWidth, 9) << c.name;
  }
}

TEST_F(SlotTest, MarkSlotProcessedAddsAtMostOneMark) {
  for (int round = 0; round < 3; ++round) MarkSlotProcessed(4);
  EXPECT_EQ(M::SlotNames[4], "~");
  M::SlotNames[4] = "a.fts";
  M::SlotPixelType[4] = 2;
  M::SlotData[4].Resize(1, 1);
  MarkSlotProcessed(4);
  MarkSlotProcessed(4);
  EXPECT_EQ(M::SlotNames[4], "~a.fts");
  EXPECT_EQ(M::SlotPixelType[4], 1);
  EXPECT_TRUE(M::SlotData[4].Empty());
  MarkSlotProcessed(10);  // outside the list: nothing
  MarkSlotProcessed(-1);
  EXPECT_TRUE(HasProcessedMark("~x"));
  EXPECT_FALSE(HasProcessedMark("x~"));
  EXPECT_FALSE(HasProcessedMark(""));
}

TEST_F(SlotTest, CommitWithNothingPendingDropsTheScratchFiles) {
  SetUpSlot2("m31.fts", 2);
  const std::vector<uint8_t> slotFile = test::ReadBytes(SlotFilePath(2));
  M::ResultPending = false;
  CommitResult();
  EXPECT_EQ(test::ReadBytes(SlotFilePath(2)), slotFile);
  for (const char* gone : {"temp.bmp", "hist1.bmp", "hist2.bmp"}) EXPECT_FALSE(FileExists(WorkFilePath(gone))) << gone;
  EXPECT_EQ(M::SlotNames[2], "m31.fts");
  EXPECT_EQ(M::SlotPixelType[2], 2);
  EXPECT_EQ(M::CurrentImageName, "m31.fts");
  EXPECT_FALSE(M::ResultPending);
}

TEST_F(SlotTest, CommitWithoutAResultFileKeepsTheSlotsImage) {
  SetUpSlot2("m31.fts", 2);
  M::SlotData[2].Resize(2, 2);
  DeleteFile(WorkFilePath("temp.bmp"));
  const std::vector<uint8_t> slotFile = test::ReadBytes(SlotFilePath(2));
  M::ResultPending = true;
  CommitResult();
  EXPECT_EQ(test::ReadBytes(SlotFilePath(2)), slotFile);
  EXPECT_EQ(M::ImageWidth, 4);
  EXPECT_TRUE(ui.messages.empty());
  // Nothing was committed: the slot keeps its name, type and data.
  EXPECT_EQ(M::SlotNames[2], "m31.fts");
  EXPECT_EQ(M::SlotPixelType[2], 2);
  EXPECT_FALSE(M::SlotData[2].Empty());
}

TEST_F(SlotTest, StoreSlotOutsideTheListChangesNothing) {
  M::FitsFileSizeText = "5760";
  M::PixelType = 2;
  M::ImageData.Resize(2, 2);
  M::FitsHeaderCards = {"SIMPLE"};
  for (int slot : {10, -1}) {
    StoreSlot(slot);
    for (int i = 0; i < kSlotCount; ++i) {
      EXPECT_TRUE(M::SlotFileSizes[i].empty());
      EXPECT_EQ(M::SlotPixelType[i], 0);
      EXPECT_TRUE(M::SlotData[i].Empty());
      EXPECT_TRUE(M::SlotHeaders[i].empty());
    }
  }
}

TEST_F(SlotTest, StoredSlotIsAnIndependentCopy) {
  M::FitsFileSizeText = "23040";
  M::PixelType = -4;
  M::ImageData.Resize(3, 2);
  const std::vector<float> values = {-1.5f, 0, 7, 100.25f, 3, -8};
  M::ImageData.values = values;
  M::FitsHeaderCards = {"SIMPLE  =                    T", "END"};
  M::SlotNames[0] = "a.fts";
  StoreSlot(0);
  EXPECT_EQ(M::SlotFileSizes[0], "23040");
  EXPECT_EQ(M::SlotPixelType[0], -4);
  EXPECT_EQ(M::SlotNames[0], "a.fts");
  for (float& v : M::ImageData.values) v *= 10;
  M::FitsHeaderCards[0] = "changed";
  EXPECT_EQ(M::SlotData[0].values, values);
  EXPECT_EQ(M::SlotHeaders[0][0], "SIMPLE  =                    T");
  M::CurrentSlot = 0;
  LoadSlotData();
  EXPECT_EQ(M::ImageData.values, values);
  EXPECT_EQ(M::ImageData.width, 3);
  EXPECT_EQ(M::DataMin, -8.0f);
  EXPECT_EQ(M::DataMax, 100.25f);
  // Empty data leave the scan's start values.
  M::CurrentSlot = 1;
  LoadSlotData();
  EXPECT_EQ(M::DataMin, 3.4028E+38f);
  EXPECT_EQ(M::DataMax, -3.4028E+38f);
}

TEST_F(SlotTest, StoreSlotSharesTheDataAndNeedsNoMemoryOfItsSize) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  M::FitsFileSizeText = "100";
  M::PixelType = 2;
  M::ImageData.Resize(2, 1);
  M::FitsHeaderCards = {"OLD"};
  ASSERT_TRUE(StoreSlot(4));
  // 128 MB of data with only a little address space to spare: the slot takes
  // the block the open image holds, not a copy of it.
  M::FitsFileSizeText = "999";
  M::PixelType = -4;
  M::ImageData.Resize(8192, 4096);
  M::ImageData(8191, 4095) = 7.5f;
  M::FitsHeaderCards = {"NEW"};
  bool stored = false;
  const bool threw = test::RunWithAddressSpaceHeadroom(int64_t{32} << 20, [&] { stored = StoreSlot(4); });
  EXPECT_FALSE(threw);
  EXPECT_TRUE(stored);
  EXPECT_EQ(M::SlotFileSizes[4], "999");
  EXPECT_EQ(M::SlotPixelType[4], -4);
  EXPECT_EQ(M::SlotData[4].width, 8192);
  EXPECT_TRUE(M::SlotData[4].values.SharesWith(M::ImageData.values));
  EXPECT_EQ(M::SlotHeaders[4], std::vector<std::string>{"NEW"});
  // A change of the open image's data now needs the copy, and without the
  // memory for it the change fails before either array is touched.
  const bool changeThrew = test::RunWithAddressSpaceHeadroom(int64_t{32} << 20, [&] { M::ImageData(0, 0) = 1.0f; });
  EXPECT_TRUE(changeThrew);
  EXPECT_EQ(M::SlotData[4](0, 0), 0.0f);
  EXPECT_EQ(M::ImageData(0, 0), 0.0f);
  EXPECT_FALSE(StoreSlot(10));  // outside the list: nothing stored
}

TEST_F(SlotTest, StoredDataStaysAsStoredWhenEitherCopyChanges) {
  M::PixelType = 2;
  M::ImageData.Resize(3, 2);
  for (int i = 0; i < 6; ++i) M::ImageData.values[static_cast<size_t>(i)] = static_cast<Single>(i);
  ASSERT_TRUE(StoreSlot(1));
  ASSERT_TRUE(StoreSlot(2));
  M::ImageData(1, 1) = 40.0f;
  EXPECT_EQ(M::SlotData[1](1, 1), 4.0f);
  EXPECT_EQ(M::SlotData[2](1, 1), 4.0f);
  M::SlotData[1](2, 0) = -9.0f;
  EXPECT_EQ(M::SlotData[2](2, 0), 2.0f);
  EXPECT_EQ(M::ImageData(2, 0), 2.0f);
  EXPECT_EQ(M::ImageData(1, 1), 40.0f);
  // Loading a slot shares its block again; the slots keep theirs.
  M::CurrentSlot = 1;
  LoadSlotData();
  EXPECT_TRUE(M::ImageData.values.SharesWith(M::SlotData[1].values));
  EXPECT_EQ(M::DataMin, -9.0f);
  EXPECT_EQ(M::DataMax, 5.0f);
  M::ImageData.values.assign(6, 1.0f);
  EXPECT_EQ(M::SlotData[1](2, 0), -9.0f);
}

TEST_F(SlotTest, HeaderTextHasOneLinePerCard) {
  std::vector<std::string> cards;
  std::string expect;
  for (int i = 0; i < 10; ++i) {
    std::string c = "CARD" + std::to_string(i);
    c.resize(80, ' ');
    cards.push_back(c);
    expect += c + "\r\n";
  }
  M::SlotHeaders[3] = cards;
  EXPECT_EQ(HeaderText(3), expect);
  EXPECT_EQ(HeaderText(3).size(), 10u * 82u);
}

}  // namespace
}  // namespace vt
