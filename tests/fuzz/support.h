// Shared helpers of the fuzz targets: a private working folder, the shared
// state reset onto it with the real data files as the program folder, and
// the silent platform (every message box answered at once).
//
// The data folder is taken from $TANDRY_DATA_DIR when set, else from the
// build's bin folder, where the generated data files lie.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "platform/platform.h"

#ifndef TANDRY_FUZZ_DATA_DIR
#define TANDRY_FUZZ_DATA_DIR ""
#endif

namespace vt::fuzz {

inline std::string DataDir() {
  const char* d = std::getenv("TANDRY_DATA_DIR");
  return (d && *d) ? d : TANDRY_FUZZ_DATA_DIR;
}

// One temporary working folder for the whole run, removed at exit.
class Workspace {
 public:
  Workspace() {
    std::string templ = (std::filesystem::temp_directory_path() / "tandry-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    path_ = templ;
    if (!FileExists(JoinPath(DataDir(), "gr_8.bm_"))) {
      std::fprintf(stderr, "fuzz: no gr_8.bm_ in '%s' (set TANDRY_DATA_DIR)\n", DataDir().c_str());
      std::abort();
    }
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return JoinPath(path_, name); }

  // The shared state as at start-up, pointed at the workspace; the silent
  // platform in use.
  void Reset() const {
    ModVT::ResetState();
    ModVT::AppPath = DataDir();
    ModVT::WorkPath = path_;
    platform::Install(nullptr);
  }

  // Writes one fuzz input as a file and returns its path.
  std::string WriteInput(const uint8_t* data, size_t size, const std::string& name) const {
    std::string p = File(name);
    if (!WriteWholeFile(p, data, size)) std::abort();
    return p;
  }

 private:
  std::string path_;
};

inline Workspace& TheWorkspace() {
  static Workspace w;
  return w;
}

// A broken promise of the code under test: report it as a crash.
#define VT_FUZZ_CHECK(cond)                                                        \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)

}  // namespace vt::fuzz
