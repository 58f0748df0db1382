/*
 * Gives the tests throwaway folders, paths to data and sources, a fixture that resets the shared
 * module state, and helpers that run commands or hold memory down. Each TempDir enters its path in
 * one process-wide set and takes it out on destruction, so RemoveLiveTempDirs can still delete the
 * folders when destructors will not run. The fixture points ModVT at DataDir and at its own
 * TempDir before a test and undoes both afterwards. RunPython builds on DebianPython, a TempDir
 * and RunCommand.
 */
#include "support/test_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "core/ModVT.h"
#include "support/low_memory.h"

namespace vt::test {

namespace fs = std::filesystem;

namespace {
// The folders of the TempDirs alive now, for a process that ends without
// their destructors.
std::set<std::string>& LiveTempDirs() {
  static std::set<std::string> live;
  return live;
}
}  // namespace

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "tandry-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so it needs a writable, NUL-terminated
  // copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  path_ = buf.data();
  LiveTempDirs().insert(path_);
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
  LiveTempDirs().erase(path_);
}

void RemoveLiveTempDirs() {
  for (const std::string& path : LiveTempDirs()) {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Emptied only after the loop, since erasing inside it would invalidate the iteration.
  LiveTempDirs().clear();
}

namespace {
// The folder a test program was started from: the build puts the data files
// beside it, so a program started by hand finds them without ctest.
std::string OwnFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}
}  // namespace

std::string DataDir() {
  // Worked out once per process, so later changes to the variable have no effect; an empty
  // variable counts as unset.
  static const std::string dir = [] {
    const char* d = std::getenv("TANDRY_DATA_DIR");
    std::string found = d && *d ? std::string(d) : OwnFolder();
    std::error_code ec;
    if (!fs::exists(fs::path(found) / "gr_8.bm_", ec)) {
      // One line and out at once: every test would fail on it anyway.
      std::fprintf(stderr, "test data missing: no gr_8.bm_ in \"%s\" (build the vt_data target or set TANDRY_DATA_DIR)\n",
                   found.c_str());
      std::exit(2);
    }
    return found;
  }();
  return dir;
}

std::string SourceDir() {
  const char* d = std::getenv("TANDRY_SOURCE_DIR");
  if (d && *d) return d;
#ifdef TANDRY_TEST_SOURCE_DIR
  return TANDRY_TEST_SOURCE_DIR;
#else
  return "";
#endif
}

void ModuleTest::SetUp() {
  ResetModule();
  platform::Install(&ui);
}

void ModuleTest::ResetModule() {
  ModVT::ResetState();
  // Set after ResetState, so these paths stand whatever the reset does to them.
  ModVT::AppPath = DataDir();
  ModVT::WorkPath = work.path();
}

void ModuleTest::TearDown() {
  // ui is a member of the fixture and dies with it, so the installed pointer must be dropped here.
  platform::Install(nullptr);
  ModVT::ResetState();
  ModVT::WorkPath.clear();
  ModVT::AppPath.clear();
}

std::string DebianPython() {
  // getconf PATH gives the system's own PATH (/bin:/usr/bin).
  std::string sysPath = "/usr/bin:/bin";
  // If getconf gives nothing, the default above stands.
  if (FILE* p = popen("getconf PATH 2>/dev/null", "r")) {
    std::array<char, 512> buf{};
    if (fgets(buf.data(), buf.size(), p)) {
      sysPath = buf.data();
      while (!sysPath.empty() && (sysPath.back() == '\n' || sysPath.back() == '\r')) sysPath.pop_back();
    }
    pclose(p);
  }
  std::stringstream ss(sysPath);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    std::string cand = dir + "/python3";
    if (access(cand.c_str(), X_OK) == 0) return cand;
  }
  return {};
}

int RunPython(const std::string& script, std::string* out) {
  std::string py = DebianPython();
  if (py.empty()) return 127;
  TempDir tmp;
  std::string file = tmp.File("script.py");
  {
    // The inner scope closes the stream, flushing the script to disk before Python opens it.
    std::ofstream f(file);
    f << script;
  }
  int rc = RunCommand(py + " " + file, out);
  if (rc < 0) return 127;
  // Decodes the wait status: exit code 3 arrives as 768 and leaves as 3, while death by a signal
  // gives 128.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

int RunCommand(const std::string& cmd, std::string* out) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
  int rc = pclose(p);
  if (out) *out = text;
  return rc;
}

bool RunWithAddressSpaceHeadroom(int64_t headroomBytes, const std::function<void()>& body) {
  struct rlimit saved {};
  EXPECT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  EXPECT_TRUE(CapAddressSpace(headroomBytes));
  bool threw = false;
  try {
    body();
  } catch (...) {
    threw = true;
  }
  // Only the soft limit was lowered, so it can be raised again without privileges.
  setrlimit(RLIMIT_AS, &saved);
  return threw;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector, just as an empty file does.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vt::test
