// Running a piece of a test short of memory. The body runs in a child
// process (gtest's death-test machinery, re-executed so that the thread pool
// and Qt start afresh) whose address space is capped a given number of bytes
// above what it uses when the body starts: whatever the body asks for beyond
// that fails as it would on a machine without the memory. The body returns
// what went wrong (empty when all is well); the child prints it and exits
// with 1, or exits with 0, and a child that dies (an uncaught bad_alloc, say)
// fails the test with what it printed.
#pragma once
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>
#include <malloc.h>

#include "pixels/parallel.h"
#include "support/test_support.h"

namespace vt::test {

// The address space the process has mapped now, in bytes.
inline int64_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0;
  statm >> pages;
  return pages * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

// Caps the address space at the mapped size plus headroom (soft limit only,
// so it can be lifted again). Returns false when the system refuses.
inline bool CapAddressSpace(int64_t headroom) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = static_cast<rlim_t>(MappedBytes() + headroom);
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

inline void LiftAddressSpaceCap() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_AS, &limit);
}

// Runs body in the child with the cap; `prepare` runs there first without it
// (opening the images the body works on, say). Memory freed goes back to the
// system at once and the threads share one malloc arena, so that no freed
// heap or arena reserve is address space a later block could be carved from
// beyond the cap; and the thread pool is started before the cap, as in a
// program that has worked a while: the capped step meets only its own
// allocations.
[[noreturn]] inline void RunShortOfMemory(const std::function<void()>& prepare, int64_t headroom,
                                          const std::function<std::string()>& body) {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  if (prepare) prepare();
  RunTasks(WorkerCount(), [](int64_t) {});
  if (!CapAddressSpace(headroom)) {
    std::fprintf(stderr, "could not cap the address space\n");
    RemoveLiveTempDirs();
    std::_Exit(2);
  }
  std::string wrong = body();
  LiftAddressSpaceCap();
  // The child ends without the fixture's destructors: its folders go here.
  RemoveLiveTempDirs();
  if (!wrong.empty()) {
    std::fprintf(stderr, "%s\n", wrong.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace vt::test

// The child's run: its exit code 0 is the pass.
#define EXPECT_SHORT_OF_MEMORY(prepare, headroom, body)                                   \
  do {                                                                                   \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                      \
    EXPECT_EXIT(::vt::test::RunShortOfMemory((prepare), (headroom), (body)),             \
                ::testing::ExitedWithCode(0), "");                                       \
  } while (0)
