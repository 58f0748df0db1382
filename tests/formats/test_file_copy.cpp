// A file copy streams: a file larger than the memory at hand is copied
// whole, a failing read or write is reported, and the target is then as it
// was, with nothing half-written beside it.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "formats/file_io.h"
#include "support/low_memory.h"
#include "support/test_support.h"

using namespace vt;
using namespace vt::test;

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// n bytes that differ from piece to piece, so a piece written twice or in
// the wrong place shows.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    v[i] = static_cast<uint8_t>(x >> 24);
  }
  return v;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileCopy : public ModuleTest {};

// In a child process whose files may not grow beyond limit bytes: exits 0
// when the copy reports its failure.
[[noreturn]] void CopyWithFilesLimited(const std::string& source, const std::string& target,
                                       rlim_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit cap{limit, limit};
  if (setrlimit(RLIMIT_FSIZE, &cap) != 0) std::_Exit(2);
  std::_Exit(CopyFile(source, target) ? 3 : 0);
}

TEST_F(FileCopy, AFileLargerThanTheMemoryAtHandIsCopiedWhole) {
  VT_SKIP_WITHOUT_ADDRESS_LIMITS();
  // 48 MiB and a few bytes, not a whole number of pieces, copied with 16 MiB
  // to spare: a copy that read the file whole could not be made.
  const size_t size = 48 * kMiB + 12345;
  ASSERT_GT(size, kCopyPieceBytes);
  const std::string source = Work("big.bmp"), target = Work("copy.bmp");
  WriteBytes(source, Pattern(size, 7));
  WriteBytes(target, Pattern(100, 9));  // an older, shorter file is overwritten
  EXPECT_SHORT_OF_MEMORY(nullptr, 16 * kMiB, [&]() -> std::string {
    const bool copied = CopyFile(source, target);
    LiftAddressSpaceCap();
    if (!copied) return "the copy failed";
    if (ReadBytes(target) != ReadBytes(source)) return "the copy differs";
    if (FilesIn(work.path()) != std::vector<std::string>{"big.bmp", "copy.bmp"})
      return "other files in the folder";
    return {};
  });
}

TEST_F(FileCopy, AFailingReadLeavesTheTargetAsItWas) {
  const std::string target = Work("copy.bmp");
  const std::vector<uint8_t> old = Pattern(100, 9);
  WriteBytes(target, old);
  // A folder opens for reading, but every read of it fails; a missing file
  // does not open at all.
  std::filesystem::create_directory(Work("folder"));
  for (const char* source : {"folder", "missing.bmp"}) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(CopyFile(Work(source), target));
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(FilesIn(work.path()), (std::vector<std::string>{"copy.bmp", "folder"}));
  }
}

TEST_F(FileCopy, AFailingWriteLeavesTheTargetAsItWasAndNoPartialFile) {
  const std::string source = Work("big.bmp"), target = Work("copy.bmp");
  WriteBytes(source, Pattern(3 * kCopyPieceBytes, 5));
  const std::vector<uint8_t> old = Pattern(100, 9);
  WriteBytes(target, old);
  // Files of this process may not grow beyond one piece and a half: the
  // second piece's write fails (as on a full disk).
  EXPECT_EXIT(CopyWithFilesLimited(source, target, kCopyPieceBytes * 3 / 2),
              testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(FilesIn(work.path()), (std::vector<std::string>{"big.bmp", "copy.bmp"}));
}

TEST_F(FileCopy, ACopyIntoALinkWritesTheFileItNames) {
  const std::string source = Work("a.bmp"), real = Work("real.bmp"), link = Work("link.bmp");
  WriteBytes(source, Pattern(kCopyPieceBytes + 1, 3));
  WriteBytes(real, Pattern(10, 4));
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(CopyFile(source, link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), ReadBytes(source));
}

}  // namespace
