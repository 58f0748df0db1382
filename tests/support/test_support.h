// Shared helpers of the test programs: temporary folders, the shared state
// reset onto them, the scripted platform, and Debian's own python3.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/scripted_platform.h"

namespace vt::test {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Removes the folders of every TempDir alive, for a child process that ends
// with _Exit (a death test's), whose destructors do not run.
void RemoveLiveTempDirs();

// Folder with the generated data files ("gr_8.bm_", ...): the build's bin folder.
std::string DataDir();
// The source tree (for tests/fixtures).
std::string SourceDir();

// Test fixture: ModVT reset to its start values, AppPath = the data folder,
// WorkPath = a fresh temporary folder, a ScriptedPlatform installed.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The start state again, for a test that runs several cases in turn: the
  // same as SetUp's reset, the working folder and platform kept.
  void ResetModule();
  std::string Work(const std::string& name) const { return work.File(name); }

  TempDir work;
  platform::ScriptedPlatform ui;
};

// Runs a shell command; returns its exit status (as pclose gives it) and its
// standard output and error in out.
int RunCommand(const std::string& cmd, std::string* out = nullptr);

// Debian's python3 (found on the system PATH, not a user's earlier one),
// or "" when it is missing.
std::string DebianPython();
// Runs a Python script with Debian's python3; returns its exit code and its
// standard output in out.
int RunPython(const std::string& script, std::string* out = nullptr);

// Runs body with the process's address space held to what it uses now plus
// headroomBytes, so that a large allocation inside fails. Returns true when
// body threw (the limit is restored either way).
bool RunWithAddressSpaceHeadroom(int64_t headroomBytes, const std::function<void()>& body);

// AddressSanitizer reserves terabytes of shadow memory and aborts instead of
// failing an allocation, so tests that hold the address space low cannot run
// under it.
#if defined(__SANITIZE_ADDRESS__)
#define VT_SKIP_WITHOUT_ADDRESS_LIMITS() GTEST_SKIP() << "address-space limits do not work under ASan"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_SKIP_WITHOUT_ADDRESS_LIMITS() GTEST_SKIP() << "address-space limits do not work under ASan"
#endif
#endif
#ifndef VT_SKIP_WITHOUT_ADDRESS_LIMITS
#define VT_SKIP_WITHOUT_ADDRESS_LIMITS() (void)0
#endif

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vt::test
