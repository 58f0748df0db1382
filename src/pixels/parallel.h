// Splits independent rows of work over a few threads. Every output pixel is
// computed by exactly one thread with the same arithmetic as a serial loop,
// so the result never depends on the number of threads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>

namespace vt {

// Number of threads the operations use (the calling thread included): the
// CPUs the process may use (see cpu_count.h), at most 16, or fewer when the
// system refuses to start more (short of memory). The pool is made on first
// use and keeps that size.
int WorkerCount();

// Runs task(0) .. task(count - 1), each exactly once, spread over a pool of
// threads that lives as long as the program; the calling thread takes part
// and returns when every task is done. A call made while the pool is busy
// (from another thread, or from inside a task) runs its tasks itself.
void RunTasks(int64_t count, const std::function<void(int64_t)>& task);

// Tasks handed to the pool's workers while the calling thread goes on with
// work of its own: the deconvolution adds up its error sum in row order
// while the workers compute later rows. The workers start on the tasks when
// the object is made; Wait() (or the destructor) runs on the calling thread
// those no worker has taken yet and returns when every task is finished. When
// the pool is busy (a batch of another caller, or a call made from inside a
// task) no worker takes any and Wait() runs them all, so a task must never
// wait for work that only the caller does after Wait().
class BackgroundTasks {
 public:
  BackgroundTasks(int64_t count, std::function<void(int64_t)> task);
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  void Wait();
  // True when the pool's workers took the tasks.
  bool OnWorkers() const { return onWorkers_; }

 private:
  std::function<void(int64_t)> task_;
  int64_t count_ = 0;
  bool onWorkers_ = false;
  bool done_ = false;
};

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
