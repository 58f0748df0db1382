// Full-depth image data: a two-dimensional single-precision array.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "pixels/fresh_buffer.h"
#include "pixels/numbers.h"

namespace vt {

// The values of a full-depth array. Copies share one block until one of
// them is changed (copy on write), so an image's data held in two places at
// once (the open image and its slot, say) costs its memory once, and each
// copy still behaves as independent: a change of one leaves the other as it
// was. Large blocks are taken fresh from the system with the huge-page hint
// (see fresh_buffer.h).
//
// Reading is through the const members. Every non-const member that hands
// out a writable pointer first makes the block this copy's own, which may
// copy it and so may throw std::bad_alloc. That step is safe to reach from
// several threads at once (the operations ask for their rows from the
// thread pool's threads), so an operation may start writing rows in parallel
// on an array it shares.
//
// It stands in for the std::vector<Single> it replaced: same names for what
// the program uses, and conversions to and from a vector for the code that
// builds or compares plain vectors.
class SingleValues {
 public:
  using value_type = Single;
  using size_type = size_t;
  using iterator = Single*;
  using const_iterator = const Single*;
  using reference = Single&;
  using const_reference = const Single&;

  SingleValues() noexcept = default;
  SingleValues(const SingleValues& other) noexcept : block_(other.Acquire()), size_(other.size_) {}
  SingleValues(SingleValues&& other) noexcept : block_(other.block_.exchange(nullptr)), size_(other.size_) {
    other.size_ = 0;
  }
  SingleValues(const std::vector<Single>& v) { CopyIn(v.data(), v.size()); }
  SingleValues(std::initializer_list<Single> v) { CopyIn(v.begin(), v.size()); }
  ~SingleValues() { Release(block_.load(std::memory_order_relaxed)); }

  SingleValues& operator=(const SingleValues& other) noexcept {
    if (this != &other) {
      Block* b = other.Acquire();
      Release(block_.exchange(b));
      size_ = other.size_;
    }
    return *this;
  }
  SingleValues& operator=(SingleValues&& other) noexcept {
    if (this != &other) {
      Release(block_.exchange(other.block_.exchange(nullptr)));
      size_ = other.size_;
      other.size_ = 0;
    }
    return *this;
  }
  SingleValues& operator=(const std::vector<Single>& v) {
    SingleValues copy(v);
    return *this = std::move(copy);
  }

  SingleValues& operator=(std::initializer_list<Single> v) {
    SingleValues copy(v);
    return *this = std::move(copy);
  }

  operator std::vector<Single>() const { return std::vector<Single>(begin(), end()); }

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  const Single* data() const noexcept {
    Block* b = block_.load(std::memory_order_acquire);
    return b ? b->values : nullptr;
  }
  Single* data() {
    Own();
    Block* b = block_.load(std::memory_order_acquire);
    return b ? b->values : nullptr;
  }
  const Single& operator[](size_t i) const noexcept { return data()[i]; }
  Single& operator[](size_t i) { return data()[i]; }
  const Single* begin() const noexcept { return data(); }
  const Single* end() const noexcept { return data() + size_; }
  Single* begin() { return data(); }
  Single* end() { return data() + size_; }
  const Single& front() const noexcept { return data()[0]; }
  const Single& back() const noexcept { return data()[size_ - 1]; }
  Single& front() { return data()[0]; }
  Single& back() { return data()[size_ - 1]; }
  void pop_back() noexcept { --size_; }
  const Single* cbegin() const noexcept { return begin(); }
  const Single* cend() const noexcept { return end(); }

  // n values, each v.
  void assign(size_t n, Single v) {
    ResizeForOverwrite(n);
    Single* p = data();
    for (size_t i = 0; i < n; ++i) p[i] = v;
  }
  // As a vector's resize: the first values kept, new ones 0.
  void resize(size_t n) {
    if (n == 0) return clear();
    const size_t keep = n < size_ ? n : size_;
    if (Unique() && Capacity() >= n) {
      Single* p = block_.load(std::memory_order_relaxed)->values;
      if (n > keep) std::memset(p + keep, 0, (n - keep) * sizeof(Single));
      size_ = n;
      return;
    }
    Block* b = NewBlock(n);
    // Read through the const view: the block may be shared, and is copied
    // once, here.
    if (keep) std::memcpy(b->values, std::as_const(*this).data(), keep * sizeof(Single));
    if (n > keep) std::memset(b->values + keep, 0, (n - keep) * sizeof(Single));
    Release(block_.exchange(b));
    size_ = n;
  }
  // n values whose contents are not set, for a block every value of which
  // is written next: a fresh block is neither copied nor zero-filled.
  void ResizeForOverwrite(size_t n) {
    if (n == 0) return clear();
    if (!(Unique() && Capacity() >= n)) Release(block_.exchange(NewBlock(n)));
    size_ = n;
  }
  void clear() noexcept {
    Release(block_.exchange(nullptr));
    size_ = 0;
  }
  void shrink_to_fit() noexcept {}

  // Whether the two hold one block (tests and the memory's accounting).
  bool SharesWith(const SingleValues& other) const noexcept {
    const Block* b = block_.load(std::memory_order_acquire);
    return b != nullptr && b == other.block_.load(std::memory_order_acquire);
  }

  friend bool operator==(const SingleValues& a, const SingleValues& b) noexcept {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  struct Block {
    std::atomic<long> refs{1};
    size_t capacity = 0;
    Single* values = nullptr;
  };

  static Block* NewBlock(size_t n) {
    Block* b = new Block;
    b->values = static_cast<Single*>(AllocateFresh((n ? n : 1) * sizeof(Single)));
    if (!b->values) {
      delete b;
      throw std::bad_alloc();
    }
    b->capacity = n;
    return b;
  }
  static void Release(Block* b) noexcept {
    if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::free(b->values);
      delete b;
    }
  }
  Block* Acquire() const noexcept {
    Block* b = block_.load(std::memory_order_acquire);
    if (b) b->refs.fetch_add(1, std::memory_order_relaxed);
    return b;
  }
  bool Unique() const noexcept {
    Block* b = block_.load(std::memory_order_acquire);
    return b && b->refs.load(std::memory_order_acquire) == 1;
  }
  size_t Capacity() const noexcept {
    Block* b = block_.load(std::memory_order_acquire);
    return b ? b->capacity : 0;
  }
  void CopyIn(const Single* v, size_t n) {
    if (n == 0) return;
    Block* b = NewBlock(n);
    std::memcpy(b->values, v, n * sizeof(Single));
    block_.store(b, std::memory_order_release);
    size_ = n;
  }
  // Makes the block this copy's own. Threads that arrive together while it
  // is shared wait for one of them to copy it; the others then find it owned.
  void Own() {
    Block* b = block_.load(std::memory_order_acquire);
    if (!b || b->refs.load(std::memory_order_acquire) == 1) return;
    static std::mutex detaching;
    std::lock_guard<std::mutex> lock(detaching);
    b = block_.load(std::memory_order_acquire);
    if (!b || b->refs.load(std::memory_order_acquire) == 1) return;
    Block* mine = NewBlock(size_);
    if (size_) std::memcpy(mine->values, b->values, size_ * sizeof(Single));
    block_.store(mine, std::memory_order_release);
    Release(b);
  }

  std::atomic<Block*> block_{nullptr};
  size_t size_ = 0;
};

// As ResizeFresh of a vector: n values, the new ones 0.
inline void ResizeFresh(SingleValues& v, size_t n) { v.resize(n); }

// A two-dimensional single-precision array indexed (x, y), stored row by row
// (y is the FITS row: row 0 first in the file). Copies share their values
// until one is changed (see SingleValues).
struct SingleArray2D {
  Long width = 0;
  Long height = 0;
  SingleValues values;

  void Resize(Long w, Long h) {
    width = w;
    height = h;
    values.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
  }
  // w x h values whose contents are not set: for an array every value of
  // which is written next.
  void ResizeForOverwrite(Long w, Long h) {
    width = w;
    height = h;
    values.ResizeForOverwrite(static_cast<size_t>(w) * static_cast<size_t>(h));
  }
  void Clear() { width = height = 0; values.clear(); }
  bool Empty() const { return values.empty(); }
  Single& operator()(Long x, Long y) { return values[static_cast<size_t>(y) * width + x]; }
  Single operator()(Long x, Long y) const { return values[static_cast<size_t>(y) * width + x]; }
  Single* Row(Long y) { return values.data() + static_cast<size_t>(y) * width; }
  const Single* Row(Long y) const { return values.data() + static_cast<size_t>(y) * width; }
};

}  // namespace vt
