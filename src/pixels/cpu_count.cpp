/*
 * Finds how many CPUs the process may use. AllowedCpuCount starts from the affinity mask, falls
 * back to the hardware count, and on Linux lowers the result to the tightest cgroup quota.
 * CgroupLimit finds that quota by walking from the process's group up to the root and passing the
 * text of the quota files to the two parsers. A file that cannot be opened gives an empty text,
 * which the parsers turn into no limit.
 */
#include "pixels/cpu_count.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vt {

namespace {

// A whole number at the start of text (after blanks); nullopt otherwise.
std::optional<int64_t> LeadingNumber(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A number too large for int64_t also ends here, with only the blanks removed from text.
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return v;
}

// Rounds up to whole CPUs: 150000 over 100000 gives 2. The -1 that cgroup v1 uses for no quota
// gives nullopt.
std::optional<int> Limit(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  const int64_t cpus = (quota + period - 1) / period;
  return static_cast<int>(std::clamp<int64_t>(cpus, 1, 1 << 20));
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream f(path);
  if (!f) return {};
  std::string s;
  // Reading up to a NUL takes all lines in one call.
  std::getline(f, s, '\0');
  return s.size() > 4096 ? std::string() : s;
}

#if defined(__linux__)
// The tightest quota on the process's cgroup or any cgroup above it (a
// quota set on a parent holds for every child).
std::optional<int> CgroupLimit() {
  std::optional<int> best;
  auto take = [&](std::optional<int> l) {
    if (l && (!best || *l < *best)) best = l;
  };
  std::istringstream lines(ReadSmallFile("/proc/self/cgroup"));
  std::string line;
  while (std::getline(lines, line)) {
    // "hierarchy:controllers:path"; v2 is "0::path".
    const size_t a = line.find(':');
    const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    const bool v2 = line.compare(0, a, "0") == 0 && controllers.empty();
    bool cpu = false;
    std::istringstream names(controllers);
    std::string name;
    // Whole names are compared, so "cpuset" does not count as "cpu".
    while (std::getline(names, name, ','))
      if (name == "cpu") cpu = true;
    if (!v2 && !cpu) continue;
    // Limits are read before the path is shortened, so /a/b is followed by /a and then /, where
    // the loop ends.
    for (;;) {
      if (v2) {
        take(CpuLimitOfCpuMax(ReadSmallFile("/sys/fs/cgroup" + path + "/cpu.max")));
      } else {
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
          const std::string dir = mount + path;
          take(CpuLimitOfCfs(ReadSmallFile(dir + "/cpu.cfs_quota_us"), ReadSmallFile(dir + "/cpu.cfs_period_us")));
        }
      }
      if (path.empty() || path == "/") break;
      const size_t slash = path.rfind('/');
      path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
  }
  return best;
}
#endif

}  // namespace

std::optional<int> CpuLimitOfCpuMax(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.substr(0, 3) == "max") return std::nullopt;
  // The order matters: the first call removes the quota from text, so the second finds the period.
  // "200000 100000" gives 2.
  const std::optional<int64_t> quota = LeadingNumber(text);
  const std::optional<int64_t> period = LeadingNumber(text);
  if (!quota || !period) return std::nullopt;
  return Limit(*quota, *period);
}

std::optional<int> CpuLimitOfCfs(std::string_view quotaText, std::string_view periodText) {
  const std::optional<int64_t> quota = LeadingNumber(quotaText);
  const std::optional<int64_t> period = LeadingNumber(periodText);
  if (!quota || !period) return std::nullopt;
  return Limit(*quota, *period);
}

int AllowedCpuCount() {
  int n = 0;
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
#endif
  // n is still 0 if the affinity call failed. hardware_concurrency may return 0 too, hence the
  // minimum of 1 below.
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  n = std::max(n, 1);
#if defined(__linux__)
  // The quota can lower the count but not raise it: 8 CPUs with a quota of 2 give 2.
  if (std::optional<int> quota = CgroupLimit()) n = std::min(n, *quota);
#endif
  return n;
}

}  // namespace vt
