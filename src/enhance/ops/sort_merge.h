// Sorting and selection networks built at compile time as flat lists of
// operations on numbered wires, then run as straight-line code: with every
// wire index a constant the compiler keeps the wires in registers and drops
// every operation whose result nothing uses, so taking only a few outputs
// of a merge prunes it for free.
//
// The operations are minima and maxima only. On values for which `<` is a
// total order (bytes, or finite floats) they give exactly the values a full
// sort would, whatever the order of the operations; on GCC vectors of bytes
// they work lane by lane, one window per lane.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__GNUC__)
#define VT_NET_INLINE inline __attribute__((always_inline))
#else
#define VT_NET_INLINE inline
#endif

namespace vt::sort_net {

enum OpKind : uint8_t {
  kExchange,  // a receives min(a, b), b receives max(a, b)
  kMin,       // d = min(a, b)
  kMax,       // d = max(a, b)
  kCopy,      // d = a
};

struct Op {
  OpKind kind;
  uint16_t a, b, d;
};

// Emits the operations of a network while it is described in terms of
// lists of wires in ascending order.
struct Builder {
  std::vector<Op> ops;
  int wires = 0;

  constexpr explicit Builder(int inputs) : wires(inputs) {}

  constexpr void Exchange(int a, int b) {
    ops.push_back({kExchange, static_cast<uint16_t>(a), static_cast<uint16_t>(b), 0});
  }
  constexpr int MinOf(int a, int b) {
    ops.push_back({kMin, static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(wires)});
    return wires++;
  }
  constexpr int CopyOf(int a) {
    ops.push_back({kCopy, static_cast<uint16_t>(a), 0, static_cast<uint16_t>(wires)});
    return wires++;
  }
  constexpr std::vector<int> CopyOf(const std::vector<int>& a) {
    std::vector<int> c;
    for (int x : a) c.push_back(CopyOf(x));
    return c;
  }
  constexpr int MaxOf(int a, int b) {
    ops.push_back({kMax, static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(wires)});
    return wires++;
  }

  // Batcher's odd-even merge of two ascending lists of any lengths: the
  // even-indexed elements of both merged, the odd-indexed merged, then one
  // layer of exchanges between neighbours of the interleaved result.
  constexpr std::vector<int> Merge(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.size() == 1 && b.size() == 1) {
      Exchange(a[0], b[0]);
      return {a[0], b[0]};
    }
    std::vector<int> ae, ao, be, bo;
    for (size_t i = 0; i < a.size(); ++i) (i % 2 ? ao : ae).push_back(a[i]);
    for (size_t i = 0; i < b.size(); ++i) (i % 2 ? bo : be).push_back(b[i]);
    const std::vector<int> e = Merge(ae, be), o = Merge(ao, bo);
    const size_t P = e.size(), Q = o.size();  // P - Q is 0, 1 or 2
    std::vector<int> c;
    c.push_back(e[0]);
    for (size_t i = 1; i < P && i - 1 < Q; ++i) {
      Exchange(o[i - 1], e[i]);
      c.push_back(o[i - 1]);
      c.push_back(e[i]);
    }
    if (P == Q) c.push_back(o[Q - 1]);
    if (P == Q + 2) c.push_back(e[P - 1]);
    return c;
  }

  // Batcher's merge sort: both halves sorted, then merged.
  constexpr std::vector<int> Sort(const std::vector<int>& a) {
    if (a.size() <= 1) return a;
    const size_t h = a.size() / 2;
    return Merge(Sort(std::vector<int>(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(h))),
                 Sort(std::vector<int>(a.begin() + static_cast<std::ptrdiff_t>(h), a.end())));
  }

  // The k-th smallest (from 0) of the union of two ascending lists: the
  // smallest, over every way of taking i of the k + 1 smallest from a and
  // the rest from b, of the larger of the last taken from each.
  constexpr int KthOfTwo(const std::vector<int>& a, const std::vector<int>& b, size_t k) {
    const size_t t = k + 1, M = a.size(), N = b.size();
    const size_t lo = t > N ? t - N : 0, hi = t < M ? t : M;
    int best = -1;
    for (size_t i = lo; i <= hi; ++i) {
      const size_t j = t - i;
      const int v = i == 0 ? b[j - 1] : (j == 0 ? a[i - 1] : MaxOf(a[i - 1], b[j - 1]));
      best = best < 0 ? v : MinOf(best, v);
    }
    return best;
  }
};

// Of an ascending list that is part of `total` values whose k-th smallest
// (from 0) is sought, the ranks that can still be that value: at most k
// values may lie below it and at most total - 1 - k above. Returns the
// first such rank (the number of values that can be dropped below, which
// lowers k by as many) and keeps only those ranks in `list`.
constexpr size_t KeepUseful(std::vector<int>& list, size_t total, size_t k) {
  const size_t L = list.size();
  const size_t lo = L + k > total ? L + k - total : 0;
  const size_t last = std::min(k, L - 1);
  list = std::vector<int>(list.begin() + static_cast<std::ptrdiff_t>(lo),
                          list.begin() + static_cast<std::ptrdiff_t>(last + 1));
  return lo;
}

// A built network in a form that can be a constant: its operations, the
// number of wires (inputs first) and up to kMaxOut output wires.
template <size_t NOps>
struct Network {
  static constexpr size_t kMaxOut = 16;
  std::array<Op, NOps> ops{};
  int wires = 0;
  std::array<int, kMaxOut> out{};
  int outs = 0;
};

// What a network description returns while it is built: the builder and
// the output wires.
struct Built {
  Builder b;
  std::vector<int> out;
};

// Turns a constexpr description (a callable returning Built) into a
// Network constant.
template <class Describe>
constexpr auto Freeze(Describe describe) {
  constexpr size_t n = Describe{}().b.ops.size();
  const Built built = describe();
  Network<n> net;
  for (size_t i = 0; i < n; ++i) net.ops[i] = built.b.ops[i];
  net.wires = built.b.wires;
  for (size_t i = 0; i < built.out.size() && i < Network<n>::kMaxOut; ++i) net.out[i] = built.out[i];
  net.outs = static_cast<int>(built.out.size());
  return net;
}

// Minimum and maximum; the values go by reference, so that no vector is
// passed in registers across a call (they are always inlined anyway).
template <class V>
VT_NET_INLINE void SetLo(V& d, const V& a, const V& b) {
  d = b < a ? b : a;
}
template <class V>
VT_NET_INLINE void SetHi(V& d, const V& a, const V& b) {
  d = b < a ? a : b;
}

template <const auto& Net, size_t I, class V, size_t NW>
VT_NET_INLINE void Step(std::array<V, NW>& w) {
  constexpr Op op = Net.ops[I];
  if constexpr (op.kind == kExchange) {
    const V x = w[op.a], y = w[op.b];
    SetLo(w[op.a], x, y);
    SetHi(w[op.b], x, y);
  } else if constexpr (op.kind == kCopy) {
    w[op.d] = w[op.a];
  } else if constexpr (op.kind == kMin) {
    SetLo(w[op.d], w[op.a], w[op.b]);
  } else {
    SetHi(w[op.d], w[op.a], w[op.b]);
  }
}

template <const auto& Net, class V, size_t NW, size_t... I>
VT_NET_INLINE void RunSteps(std::array<V, NW>& w, std::index_sequence<I...>) {
  (Step<Net, I>(w), ...);
}

// Runs the network on wires w (inputs in w[0..], the rest filled by it).
template <const auto& Net, class V, size_t NW>
VT_NET_INLINE void Run(std::array<V, NW>& w) {
  static_assert(NW >= static_cast<size_t>(Net.wires));
  RunSteps<Net>(w, std::make_index_sequence<Net.ops.size()>{});
}

}  // namespace vt::sort_net
