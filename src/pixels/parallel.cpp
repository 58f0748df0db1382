#include "pixels/parallel.h"

#include "pixels/cpu_count.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt {

namespace {

inline void CpuRelax() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// A fixed set of worker threads. Between batches they spin for a moment
// (operations often come in runs) and then sleep until the next batch. One
// batch runs at a time; workers and the caller take task numbers from a
// shared counter, and the caller returns only when every task is finished
// and no worker still looks at the batch.
class Pool {
 public:
  Pool() {
    // More threads than the CPUs the process may use only take turns on
    // them, and a worker that waits for a flag then waits for a thread that
    // is not running.
    // A system short of memory or threads may refuse some: the pool then
    // works with those it got (no result depends on their number), down to
    // the calling thread alone.
    const int n = std::clamp(AllowedCpuCount(), 1, 16);
    try {
      workers_.reserve(static_cast<size_t>(n));
      for (int i = 1; i < n; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
      generation_.fetch_add(1);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  int Size() const { return static_cast<int>(workers_.size()) + 1; }

  void Run(int64_t count, const std::function<void(int64_t)>& task) {
    if (!Begin(count, task)) {
      for (int64_t i = 0; i < count; ++i) task(i);
      return;
    }
    Finish(count, task);
  }

  // Hands the batch to the workers and returns at once; false (and nothing
  // handed) when the pool is busy or has no workers. A true answer must be
  // followed by Finish on the same thread.
  bool Begin(int64_t count, const std::function<void(int64_t)>& task) {
    if (workers_.empty()) return false;
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true, std::memory_order_acquire)) return false;
    {
      std::lock_guard<std::mutex> lock(m_);
      task_ = &task;
      count_ = count;
      next_.store(0);
      unfinished_.store(count);
      generation_.fetch_add(1);
    }
    wake_.notify_all();
    return true;
  }

  // Takes part in the batch until every task is finished.
  void Finish(int64_t count, const std::function<void(int64_t)>& task) {
    Drain(task, count);
    while (unfinished_.load() != 0) CpuRelax();
    // Close the batch to late workers, then wait for those inside to leave
    // (they find no task left), so none keeps the task past this call.
    {
      std::lock_guard<std::mutex> lock(m_);
      task_ = nullptr;
    }
    while (inside_.load() != 0) CpuRelax();
    busy_.store(false, std::memory_order_release);
  }

 private:
  void Drain(const std::function<void(int64_t)>& task, int64_t count) {
    for (int64_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) {
      task(i);
      unfinished_.fetch_sub(1);
    }
  }

  void Work() {
    uint64_t seen = 0;
    for (;;) {
      // Spin for up to about 200 microseconds, then sleep.
      auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
      while (generation_.load() == seen && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 64; ++i) CpuRelax();
      }
      const std::function<void(int64_t)>* task;
      int64_t count;
      {
        std::unique_lock<std::mutex> lock(m_);
        wake_.wait(lock, [&] { return generation_.load() != seen; });
        seen = generation_.load();
        if (stop_) return;
        task = task_;
        count = count_;
        if (!task) continue;
        inside_.fetch_add(1);  // under the lock, so the batch cannot end unseen
      }
      Drain(*task, count);
      inside_.fetch_sub(1);
    }
  }

  std::vector<std::thread> workers_;
  std::atomic<bool> busy_{false};  // a batch runs (an atomic, not a mutex: the
                                  // caller of a batch may ask again from a task)
  std::mutex m_;      // guards task_, count_, stop_ and the start of a batch
  std::condition_variable wake_;
  const std::function<void(int64_t)>* task_ = nullptr;
  int64_t count_ = 0;
  std::atomic<uint64_t> generation_{0};
  std::atomic<int64_t> next_{0};
  std::atomic<int64_t> unfinished_{0};
  std::atomic<int> inside_{0};
  bool stop_ = false;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int WorkerCount() { return ThePool().Size(); }

void RunTasks(int64_t count, const std::function<void(int64_t)>& task) { ThePool().Run(count, task); }

BackgroundTasks::BackgroundTasks(int64_t count, std::function<void(int64_t)> task)
    : task_(std::move(task)), count_(std::max<int64_t>(count, 0)) {
  if (count_ > 0) onWorkers_ = ThePool().Begin(count_, task_);
}

BackgroundTasks::~BackgroundTasks() { Wait(); }

void BackgroundTasks::Wait() {
  if (done_) return;
  done_ = true;
  if (onWorkers_) {
    ThePool().Finish(count_, task_);
  } else {
    for (int64_t i = 0; i < count_; ++i) task_(i);
  }
}

}  // namespace vt
