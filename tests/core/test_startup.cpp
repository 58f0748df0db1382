#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/ModVT.h"
#include "core/startup.h"
#include "core/workfiles.h"
#include "support/test_support.h"

using namespace vt;
using vt::test::ModuleTest;

namespace {
SettingsReader FromMap(std::map<std::string, std::string> m) {
  return [m](const std::string& key) -> std::optional<std::string> {
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    return it->second;
  };
}
}  // namespace

class Startup : public ModuleTest {};

TEST_F(Startup, FirstRunGivesTheDefaults) {
  ReadStartupSettings(FromMap({}));
  EXPECT_EQ(ModVT::DefaultDir, "C:\\My Documents");
  EXPECT_EQ(ModVT::SaveDir, "C:\\My Documents");
  EXPECT_EQ(ModVT::MagMode, 1);
  EXPECT_EQ(ModVT::RasterCycles, 5);
  EXPECT_EQ(ModVT::FileTypeIndex, 2);
  EXPECT_EQ(ModVT::PseudoColorScheme, 0);
}

TEST_F(Startup, StoredNumbersAreRoundedOrFallBackToTheDefault) {
  struct Case {
    const char* stored;
    Integer raster;  // expected RasterCycles
  } cases[] = {{"7.5", 8}, {"6.5", 6}, {"abc", 5}, {"99999", 5}, {"-32769", 5}, {" 3 ", 3},
               {"", 5},    {"1e1", 10}, {"nan", 5}, {"-2", -2}};
  for (const Case& c : cases) {
    ReadStartupSettings(FromMap({{"Raster", c.stored}}));
    EXPECT_EQ(ModVT::RasterCycles, c.raster) << "stored \"" << c.stored << "\"";
  }
}

TEST_F(Startup, EachKeyHasItsOwnDefault) {
  ReadStartupSettings(FromMap({{"Mag", "x"}, {"FileType", "x"}, {"PColor", "7"}, {"Raster", "x"},
                               {"DefaultDir", "/data/fits"}, {"SaveDir", "/data/out"}}));
  EXPECT_EQ(ModVT::MagMode, 1);
  EXPECT_EQ(ModVT::FileTypeIndex, 2);
  EXPECT_EQ(ModVT::RasterCycles, 5);
  // Stored values are taken without a range check.
  EXPECT_EQ(ModVT::PseudoColorScheme, 7);
  EXPECT_EQ(ModVT::DefaultDir, "/data/fits");
  EXPECT_EQ(ModVT::SaveDir, "/data/out");
}

TEST_F(Startup, StartValues) {
  ModVT::OpenImageCount = 4;
  ModVT::KeepWorkFiles = false;
  ModVT::ResultPending = true;
  ModVT::WindowLeft = 300;
  ModVT::DeconvRadius = 7;
  SetStartValues("/opt/tandry");
  EXPECT_EQ(ModVT::OpenImageCount, 0);
  EXPECT_TRUE(ModVT::KeepWorkFiles);
  EXPECT_FALSE(ModVT::ResultPending);
  EXPECT_EQ(ModVT::WindowLeft, 0);
  EXPECT_EQ(ModVT::WindowTop, 0);
  EXPECT_EQ(ModVT::AppPath, "/opt/tandry");
  EXPECT_EQ(ModVT::DeconvRadius, 3.0f);
  EXPECT_EQ(ModVT::DeconvMode, -1);
  EXPECT_EQ(ModVT::AutoAdjustRadius, 5);
  EXPECT_EQ(ModVT::AutoAdjustThreshold, 10);
  EXPECT_EQ(ModVT::ScaleExponent, 1.0f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ModVT::BitValue[i], 1 << i);
  EXPECT_EQ(ModVT::ByteBits[0], "00000000");
  EXPECT_EQ(ModVT::ByteBits[5], "00000101");
  EXPECT_EQ(ModVT::ByteBits[255], "11111111");
}

TEST_F(Startup, LeftoverWorkFilesAreDeletedButExpandStays) {
  // The staged results too ("new-..."), which an end during a step leaves.
  std::vector<std::string> leftovers = {"3temp.bmp", "3hold.bmp",     "0temp.bmp",     "9hold.bmp",
                                        "temp.bmp",  "dummy.bmp",     "hist1.bmp",     "hist2.bmp",
                                        "new-temp.bmp", "new-dummy.bmp", "new-expand.bmp"};
  for (const auto& f : leftovers) test::WriteBytes(Work(f), {1, 2, 3});
  test::WriteBytes(Work("expand.bmp"), {1});
  test::WriteBytes(Work("notes.txt"), {1});
  DeleteLeftoverWorkFiles();
  for (const auto& f : leftovers) EXPECT_FALSE(FileExists(Work(f))) << f;
  EXPECT_TRUE(FileExists(Work("expand.bmp")));
  EXPECT_TRUE(FileExists(Work("notes.txt")));
  // Nothing left: no failure, no message.
  DeleteLeftoverWorkFiles();
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Startup, WindowUnloadKeepsOrDeletesSlotFiles) {
  ModVT::OpenImageCount = 2;
  for (const char* f : {"0temp.bmp", "1temp.bmp", "2temp.bmp", "temp.bmp", "expand.bmp", "dummy.bmp",
                        "new-dummy.bmp"})
    test::WriteBytes(Work(f), {1});
  DeleteWindowWorkFiles();  // a switch: KeepWorkFiles is true
  EXPECT_FALSE(FileExists(Work("new-dummy.bmp")));
  EXPECT_TRUE(FileExists(Work("0temp.bmp")));
  EXPECT_TRUE(FileExists(Work("1temp.bmp")));
  EXPECT_FALSE(FileExists(Work("temp.bmp")));
  EXPECT_FALSE(FileExists(Work("expand.bmp")));
  EXPECT_FALSE(FileExists(Work("dummy.bmp")));
  ModVT::KeepWorkFiles = false;  // Exit
  DeleteWindowWorkFiles();
  EXPECT_FALSE(FileExists(Work("0temp.bmp")));
  EXPECT_FALSE(FileExists(Work("1temp.bmp")));
  // Only slots in use are the window's to delete.
  EXPECT_TRUE(FileExists(Work("2temp.bmp")));
}

TEST(WorkFolder, SecondCopyWorksInAPrivateFolder) {
  test::TempDir base;
  ASSERT_TRUE(AcquireWorkFolder(base.path()));
  std::string first = ModVT::WorkPath;
  EXPECT_EQ(first, base.path() + "/work");
  // A second lock from another open file description fails like a second process.
  int fd = ::open((first + "/.lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  ReleaseWorkFolder();
  // Released: the shared folder is free again.
  ASSERT_TRUE(AcquireWorkFolder(base.path()));
  EXPECT_EQ(ModVT::WorkPath, first);
  ReleaseWorkFolder();
  ModVT::WorkPath.clear();
}

namespace {
// A second copy of the program in a process of its own: it takes a working
// folder under base (a private one, since the test holds the shared one),
// writes a slot bitmap and an enlargement there, reports the folder through
// a pipe and waits to be killed.
struct SecondCopy {
  pid_t pid = -1;
  std::string folder;
  SecondCopy() = default;
  SecondCopy(SecondCopy&& o) noexcept : pid(o.pid), folder(std::move(o.folder)) { o.pid = -1; }
  SecondCopy& operator=(SecondCopy&&) = delete;
  // However the test ends, no copy outlives it.
  ~SecondCopy() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};
SecondCopy StartSecondCopy(const std::string& base) {
  int fds[2];
  if (::pipe(fds) != 0) return SecondCopy();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string path;
    if (AcquireWorkFolder(base)) {
      test::WriteBytes(SlotFilePath(0), {1, 2, 3});
      test::WriteBytes(EnlargementFilePath(), {4});
      path = ModVT::WorkPath;
    }
    path += "\n";
    if (::write(fds[1], path.data(), path.size()) < 0) ::_exit(2);
    // Bounded, should the test never come to kill it.
    for (int i = 0; i < 600; ++i) ::sleep(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  SecondCopy copy;
  copy.pid = pid;
  char c;
  while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') copy.folder += c;
  ::close(fds[0]);
  return copy;
}
void Kill(SecondCopy& copy) {
  if (copy.pid <= 0) return;
  ::kill(copy.pid, SIGKILL);
  ::waitpid(copy.pid, nullptr, 0);
  copy.pid = -1;
}
}  // namespace

// A copy killed with SIGKILL leaves its private folder, lock and images
// behind; the next start deletes it, but never the folder of a copy that
// still runs.
TEST(WorkFolder, AKilledCopysPrivateFolderIsDeletedAtTheNextStart) {
  test::TempDir base;
  ASSERT_TRUE(AcquireWorkFolder(base.path()));
  const std::string shared = ModVT::WorkPath;
  SecondCopy killed = StartSecondCopy(base.path());
  SecondCopy running = StartSecondCopy(base.path());
  ASSERT_GT(killed.pid, 0);
  ASSERT_GT(running.pid, 0);
  for (const SecondCopy* c : {&killed, &running}) {
    ASSERT_EQ(c->folder.rfind(base.path() + "/work-", 0), 0u) << c->folder;
    EXPECT_TRUE(FileExists(c->folder + "/0temp.bmp"));
    EXPECT_TRUE(FileExists(c->folder + "/expand.bmp"));
  }
  EXPECT_NE(killed.folder, running.folder);
  Kill(killed);
  // What the kill left is all still there.
  EXPECT_TRUE(FileExists(killed.folder + "/0temp.bmp"));
  EXPECT_TRUE(FileExists(killed.folder + "/.lock"));
  // A folder without a lock file is not a copy's working folder: kept.
  std::filesystem::create_directory(base.File("work-nolock"));

  ReleaseWorkFolder();
  ASSERT_TRUE(AcquireWorkFolder(base.path()));
  EXPECT_EQ(ModVT::WorkPath, shared);
  EXPECT_FALSE(std::filesystem::exists(killed.folder));
  EXPECT_TRUE(FileExists(running.folder + "/0temp.bmp")) << "a running copy's folder stays";
  EXPECT_TRUE(std::filesystem::exists(base.File("work-nolock")));
  EXPECT_TRUE(std::filesystem::exists(shared));

  // Once that copy is gone too, its folder goes at the next start.
  Kill(running);
  ReleaseWorkFolder();
  ASSERT_TRUE(AcquireWorkFolder(base.path()));
  EXPECT_FALSE(std::filesystem::exists(running.folder));
  ReleaseWorkFolder();
  ModVT::WorkPath.clear();
}

TEST(WorkFolder, AnUnusableBaseFallsBackToAPrivateTemporaryFolder) {
  // Working files must never land in the process's current folder: when the
  // per-user folder cannot be made, a private folder under the system's
  // temporary folder takes its place and is removed again on release.
  ASSERT_TRUE(AcquireWorkFolder("/proc/no-such-base"));
  const std::string path = ModVT::WorkPath;
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.rfind(std::filesystem::temp_directory_path().string(), 0), 0u) << path;
  EXPECT_EQ(SlotFilePath(0), path + "/0temp.bmp");
  test::WriteBytes(SlotFilePath(0), {1});
  EXPECT_TRUE(FileExists(SlotFilePath(0)));
  ReleaseWorkFolder();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(ModVT::WorkPath.empty());
}

TEST(WorkFiles, ReplaceOnlyWhenTheSourceExists) {
  test::TempDir d;
  test::WriteBytes(d.File("target"), {7, 7});
  EXPECT_FALSE(ReplaceFile(d.File("missing"), d.File("target")));
  EXPECT_EQ(test::ReadBytes(d.File("target")), (std::vector<uint8_t>{7, 7}));
  test::WriteBytes(d.File("source"), {1});
  EXPECT_TRUE(ReplaceFile(d.File("source"), d.File("target")));
  EXPECT_EQ(test::ReadBytes(d.File("target")), (std::vector<uint8_t>{1}));
  EXPECT_FALSE(FileExists(d.File("source")));
  EXPECT_EQ(TitleOf("/a/b/m31.fts"), "m31.fts");
  EXPECT_EQ(FolderOf("/a/b/m31.fts"), "/a/b");
}
