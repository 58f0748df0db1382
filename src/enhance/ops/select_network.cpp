#include "enhance/ops/select_network.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace vt::filter_detail {

namespace {

// Batcher's odd-even merge sort of m = 2^p wires, as (low, high) pairs in
// the order they run.
std::vector<std::pair<int, int>> BatcherPairs(int m) {
  std::vector<std::pair<int, int>> pairs;
  for (int p = 1; p < m; p *= 2)
    for (int k = p; k >= 1; k /= 2)
      for (int j = k % p; j + k < m; j += 2 * k)
        for (int i = 0; i < k && i + j + k < m; ++i)
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) pairs.emplace_back(i + j, i + j + k);
  return pairs;
}

SelectNetwork Build(int n, int k) {
  SelectNetwork net;
  net.n = n;
  net.k = k;
  int m = 1;
  while (m < n) m *= 2;
  // Wires n..m-1 carry padding that is larger than every input: a
  // comparison with it only moves the input to the low wire. Track which
  // input wire (or padding, -1) each position holds.
  std::vector<int> at(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) at[static_cast<size_t>(i)] = i < n ? i : -1;
  std::vector<SelectOp> ops;
  for (auto [lo, hi] : BatcherPairs(m)) {
    int& a = at[static_cast<size_t>(lo)];
    int& b = at[static_cast<size_t>(hi)];
    if (a >= 0 && b >= 0) {
      ops.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b), kBoth});
    } else if (a < 0 && b >= 0) {
      std::swap(a, b);  // the input goes low, the padding high
    }
  }
  net.out = at[static_cast<size_t>(k)];
  // Backwards: keep a comparison only for the outputs that are needed.
  std::vector<bool> needed(static_cast<size_t>(n), false);
  needed[static_cast<size_t>(net.out)] = true;
  std::vector<SelectOp> kept;
  for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
    const bool na = needed[it->a], nb = needed[it->b];
    if (!na && !nb) continue;
    SelectOp op = *it;
    op.kind = na && nb ? kBoth : (na ? kMinOnly : kMaxOnly);
    kept.push_back(op);
    needed[it->a] = needed[it->b] = true;
  }
  net.ops.assign(kept.rbegin(), kept.rend());
  return net;
}

}  // namespace

const SelectNetwork& SelectNetworkFor(int n, int k) {
  static std::mutex m;
  static std::map<std::pair<int, int>, std::unique_ptr<SelectNetwork>> built;
  std::lock_guard<std::mutex> lock(m);
  auto& slot = built[{n, k}];
  if (!slot) slot = std::make_unique<SelectNetwork>(Build(n, k));
  return *slot;
}

}  // namespace vt::filter_detail
