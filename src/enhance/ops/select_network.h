// A selection network: the comparisons that take the k-th smallest of n
// values (0-based), derived once from Batcher's odd-even merge sort by
// dropping every comparison whose results nothing needs and every one with a
// padding input that is known to be the largest. On any values for which
// min and max are exact (bytes, and finite Singles) it gives exactly the
// k-th smallest value, the value a full sort places at index k; used by the
// medians so that many windows are sorted side by side.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vt::filter_detail {

struct SelectOp {
  uint16_t a, b;  // wires: a receives min(a, b), b receives max(a, b)
  uint8_t kind;   // kBoth, kMinOnly (b is not needed afterwards), kMaxOnly
};
inline constexpr uint8_t kBoth = 0, kMinOnly = 1, kMaxOnly = 2;

struct SelectNetwork {
  int n = 0;          // inputs, on wires 0..n-1
  int k = 0;          // rank selected
  int out = 0;        // wire that holds the k-th smallest at the end
  std::vector<SelectOp> ops;
};

// The network for n inputs (1..64) and rank k (0..n-1); built once per pair.
const SelectNetwork& SelectNetworkFor(int n, int k);

// Runs the network on `lanes` columns of values at once: wire i of lane j is
// w[i * lanes + j]. Afterwards w[net.out * lanes + j] is the k-th smallest of
// lane j's inputs.
template <class T, int kLanes>
inline void RunNetwork(const SelectNetwork& net, T* w) {
  for (const SelectOp& op : net.ops) {
    // Two different wires: their lanes never overlap.
    T* __restrict__ a = w + static_cast<size_t>(op.a) * kLanes;
    T* __restrict__ b = w + static_cast<size_t>(op.b) * kLanes;
    if (op.kind == kBoth) {
      for (int j = 0; j < kLanes; ++j) {
        const T x = a[j], y = b[j];
        a[j] = y < x ? y : x;
        b[j] = y < x ? x : y;
      }
    } else if (op.kind == kMinOnly) {
      for (int j = 0; j < kLanes; ++j) a[j] = b[j] < a[j] ? b[j] : a[j];
    } else {
      for (int j = 0; j < kLanes; ++j) b[j] = b[j] < a[j] ? a[j] : b[j];
    }
  }
}

}  // namespace vt::filter_detail
