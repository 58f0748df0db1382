// How the deconvolution's work is laid out on the program's pool.
//
// A pass is a blur (row pass, then column pass) followed by the update of
// every pixel and the error sum. The image is cut into chunks of C >= R rows.
// Row task m computes the row pass of chunk m into the full-height buffer h;
// column task c needs the row-pass rows of chunks c-1..c+1 and computes the
// column pass of chunk c and, where the rule allows, the update of its
// pixels at once. The tasks are handed out by one ticket counter in the
// order Row 0, Row 1, Col 0, Row 2, Col 1, ..., so a task only ever waits
// for tasks with earlier tickets and the column outputs appear roughly in
// row order. The calling thread meanwhile adds up the squared residuals of
// the finished chunks in row order (the one sequential single-precision sum
// the stop rule needs), reports the rows to the progress callback and takes
// tickets itself whenever the chunk it waits for is not done yet.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "pixels/numbers.h"
#include "pixels/parallel.h"
#include "processor/ops/deconv_kernels.h"

namespace vt::deconv_detail {

constexpr Long kMinChunk = 16;  // rows of a chunk at least

// A large work buffer: not cleared (every element is written before it is
// read), aligned to 2 MiB and, on Linux, backed by huge pages where the
// system allows them, since the column pass reads 2R+1 rows far apart.
template <class T>
class Plane {
 public:
  Plane() = default;
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;
  ~Plane() { std::free(data_); }
  // Keeps the buffer when it is large enough; throws std::bad_alloc.
  void Reserve(size_t n) {
    if (n <= capacity_) return;
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    constexpr size_t kAlign = size_t{2} << 20;
    const size_t bytes = (n * sizeof(T) + kAlign - 1) / kAlign * kAlign;
    void* p = std::aligned_alloc(kAlign, bytes);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint; failure changes nothing
#endif
    data_ = static_cast<T*>(p);
    capacity_ = n;
  }
  T* data() { return data_; }
  const T* data() const { return data_; }

 private:
  T* data_ = nullptr;
  size_t capacity_ = 0;
};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

struct alignas(64) Flag {
  std::atomic<uint32_t> v{0};
};

// Stamps only grow, so a flag at or above the stamp wanted is done (a later
// stage may already have stamped it again).
inline bool Done(const Flag& f, uint32_t want) { return f.v.load(std::memory_order_acquire) >= want; }

// Spins, then yields, until the flag reaches the stamp.
void WaitFlag(const Flag& f, uint32_t want);

// Per-thread work space, sized once per run.
struct Scratch {
  std::vector<float> ext;         // one row with R replicated values each side
  std::vector<float> vrow;        // one row of the column pass
  std::vector<float> of, cf, nf;  // 8 bits: O, current and new values as Singles
  std::vector<float> sqrow;       // squared residuals nobody reads (see Update)
  std::vector<const float*> rows;
  int64_t sinCalls = 0;  // pixels that needed the library's sin
};

enum class Stage { BlurUpdate, BlurStore, BlurOut, Update };

// Everything a pass's tasks need. T is the pixel type (uint8_t or float).
// O, cur and out rows are Wp long (the run's own padded copies), except the
// blur-only job, which reads the caller's rows (only their W pixels).
template <class T>
struct PassJob {
  // geometry
  Long W = 0, H = 0, Wp = 0, R = 0, C = 0, nC = 0, strip = 0;
  const float* gs = nullptr;  // kernel values, each eight times
  float e = 0;
  bool clip = true;
  // data
  const T* cur = nullptr;
  size_t curStride = 0;
  const T* O = nullptr;  // stride Wp
  T* out = nullptr;      // stride Wp
  float* h = nullptr;    // stride Wp
  float* sq = nullptr;   // stride Wp
  float* b = nullptr;    // stride Wp (BlurStore, Update)
  float* bout = nullptr; // stride W (BlurOut)
  // BlurOut: rows handed to this instead of bout (y, x, n, values).
  const std::function<void(Long, Long, Long, const float*)>* sink = nullptr;
  float* chunkMax = nullptr;
  // what this job does
  Stage stage = Stage::BlurUpdate;
  bool standard = true;
  double D = 255.0;
  double bracket = kSinBracket;
  uint32_t stamp = 0;
  Flag* rowFlag = nullptr;
  Flag* colFlag = nullptr;
  std::atomic<Long> ticket{0};
  Long nTickets = 0;
  std::atomic<Long> colsDone{0};  // column (or update) tasks finished
  Scratch* scratch = nullptr;  // one per thread

  // A worker's share of a stage: tickets until none is left, with the work
  // space of thread `worker`.
  void Work(int worker);

  // Takes and runs one ticket; false when none is left.
  bool HelpOnce(int self);

  // Ticket k of the stage: the row or column task it stands for.
  void RunTicket(Long k, Scratch& s);

  // The row pass of chunk m into h, with the edge values replicated.
  void RowTask(Long m, Scratch& s);

  // The update of the pixels [xs, xs + n) of row y from the blurred values
  // bv; the squared residuals go to sqOut.
  void UpdateSegment(Long y, Long xs, Long n, const float* bv, float* sqOut, Scratch& s);

  // The squared residuals of the pixels [xs, xs + n) of row y.
  void SquaresSegment(Long y, Long xs, Long n, Scratch& s);

  // The column pass of chunk c once the row passes of chunks c-1..c+1 are
  // done, and what the stage does with it: the update at once, the blurred
  // values kept for a later update, or the blur handed out.
  void ColTask(Long c, Scratch& s);

  // The update of chunk c from the kept blurred values (the weight needed
  // the whole pass's largest blurred value first).
  void UpdateTask(Long c, Scratch& s);
};

extern template struct PassJob<uint8_t>;
extern template struct PassJob<float>;

// One stage after the other of a pass on the program's pool, with the
// thread count of the engine: threads - 1 workers take tickets beside the
// calling thread. Every way out of the scope waits until no worker uses the
// job any more (a callback may throw).
class StageScope {
 public:
  StageScope(int threads, uint32_t& stamp) : threads_(threads), stamp_(stamp) {}
  StageScope(const StageScope&) = delete;
  StageScope& operator=(const StageScope&) = delete;

  // Hands a stage to the workers; returns its stamp.
  template <class T>
  uint32_t Start(PassJob<T>& job, Stage stage) {
    Wait();
    job.stage = stage;
    job.stamp = ++stamp_;
    job.ticket.store(0, std::memory_order_relaxed);
    job.colsDone.store(0, std::memory_order_relaxed);
    job.nTickets = stage == Stage::Update ? job.nC : 2 * job.nC;
    if (job.nC > 0 && threads_ > 1) batch_.emplace(threads_ - 1, [&job](int64_t w) { job.Work(static_cast<int>(w)); });
    return job.stamp;
  }

  // Until every worker is out of the stage that runs.
  void Wait() { batch_.reset(); }

  // Until chunk c of the stage with stamp `want` is done; meanwhile this
  // thread takes tickets of the running stage too.
  template <class T>
  void WaitChunk(PassJob<T>& job, Long c, uint32_t want) {
    int spins = 0;
    while (!Done(job.colFlag[c], want)) {
      if (job.stamp == want && job.HelpOnce(threads_ - 1)) continue;
      if (++spins < 256) {
        CpuRelax();
      } else {
        std::this_thread::yield();
      }
    }
  }

  // Runs one stage: every row of the blur (or of the update) goes through;
  // onChunk(c) is called on this thread for c = 0..nC-1 in order, each once
  // its chunk is done.
  template <class T, class OnChunk>
  void Run(PassJob<T>& job, Stage stage, OnChunk&& onChunk) {
    const uint32_t want = Start(job, stage);
    for (Long c = 0; c < job.nC; ++c) {
      WaitChunk(job, c, want);
      onChunk(c);
    }
    Wait();
  }

 private:
  int threads_;
  uint32_t& stamp_;
  std::optional<BackgroundTasks> batch_;
};

}  // namespace vt::deconv_detail
