// The pool takes as many threads as the CPUs the process may run on. Its
// own test program, so nothing has made the pool before the CPU set shrinks.
#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

#include "pixels/cpu_count.h"
#include "pixels/parallel.h"
#include "support/low_memory.h"

namespace vt {
namespace {

TEST(PoolSize, FollowsTheCpusTheProcessMayUse) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
  if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs";
  // Two CPUs, as taskset -c would leave; a quota could only lower that.
  cpu_set_t two;
  CPU_ZERO(&two);
  CPU_SET(cpus[0], &two);
  CPU_SET(cpus[1], &two);
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int expected = AllowedCpuCount();
  EXPECT_GE(expected, 1);
  EXPECT_LE(expected, 2);
  EXPECT_EQ(WorkerCount(), expected);
  sched_setaffinity(0, sizeof allowed, &allowed);
  // Made once: a wider CPU set later does not change the pool.
  EXPECT_EQ(WorkerCount(), expected);
}

// A pool first made with too little memory for the workers' stacks works on
// the calling thread alone, and the work is done all the same. The child
// makes the pool only under the cap.
[[noreturn]] void SplitWorkWithoutMemoryForThreads() {
  if (!test::CapAddressSpace(int64_t{2} << 20)) std::_Exit(2);
  std::vector<int> hits(1000, 0);
  ParallelFor(static_cast<int64_t>(hits.size()), 1, [&](int64_t b, int64_t e) {
    for (int64_t i = b; i < e; ++i) hits[static_cast<size_t>(i)] += 1;
  });
  for (int h : hits)
    if (h != 1) std::_Exit(3);
  if (WorkerCount() < 1) std::_Exit(4);
  if (AllowedCpuCount() > 1 && WorkerCount() == AllowedCpuCount()) std::_Exit(5);  // the memory was there
  std::_Exit(0);
}

TEST(PoolSize, WithoutMemoryForThreadsTheCallerWorksAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SplitWorkWithoutMemoryForThreads(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vt
