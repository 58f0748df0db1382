// The pool takes as many threads as the CPUs the process may run on. Its
// own test program, so nothing has made the pool before the CPU set shrinks.
#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

#include "pixels/cpu_count.h"
#include "pixels/parallel.h"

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

}  // namespace
}  // namespace vt
