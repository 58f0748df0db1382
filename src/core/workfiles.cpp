#include "core/workfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/ModVT.h"

namespace vt {

namespace fs = std::filesystem;

std::string DataFilePath(const std::string& name) { return JoinPath(ModVT::AppPath, name); }
std::string WorkFilePath(const std::string& name) { return JoinPath(ModVT::WorkPath, name); }
std::string SlotFileName(int slot) { return std::to_string(slot) + "temp.bmp"; }
std::string HoldFileName(int slot) { return std::to_string(slot) + "hold.bmp"; }
std::string SlotFilePath(int slot) { return WorkFilePath(SlotFileName(slot)); }
std::string HoldFilePath(int slot) { return WorkFilePath(HoldFileName(slot)); }
std::string ResultFilePath() { return WorkFilePath(kResultFile); }
std::string EffectFilePath() { return WorkFilePath(kEffectFile); }
std::string EnlargementFilePath() { return WorkFilePath(kEnlargementFile); }
std::string HistogramFilePath(int which) { return WorkFilePath(kHistogramFiles[which == 2 ? 1 : 0]); }

bool IsWorkingFileName(const std::string& name) {
  for (const char* fixed : {kResultFile, kEffectFile, kEnlargementFile, kHistogramFiles[0],
                            kHistogramFiles[1], ".lock"})
    if (name == fixed) return true;
  for (int n = 0; n < kSlotCount; ++n)
    if (name == SlotFileName(n) || name == HoldFileName(n)) return true;
  return false;
}

std::string StagedWorkFilePath(const std::string& name) { return WorkFilePath("new-" + name); }

namespace {
int g_lockFd = -1;
bool g_privateFolder = false;

std::string DefaultBase() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return JoinPath(xdg, "Tandry_2");
  const char* home = std::getenv("HOME");
  std::string h = (home && *home) ? home : "/tmp";
  return JoinPath(JoinPath(h, ".local/share"), "Tandry_2");
}

// The lock of a folder a running copy holds, taken without waiting; -1 when
// it is held (or the lock file cannot be opened). Never creates the file.
int TryLockExisting(const std::string& folder) {
  std::string lock = JoinPath(folder, ".lock");
  int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Deletes every private working folder under parent whose name begins with
// prefix and whose lock nobody holds: what a copy that crashed (or was
// killed) left. A folder a running copy holds is never touched, nor one
// without a lock file (a copy between making its folder and locking it).
void DeleteAbandonedFolders(const std::string& parent, const std::string& prefix) {
  std::error_code ec;
  fs::directory_iterator it(parent, ec);
  if (ec) return;
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || name.size() <= prefix.size()) continue;
    std::error_code ec2;
    if (!e.is_directory(ec2) || e.is_symlink(ec2)) continue;
    const std::string folder = e.path().string();
    if (folder == ModVT::WorkPath) continue;
    int fd = TryLockExisting(folder);
    if (fd < 0) continue;
    // Held while deleting, so a copy that looks at the same time sees it taken.
    fs::remove_all(folder, ec2);
    ::close(fd);
  }
}

int LockFolder(const std::string& folder) {
  std::string lock = JoinPath(folder, ".lock");
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

bool AcquireWorkFolder(const std::string& baseIn) {
  ReleaseWorkFolder();
  std::string base = baseIn.empty() ? DefaultBase() : baseIn;
  std::error_code ec;
  fs::create_directories(base, ec);
  std::string shared = JoinPath(base, "work");
  fs::create_directories(shared, ec);
  // Private folders left by copies that died without their clean-up go
  // first; running copies hold theirs.
  DeleteAbandonedFolders(base, "work-");
  DeleteAbandonedFolders(fs::temp_directory_path(ec).string(), "Tandry_2-work-");
  int fd = LockFolder(shared);
  if (fd >= 0) {
    g_lockFd = fd;
    g_privateFolder = false;
    ModVT::WorkPath = shared;
    return true;
  }
  // Another copy of the program holds the shared folder: work privately.
  // When the base folder cannot be used at all, the private folder goes under
  // the system's temporary folder, so that working files never land in the
  // process's current folder.
  auto makePrivate = [](const std::string& templ) {
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    return ::mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
  };
  std::string priv = makePrivate(JoinPath(base, "work-XXXXXX"));
  if (priv.empty()) {
    std::string tmp = fs::temp_directory_path(ec).string();
    if (tmp.empty()) tmp = "/tmp";
    priv = makePrivate(JoinPath(tmp, "Tandry_2-work-XXXXXX"));
  }
  if (priv.empty()) {
    ModVT::WorkPath.clear();
    return false;
  }
  ModVT::WorkPath = priv;
  g_lockFd = LockFolder(ModVT::WorkPath);
  g_privateFolder = true;
  return true;
}

void ReleaseWorkFolder() {
  if (g_lockFd >= 0) {
    ::close(g_lockFd);
    g_lockFd = -1;
  }
  if (g_privateFolder && !ModVT::WorkPath.empty()) {
    std::error_code ec;
    fs::remove_all(ModVT::WorkPath, ec);
    ModVT::WorkPath.clear();
  }
  g_privateFolder = false;
}

}  // namespace vt
