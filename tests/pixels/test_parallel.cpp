// The one pool: every task runs exactly once, whoever runs it, and a batch
// handed to the workers in the background lets the caller work meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pixels/cpu_count.h"
#include "pixels/parallel.h"

namespace vt {
namespace {

TEST(CpuLimit, CgroupTexts) {
  struct Case {
    const char* text;
    int limit;  // 0 = no limit
  } cases[] = {
      {"max 100000\n", 0}, {"400000 100000\n", 4}, {"150000 100000", 2}, {"50000 100000", 1},
      {"100000 100000", 1}, {"", 0},               {"garbage", 0},       {"-1 100000", 0},
      {"100000 0", 0},
  };
  for (const Case& c : cases) {
    std::optional<int> l = CpuLimitOfCpuMax(c.text);
    EXPECT_EQ(l.value_or(0), c.limit) << c.text;
  }
  struct CfsCase {
    const char* quota;
    const char* period;
    int limit;
  } cfs[] = {{"-1\n", "100000\n", 0}, {"300000\n", "100000\n", 3}, {"250000", "100000", 3}, {"", "100000", 0}};
  for (const CfsCase& c : cfs) EXPECT_EQ(CpuLimitOfCfs(c.quota, c.period).value_or(0), c.limit) << c.quota;
}

TEST(CpuLimit, AtLeastOneAndNoMoreThanTheAffinity) {
  const int n = AllowedCpuCount();
  EXPECT_GE(n, 1);
  EXPECT_LE(n, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_LE(WorkerCount(), std::min(n, 16));
  EXPECT_GE(WorkerCount(), 1);
}

TEST(BackgroundTasks, EveryTaskOnceWhileTheCallerWorks) {
  for (int64_t count : {0, 1, 3, 17, 200}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
    std::atomic<int64_t> callerSteps{0};
    {
      BackgroundTasks tasks(count, [&](int64_t i) { runs[static_cast<size_t>(i)].fetch_add(1); });
      for (int k = 0; k < 1000; ++k) callerSteps.fetch_add(1);
      tasks.Wait();
      for (int64_t i = 0; i < count; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1) << count << " " << i;
    }
    EXPECT_EQ(callerSteps.load(), 1000);
  }
}

TEST(BackgroundTasks, WorkersRunWhileTheCallerWaitsForThem) {
  if (WorkerCount() < 2) GTEST_SKIP() << "needs a worker";
  // The caller waits (without Wait) for a flag only a worker can set.
  std::atomic<bool> set{false};
  BackgroundTasks tasks(1, [&](int64_t) { set.store(true); });
  ASSERT_TRUE(tasks.OnWorkers());
  while (!set.load()) std::this_thread::yield();
  tasks.Wait();
  EXPECT_TRUE(set.load());
}

TEST(BackgroundTasks, ABusyPoolLeavesTheTasksToWait) {
  std::atomic<int> inner{0}, outer{0};
  bool innerOnWorkers = true;
  {
    BackgroundTasks first(1, [&](int64_t) { outer.fetch_add(1); });
    // The pool is taken by the first batch: the second runs at its Wait,
    // as do nested RunTasks calls.
    BackgroundTasks second(5, [&](int64_t) { inner.fetch_add(1); });
    innerOnWorkers = second.OnWorkers();
    RunTasks(4, [&](int64_t) { inner.fetch_add(1); });
    EXPECT_EQ(inner.load(), 4);
    second.Wait();
    EXPECT_EQ(inner.load(), 9);
  }
  if (WorkerCount() > 1) {
    EXPECT_FALSE(innerOnWorkers);
  }
  EXPECT_EQ(outer.load(), 1);
  // And the pool is free again afterwards.
  std::atomic<int> after{0};
  RunTasks(64, [&](int64_t) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 64);
}

}  // namespace
}  // namespace vt
