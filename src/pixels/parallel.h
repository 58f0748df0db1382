// Splits independent rows of work over a few threads. Every output pixel is
// computed by exactly one thread with the same arithmetic as a serial loop,
// so the result never depends on the number of threads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>

namespace vt {

// Number of threads the operations use (the calling thread included).
int WorkerCount();

// Runs task(0) .. task(count - 1), each exactly once, spread over a pool of
// threads that lives as long as the program; the calling thread takes part
// and returns when every task is done. A call made while the pool is busy
// (from another thread, or from inside a task) runs its tasks itself.
void RunTasks(int64_t count, const std::function<void(int64_t)>& task);

// Calls body(begin, end) over disjoint parts of [0, count). Work smaller than
// minPerTask items per thread stays on the calling thread.
template <class Body>
void ParallelFor(int64_t count, int64_t minPerTask, Body&& body) {
  if (count <= 0) return;
  int64_t tasks = std::clamp<int64_t>(count / std::max<int64_t>(minPerTask, 1), 1, WorkerCount());
  if (tasks == 1) {
    body(int64_t{0}, count);
    return;
  }
  RunTasks(tasks, [&](int64_t t) { body(count * t / tasks, count * (t + 1) / tasks); });
}

// Rows per task such that one task handles about this many bytes.
inline int64_t RowsFor(int64_t bytesPerRow, int64_t bytesPerTask = int64_t{1} << 20) {
  return std::max<int64_t>(1, bytesPerTask / std::max<int64_t>(bytesPerRow, 1));
}

}  // namespace vt
