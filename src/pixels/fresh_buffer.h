// Sizing a large result vector that is about to be filled: the vector
// zero-fills on one thread, and on a fresh allocation the cost of that is
// mostly page faults, one per 4 KiB. Asking for huge pages first (a hint the
// system may ignore) makes it one per 2 MiB.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vt {

template <class T>
void ResizeFresh(std::vector<T>& v, size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHuge = size_t{2} << 20;
  if (n * sizeof(T) >= 4 * kHuge && v.capacity() < n) {
    std::vector<T>().swap(v);
    v.reserve(n);
    // The whole huge pages inside the new block; the hint changes no value.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(v.data());
    const uintptr_t first = (begin + kHuge - 1) / kHuge * kHuge;
    const uintptr_t last = (begin + n * sizeof(T)) / kHuge * kHuge;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
  v.resize(n);
}

// A raw block of n bytes about to be filled, with the same hint, freed with
// std::free; nullptr when there is no memory for it.
inline void* AllocateFresh(size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHuge = size_t{2} << 20;
  if (n >= 4 * kHuge) {
    void* block = nullptr;
    if (posix_memalign(&block, kHuge, n) != 0) return nullptr;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t last = (begin + n) / kHuge * kHuge;
    if (last > begin) madvise(block, last - begin, MADV_HUGEPAGE);
    return block;
  }
#endif
  return std::malloc(n == 0 ? 1 : n);
}

}  // namespace vt
