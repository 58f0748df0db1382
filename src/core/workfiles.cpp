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

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string DataFilePath(const std::string& name) { return JoinPath(ModVT::AppPath, name); }
std::string WorkFilePath(const std::string& name) { return JoinPath(ModVT::WorkPath, name); }
std::string SlotFilePath(int slot) { return WorkFilePath(std::to_string(slot) + "temp.bmp"); }
std::string HoldFilePath(int slot) { return WorkFilePath(std::to_string(slot) + "hold.bmp"); }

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

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

bool ReplaceFile(const std::string& source, const std::string& target) {
  if (!FileExists(source)) return false;
  return ::rename(source.c_str(), target.c_str()) == 0;
}

bool CopyFile(const std::string& source, const std::string& target) {
  std::vector<uint8_t> data;
  if (!ReadWholeFile(source, data)) return false;
  return WriteWholeFile(target, data.data(), data.size());
}

int64_t FileLength(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxBytes) {
  int64_t len = FileLength(path);
  if (len < 0) return false;
  if (len > maxBytes) len = maxBytes;
  out.resize(static_cast<size_t>(len));
  int64_t got = ReadAt(path, 0, out.data(), len);
  if (got < 0) return false;
  out.resize(static_cast<size_t>(got));
  return true;
}

int64_t ReadAt(const std::string& path, int64_t offset, uint8_t* dst, int64_t count) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int64_t done = 0;
  while (done < count) {
    ssize_t r = ::pread(fd, dst + done, static_cast<size_t>(count - done), offset + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return done > 0 ? done : -1;
    }
    if (r == 0) break;
    done += r;
  }
  ::close(fd);
  return done;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return ::close(fd) == 0;
}

std::string FolderOf(const std::string& path) {
  auto p = path.find_last_of('/');
  if (p == std::string::npos) return {};
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string TitleOf(const std::string& path) {
  auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace vt
