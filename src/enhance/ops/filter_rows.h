// Machinery the filters share (not for the windows): checking and preparing
// the input block, running rows on the program's threads while the calling
// thread reports them in row order, and the SIMD clone attribute.
#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "enhance/ops/filter_common.h"
#include "pixels/block_access.h"
#include "pixels/parallel.h"
#include "pixels/pixel_block.h"

// An AVX2 clone and a default clone of each row kernel, chosen once at load
// time; both compute exactly the same values (lane-wise IEEE arithmetic and
// integer sums). Left out under the thread sanitizer, whose runtime is not
// ready when the chooser runs.
#if defined(__SANITIZE_THREAD__)
#define VT_FILTER_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VT_FILTER_NO_CLONES 1
#endif
#endif
#if defined(__x86_64__) && defined(__has_attribute) && !defined(VT_FILTER_NO_CLONES)
#if __has_attribute(target_clones)
#define VT_FILTER_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VT_FILTER_CLONES
#define VT_FILTER_CLONES
#endif
// Clang cannot clone a function template, so a templated kernel is written
// as a body forced inline into a plain cloned function that picks the
// instance: each clone then holds the body compiled for its own target.
#if defined(__GNUC__)
#define VT_FILTER_INLINE inline __attribute__((always_inline))
#else
#define VT_FILTER_INLINE inline
#endif

namespace vt::filter_detail {

// The input of an 8-bit filter as the kernels need it: at least H x stride
// bytes (a short block zero-extended into a copy), and the size the result
// must have (that of the input).
struct Input {
  const uint8_t* px = nullptr;  // H x stride bytes
  Long W = 0, H = 0, S = 0;
  size_t size = 0;              // bytes of the input block (and the result)
  std::vector<uint8_t> extended;  // backing store when the block was short
};

// Checks the geometry and prepares the input; false (with a reason) when the
// block cannot be walked or the copy cannot be made.
// When `out` is the input block itself, the input is copied first, so the
// filter still reads unfiltered neighbours.
bool Prepare(const PixelBlock& in, const PixelBlock& out, Input& input, FilterResult& refusal);

// A result of the input's size, written by the kernels: the caller's block
// when it already has the input's size and the input is complete, else a
// block of its own (H x stride bytes at least) that is cut back to the
// input's size and handed over at the end. Until Close the caller's block
// is only written in the first case.
class Output {
 public:
  // False when the memory cannot be had.
  bool Open(const Input& input, PixelBlock& out);
  uint8_t* data() { return data_; }
  // Hands the result to the caller's block (geometry and bytes).
  void Close(const Input& input, PixelBlock& out);

 private:
  uint8_t* data_ = nullptr;
  std::vector<uint8_t> own_;  // when the caller's block cannot take the result directly
  bool direct_ = false;
};

FilterResult NoMemory();

// Runs body(y0, y1, slot) over the rows [first, last) in chunks of `chunk`
// rows on the program's threads; slot < SlotCount() names the scratch the
// call may use (no two calls at once share a slot). On the calling thread,
// rowDone(y) is called for every row in order once it is finished; when it
// returns false no further chunk is started and no further row is reported.
// Returns false when rowDone stopped the run. An exception from rowDone
// stops the run and is rethrown here once the workers are done.
// With `finish`, finish(slot) runs once for every slot that took part, on
// its thread, after its last chunk: the slot's scratch can be folded there
// without a second round of the threads.
int SlotCount();

struct NoFinish {
  void operator()(int) const {}
};

template <class Body, class RowDone, class Finish = NoFinish>
bool RunRows(Long first, Long last, Long chunk, Body&& body, RowDone&& rowDone, Finish&& finish = Finish{}) {
  if (last <= first) return true;
  chunk = std::max<Long>(chunk, 1);
  const Long rows = last - first;
  const Long chunks = (rows + chunk - 1) / chunk;
  const int tasks = static_cast<int>(std::min<int64_t>(chunks, SlotCount()));
  std::unique_ptr<std::atomic<uint8_t>[]> done(new std::atomic<uint8_t>[static_cast<size_t>(chunks)]);
  for (Long c = 0; c < chunks; ++c) done[static_cast<size_t>(c)].store(0, std::memory_order_relaxed);
  std::atomic<Long> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  Long reported = 0;  // chunks whose rows have been reported (caller only)
  const std::thread::id caller = std::this_thread::get_id();

  auto report = [&]() {
    // Reports every finished chunk at the front, in order.
    while (reported < chunks && !stop.load(std::memory_order_relaxed) &&
           done[static_cast<size_t>(reported)].load(std::memory_order_acquire)) {
      const Long y0 = first + reported * chunk, y1 = std::min(last, y0 + chunk);
      for (Long y = y0; y < y1; ++y) {
        bool goOn = false;
        try {
          goOn = rowDone(y);
        } catch (...) {
          failure = std::current_exception();
        }
        if (!goOn) {
          stop.store(true, std::memory_order_relaxed);
          return;
        }
      }
      ++reported;
    }
  };

  ParallelFor(tasks, 1, [&](int64_t t0, int64_t t1) {
    for (int64_t t = t0; t < t1; ++t) {
      const bool onCaller = std::this_thread::get_id() == caller;
      for (;;) {
        if (stop.load(std::memory_order_relaxed)) break;
        const Long c = next.fetch_add(1, std::memory_order_relaxed);
        if (c >= chunks) break;
        const Long y0 = first + c * chunk, y1 = std::min(last, y0 + chunk);
        body(y0, y1, static_cast<int>(t));
        done[static_cast<size_t>(c)].store(1, std::memory_order_release);
        if (onCaller) report();
      }
      finish(static_cast<int>(t));
    }
  });
  // Every chunk started has finished; the rest of the rows in order.
  report();
  if (failure) std::rethrow_exception(failure);
  return !stop.load(std::memory_order_relaxed);
}

// A value limited to 0..255 and rounded half to even, as ClipToByte does,
// written so the vectoriser can take it lane-wise.
inline uint8_t LaneByte(float v) {
  v = v < 0.0f ? 0.0f : v;
  v = v > 255.0f ? 255.0f : v;
  return static_cast<uint8_t>(static_cast<int32_t>(std::nearbyint(v)));
}

// Reports a row as the filters do: progress, then the yield.
struct RowReporter {
  const FilterCallbacks& cb;
  Long first;  // k = y - first
  Long d;
  bool askCancel = false;
  bool operator()(Long y) const {
    if (cb.progress) cb.progress(y - first, d);
    if (askCancel && cb.cancelled && cb.cancelled()) return false;
    if (cb.yield) cb.yield();
    return true;
  }
};

// Rows per chunk so that a chunk holds about `bytes` bytes of work.
inline Long ChunkRows(int64_t rowBytes, int64_t bytes = 64 * 1024) {
  return static_cast<Long>(std::clamp<int64_t>(bytes / std::max<int64_t>(rowBytes, 1), 1, 4096));
}

// Copies rows [y0, y1) of the input to the output unchanged (all S bytes).
void CopyRows(const Input& in, uint8_t* out, Long y0, Long y1);
// Copies what lies beyond the last row (bytes H x S .. size - 1).
void CopyTail(const Input& in, uint8_t* out);

}  // namespace vt::filter_detail
