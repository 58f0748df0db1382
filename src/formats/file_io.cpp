#include "formats/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace vt {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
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
  // Trims the buffer to what was really read, in case the file shrank after its length was taken.
  out.resize(static_cast<size_t>(got));
  return true;
}

OpenedFile::OpenedFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t OpenedFile::ReadAt(int64_t offset, uint8_t* dst, int64_t count) const {
  if (fd_ < 0) return -1;
  int64_t done = 0;
  while (done < count) {
    ssize_t r = ::pread(fd_, dst + done, static_cast<size_t>(count - done), offset + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

namespace {
// Reads count bytes at offset from an open file; the number read.
int64_t PreadAll(int fd, int64_t offset, uint8_t* dst, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    ssize_t r = ::pread(fd, dst + done, static_cast<size_t>(count - done), offset + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}
}  // namespace

int64_t ReadRowsAt(const std::string& path, int64_t offset, int64_t rowBytes, int64_t rows,
                   uint8_t* dst, int64_t dstStep) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int64_t whole = 0;
  if (rowBytes <= 0) {
    whole = rows;
  } else if (dstStep == rowBytes) {
    // Rows in file order, nothing between them: one read.
    whole = PreadAll(fd, offset, dst, rowBytes * rows) / rowBytes;
  } else if (dstStep == -rowBytes) {
    // Rows in reverse order, nothing between them: a run of rows is read
    // in one go into the place the run takes, then turned around there
    // while it is still in the cache. Runs of about 256 KiB keep both the
    // calls and the turning cheap.
    const int64_t run = std::max<int64_t>(1, (int64_t{256} << 10) / rowBytes);
    std::vector<uint8_t> spare(static_cast<size_t>(rowBytes));
    while (whole < rows) {
      const int64_t k = std::min(run, rows - whole);
      uint8_t* low = dst + (whole + k - 1) * dstStep;
      const int64_t got = PreadAll(fd, offset + whole * rowBytes, low, k * rowBytes) / rowBytes;
      // Turned whole even when the file ended inside the run: each row read
      // lands in its place all the same.
      for (int64_t a = 0, b = k - 1; a < b; ++a, --b) {
        uint8_t* ra = low + a * rowBytes;
        uint8_t* rb = low + b * rowBytes;
        std::memcpy(spare.data(), ra, static_cast<size_t>(rowBytes));
        std::memcpy(ra, rb, static_cast<size_t>(rowBytes));
        std::memcpy(rb, spare.data(), static_cast<size_t>(rowBytes));
      }
      whole += got;
      if (got < k) break;
    }
  } else {
    // Rows apart: each row straight into its place.
    while (whole < rows &&
           PreadAll(fd, offset + whole * rowBytes, dst + whole * dstStep, rowBytes) == rowBytes)
      ++whole;
  }
  ::close(fd);
  return whole;
}

int64_t ReadAt(const std::string& path, int64_t offset, uint8_t* dst, int64_t count) {
  return OpenedFile(path).ReadAt(offset, dst, count);
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  return WriteWholeFile(path, std::vector<ByteSpan>{{data, size}});
}

// O_TRUNC empties an existing file at once, so a failure midway leaves it cut short.
bool WriteWholeFile(const std::string& path, const std::vector<ByteSpan>& parts) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  for (const ByteSpan& part : parts) {
    size_t done = 0;
    while (done < part.size) {
      ssize_t w = ::write(fd, part.data + done, part.size - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return false;
      }
      done += static_cast<size_t>(w);
    }
  }
  return ::close(fd) == 0;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives an empty string, which JoinPath turns back
// into the bare name.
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

namespace {

std::string ErrorText(const std::string& path, int err) {
  return "Could not write \"" + path + "\": " + std::strerror(err) +
         ". The file on disk was left as it was.";
}

bool WriteAll(int fd, const uint8_t* p, size_t n, int& err) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, std::min<size_t>(n, size_t{1} << 30));
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    // A write that makes no progress becomes an error, since the loop would otherwise never end.
    if (w == 0) {
      err = EIO;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

namespace {

// A file being written beside its target under a temporary name, renamed
// onto the target only when it is complete: an existing target is replaced
// whole (a longer one leaves no tail), and on any failure it stays as it
// was and the temporary file goes. A symbolic link is written through, as
// an ordinary overwrite would.
class ReplacingWrite {
 public:
  ReplacingWrite() = default;
  ReplacingWrite(const ReplacingWrite&) = delete;
  ReplacingWrite& operator=(const ReplacingWrite&) = delete;
  ~ReplacingWrite() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  // Opens the temporary file; false with err set when it cannot be made.
  bool Open(const std::string& path) {
    target_ = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
      }
    }
    if (::stat(target_.c_str(), &st) == 0) {
      exists_ = true;
      mode_ = st.st_mode & 07777;
      if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
      if (::access(target_.c_str(), W_OK) != 0) return Fail(errno);
    }
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::string temp = JoinPath(FolderOf(target_), ".~vt" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(g_tempCounter++) + ".tmp");
      fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) temp_ = std::move(temp);
      else if (errno != EEXIST) break;
    }
    return fd_ >= 0 || Fail(errno);
  }

  bool Write(const uint8_t* p, size_t n) { return WriteAll(fd_, p, n, err_) || Fail(err_); }

  // Closes the file and renames it onto the target.
  bool Finish() {
    if (exists_ && ::fchmod(fd_, mode_) != 0) return Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temp_.clear();
    return true;
  }

  int error() const { return err_; }

 private:
  bool Fail(int err) {
    err_ = err;
    return false;
  }
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int err_ = 0;
  bool exists_ = false;
  mode_t mode_ = 0;
};

}  // namespace

std::string WriteFileReplacing(const std::string& path, const std::vector<ByteSpan>& parts) {
  if (path.empty()) return "Could not write the file: no file name was given.";
  ReplacingWrite out;
  bool good = out.Open(path);
  for (const ByteSpan& part : parts) good = good && out.Write(part.data, part.size);
  good = good && out.Finish();
  return good ? std::string() : ErrorText(path, out.error());
}

std::string CopyFileReplacing(const std::string& source, const std::string& target, bool* outOfMemory) {
  if (target.empty()) return "Could not write the file: no file name was given.";
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ErrorText(source, errno);
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return ErrorText(source, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  // One piece in memory at a time, however large the file: a copy of a
  // large image must not need the image's size in memory.
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kCopyPieceBytes]);
  if (!piece) {
    ::close(in);
    if (outOfMemory) *outOfMemory = true;
    return ErrorText(target, ENOMEM);
  }
  ReplacingWrite out;
  bool good = out.Open(target);
  int readError = 0;
  while (good) {
    const ssize_t got = ::read(in, piece.get(), kCopyPieceBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) readError = errno;
      break;
    }
    good = out.Write(piece.get(), static_cast<size_t>(got));
  }
  ::close(in);
  if (readError) return ErrorText(source, readError);
  return good && out.Finish() ? std::string() : ErrorText(target, out.error());
}

bool CopyFile(const std::string& source, const std::string& target) {
  return CopyFileReplacing(source, target).empty();
}

}  // namespace vt
