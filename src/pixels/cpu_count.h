// How many CPUs the program may keep busy at once: the CPUs the process may
// run on (its affinity mask, as taskset or a container sets it), and fewer
// when a cgroup CPU quota allows less time than that.
#pragma once
#include <optional>
#include <string_view>

namespace vt {

// The CPUs the process may use now: at least 1.
int AllowedCpuCount();

// The CPUs a cgroup v2 "cpu.max" text ("quota period", or "max period")
// allows: the quota divided by the period, rounded up, at least 1; nullopt
// when it sets no limit or cannot be read.
std::optional<int> CpuLimitOfCpuMax(std::string_view text);

// The same for cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us texts (a
// quota of -1 sets no limit).
std::optional<int> CpuLimitOfCfs(std::string_view quota, std::string_view period);

}  // namespace vt
