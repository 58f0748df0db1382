// The full-depth median's row kernels (not for the windows): the
// comparison networks of the 5 x 5 median, and the choice of vector width.
//
// The 5 x 5 median of a pixel is taken from its five columns, each sorted
// once and shared by the five windows that hold it:
//   kSort5        sorts a column of five (wire j = rank j);
//   kMerge5x5     merges two sorted columns (wires 0..4 and 5..9) into the
//                 ten values of a column pair, rank k on kMerge5x5Out[k];
//   kMerge10x10   merges two column pairs (wires 0..9 and 10..19) far enough
//                 for ranks 7..12 of the twenty, on kMerge10x10Out;
//   kFinal6x5     takes those six (wires 0..5) and the fifth column, sorted
//                 (wires 6..10), and leaves their middle value, the 13th
//                 smallest of the 25, on kFinal6x5Out.
// Ranks 0..6 of the four columns lie below the middle of the 25 and ranks
// 13..19 above it, whatever the fifth column holds, so the six between are
// all the last step needs. The merges are Batcher's odd-even networks with
// every comparison dropped whose order the sorted inputs already fix and
// every one whose results nothing reads; a test runs the whole chain on
// every window of zeros and ones, which by the zero-one principle shows it
// exact for all ordered values.
#pragma once
#include <array>
#include <cstdint>

#include "enhance/ops/select_network.h"

namespace vt::filter_detail {

struct NetOp {
  uint8_t a, b;  // a receives min(a, b), b receives max(a, b)
  uint8_t kind;  // kBoth, kMinOnly (only a is read afterwards), kMaxOnly
};

inline constexpr std::array<NetOp, 9> kSort5 = {
    {{0, 1, kBoth}, {3, 4, kBoth}, {2, 4, kBoth}, {2, 3, kBoth}, {0, 3, kBoth}, {0, 2, kBoth}, {1, 4, kBoth},
     {1, 3, kBoth}, {1, 2, kBoth}}};

inline constexpr std::array<NetOp, 13> kMerge5x5 = {
    {{0, 5, kBoth}, {1, 6, kBoth}, {2, 7, kBoth}, {3, 8, kBoth}, {4, 9, kBoth}, {4, 5, kBoth}, {2, 4, kBoth},
     {3, 6, kBoth}, {7, 5, kBoth}, {1, 2, kBoth}, {3, 4, kBoth}, {6, 7, kBoth}, {8, 5, kBoth}}};
inline constexpr std::array<uint8_t, 10> kMerge5x5Out = {0, 1, 2, 3, 4, 6, 7, 8, 5, 9};

inline constexpr std::array<NetOp, 25> kMerge10x10 = {
    {{0, 10, kMaxOnly}, {1, 11, kMaxOnly}, {2, 12, kMaxOnly}, {3, 13, kMaxOnly}, {4, 14, kBoth},
     {5, 15, kBoth},    {6, 16, kMinOnly}, {7, 17, kMinOnly}, {8, 18, kMinOnly}, {9, 19, kMinOnly},
     {8, 10, kBoth},    {9, 11, kBoth},    {4, 8, kMaxOnly},  {5, 9, kMaxOnly},  {6, 12, kBoth},
     {7, 13, kBoth},    {14, 10, kMinOnly}, {15, 11, kMinOnly}, {6, 8, kMaxOnly}, {7, 9, kBoth},
     {12, 14, kBoth},   {13, 15, kMinOnly}, {7, 8, kBoth},     {9, 12, kBoth},    {13, 14, kBoth}}};
inline constexpr std::array<uint8_t, 6> kMerge10x10Out = {7, 8, 9, 12, 13, 14};

inline constexpr std::array<NetOp, 10> kFinal6x5 = {
    {{0, 6, kMaxOnly}, {1, 7, kMaxOnly}, {2, 8, kMaxOnly}, {3, 9, kMinOnly}, {4, 10, kMinOnly},
     {4, 6, kMaxOnly}, {5, 7, kMinOnly}, {3, 5, kMaxOnly}, {8, 6, kMinOnly}, {5, 8, kMinOnly}}};
inline constexpr uint8_t kFinal6x5Out = 5;

// The kernels come in three widths, the widest this processor runs chosen
// once: 16 lanes (AVX-512), 8 (AVX2) and 1 (plain C++). All give the same
// values. A test can force a width: ForceMedian16Lanes(16, 8 or 1) returns
// false (and changes nothing) when this processor cannot run it; 0 goes
// back to the chosen one.
bool ForceMedian16Lanes(int lanes);
int Median16Lanes();

}  // namespace vt::filter_detail
