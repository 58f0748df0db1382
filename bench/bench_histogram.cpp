// Counting the grey levels of a pixel block for the histogram panel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "core/histogram.h"

namespace {

void BM_CountGreyLevels(benchmark::State& state) {
  const int64_t w = state.range(0), h = state.range(0);
  // Rows are rounded up to a multiple of 4 bytes: a width of 1023 gives a stride of 1024, so one
  // byte per row is padding that w tells the counter to leave out.
  const int64_t stride = (w + 3) / 4 * 4;
  std::vector<uint8_t> px(static_cast<size_t>(stride * h));
  uint32_t seed = 12345;
  for (uint8_t& b : px) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after short periods.
    b = static_cast<uint8_t>(seed >> 24);
  }
  for (auto _ : state) {
    // Fresh zeroed counts in each iteration keep totals from adding up across iterations; the
    // clearing is part of the timing.
    vt::HistogramCounts counts{};
    vt::CountGreyLevels(px.data(), px.size(), w, h, stride, counts);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_CountGreyLevels)->Arg(1023)->Arg(bench::Side() - 1)->Unit(benchmark::kMillisecond);

// A block of one level: every increment hits the same count.
void BM_CountOneLevel(benchmark::State& state) {
  const int64_t w = state.range(0), h = state.range(0);
  const int64_t stride = (w + 3) / 4 * 4;
  std::vector<uint8_t> px(static_cast<size_t>(stride * h), 7);
  for (auto _ : state) {
    vt::HistogramCounts counts{};
    vt::CountGreyLevels(px.data(), px.size(), w, h, stride, counts);
    benchmark::DoNotOptimize(counts);
  }
  // Counts pixels only, without the row padding.
  state.SetBytesProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_CountOneLevel)->Arg(bench::Side() - 1)->Unit(benchmark::kMillisecond);

}  // namespace
