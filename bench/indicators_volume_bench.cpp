// Volume, level and structure indicators over one million one-minute bars of a deterministic
// random walk. The counter "per_bar" is the CPU time of one call divided by the number of bars;
// output arrays land in reused memory (memory_mode.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/random_walk.h"
#include "core/indicators/fibonacci.h"
#include "core/indicators/liquidity_sweep.h"
#include "core/indicators/market_structure.h"
#include "core/indicators/oscillators.h"
#include "core/indicators/price_action.h"
#include "core/indicators/swings.h"
#include "core/indicators/volume.h"
#include "core/indicators/volume_profile.h"

namespace {

// Same bar count as the price benchmarks, so per_bar is the call time divided by one million here
// as well.
constexpr std::size_t kBars = 1'000'000;

// Adds precomputed RSI and MACD histogram columns to the walk, because marketStructure takes them
// as inputs and its case should time only itself.
struct MinuteBars : lodrin::bench::WalkBars {
  std::vector<double> rsi, hist;
};

// One-minute candles from 2024-01-01 00:00 UTC, a random walk around 40,000 with wicks.
const MinuteBars& bars() {
  // Runs once. It assigns the walk into the WalkBars base subobject, then derives RSI with period
  // 14 and the MACD histogram with 12, 26 and 9 from the closes.
  static const MinuteBars cols = [] {
    MinuteBars k;
    static_cast<lodrin::bench::WalkBars&>(k) =
        lodrin::bench::randomWalk(kBars, {20240101, 40000.0, 12.0, 8.0, 0.5, 60.0, 1704067200, 60});
    k.rsi = lodrin::rsi(k.c, 14);
    k.hist = lodrin::macd(k.c, 12, 26, 9).hist;
    return k;
  }();
  return cols;
}

template <class Fn>
void run(benchmark::State& state, Fn fn) {
  // bars() is fetched before the loop, so building the walk, the RSI and the MACD stays outside
  // the timed region.
  const MinuteBars& b = bars();
  for (auto _ : state) benchmark::DoNotOptimize(fn(b));
  lodrin::bench::reportPerBar(state, kBars);
}



// Reference: the cost of one output array of doubles (allocation, zero fill, one write) in
// reused memory, the mode of every benchmark here (memory_mode.cpp).
void BM_outputArrayFloor(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    // The vector constructor zero-fills the array and the loop writes it once. The array is freed
    // when it is returned and dropped inside the iteration, so the free is timed too.
    std::vector<double> out(kBars);
    for (std::size_t i = 0; i < kBars; ++i) out[i] = b.c[i];
    return out;
  });
}
// The same array when the freed memory went back to the kernel before each call: what a
// one-shot process pays per fresh array (page faults). Not the mode of the other benchmarks.
void BM_outputArrayFresh(benchmark::State& s) {
  const MinuteBars& b = bars();
  for (auto _ : s) {
    // malloc_trim runs while timing is paused and hands freed memory back to the kernel. Off glibc
    // it is compiled out, and this case then measures the same work as the floor.
    s.PauseTiming();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    s.ResumeTiming();
    std::vector<double> out(kBars);
    for (std::size_t i = 0; i < kBars; ++i) out[i] = b.c[i];
    benchmark::DoNotOptimize(out.data());
    // ClobberMemory forces the stores into out to count as visible, so the copy loop cannot be
    // elided.
    benchmark::ClobberMemory();
  }
  lodrin::bench::reportPerBar(s, kBars);
}
void BM_utcDay(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    std::int64_t sum = 0;
    // With 60-second spacing, the day number changes every 1,440 bars.
    for (auto t : b.t) sum += lodrin::utcDay(t);
    return sum;
  });
}
void BM_vwapSession(benchmark::State& s) {
  // The last argument, 0 here and 96 in the next case, is the only difference between the two VWAP
  // cases.
  run(s, [](const MinuteBars& b) { return lodrin::vwap(b.t, b.h, b.l, b.c, b.v, 0); });
}
void BM_vwapRolling96(benchmark::State& s) {
  run(s, [](const MinuteBars& b) { return lodrin::vwap(b.t, b.h, b.l, b.c, b.v, 96); });
}
void BM_barDelta(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    double sum = 0;
    // barDelta takes one index per call, so it is called once for every bar.
    for (std::size_t i = 0; i < kBars; ++i) sum += lodrin::barDelta(b.o, b.h, b.l, b.c, b.v, i);
    return sum;
  });
}
void BM_cvd(benchmark::State& s) {
  run(s, [](const MinuteBars& b) { return lodrin::cvd(b.o, b.h, b.l, b.c, b.v); });
}
void BM_relativeVolume(benchmark::State& s) {
  run(s, [](const MinuteBars& b) { return lodrin::relativeVolume(b.v, 20); });
}
void BM_volumeProfileWholeSeries(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    // Spans the whole series from index 0 to kBars - 1. Only the poc field of the result is kept.
    return lodrin::volumeProfile(b.h, b.l, b.c, b.v, 0, kBars - 1, 0.7).poc;
  });
}
void BM_volumeProfileSeriesSession(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    // 0 here and 96 in the next case are the only difference between the two series cases.
    return lodrin::volumeProfileSeries(b.t, b.h, b.l, b.c, b.v, 0, 0.7);
  });
}
void BM_volumeProfileSeriesLookback96(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    return lodrin::volumeProfileSeries(b.t, b.h, b.l, b.c, b.v, 96, 0.7);
  });
}
// One call per 1,000 bars at the last bar of a session; per_bar divides by all bars.
void BM_volumeProfileAtSession(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    double sum = 0;
    // The loop starts at 1439, the last one-minute bar of the first day, and steps by 1,000 up to
    // 999,439. That makes 999 calls per iteration.
    for (std::int64_t i = 1439; i < static_cast<std::int64_t>(kBars); i += 1000)
      sum += lodrin::volumeProfileAt(b.t, b.h, b.l, b.c, b.v, i, 0, 0.7).poc;
    return sum;
  });
}
void BM_swings(benchmark::State& s) {
  run(s, [](const MinuteBars& b) { return lodrin::swings(b.h, b.l, 5); });
}
void BM_fibPosition(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    double sum = 0;
    // The walk keeps each close between its low and high, so the range widened by 50 on each side
    // always contains the close.
    for (std::size_t i = 0; i < kBars; ++i) sum += lodrin::fibPosition(b.c[i], b.l[i] - 50, b.h[i] + 50);
    return sum;
  });
}
void BM_nearestFibLevel(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    double sum = 0;
    // The walk starts at 40,000, so early closes minus 39,900 land near 100.
    for (std::size_t i = 0; i < kBars; ++i) sum += lodrin::nearestFibLevel(b.c[i] - 39900);
    return sum;
  });
}
void BM_fibStrength(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < kBars; ++i)
      sum += lodrin::fibStrength((b.c[i] - b.l[i]) / 20, i & 1 ? "long" : "short").size();
    return sum;
  });
}
void BM_paTagLabel(benchmark::State& s) {
  run(s, [](const MinuteBars&) {
    std::size_t sum = 0;
    // i & 3 cycles through 0, 1, 2 and 3, and the bars are ignored, so this case times only the
    // label lookup.
    for (std::size_t i = 0; i < kBars; ++i) sum += lodrin::paTagLabel(static_cast<int>(i & 3)).size();
    return sum;
  });
}
void BM_priceAction(benchmark::State& s) {
  run(s, [](const MinuteBars& b) { return lodrin::priceAction(b.o, b.h, b.l, b.c, 5, 0.4); });
}
void BM_marketStructure(benchmark::State& s) {
  run(s, [](const MinuteBars& b) {
    // Uses the RSI and histogram columns built once in bars(), not recomputed on each call.
    return lodrin::marketStructure(b.o, b.h, b.l, b.c, b.rsi, b.hist, 5);
  });
}
void BM_liquiditySweep(benchmark::State& s) {
  run(s, [](const MinuteBars& b) { return lodrin::liquiditySweep(b.h, b.l, b.c, 0.15); });
}

}  // namespace

// The benchmark functions sit in the anonymous namespace, and the registrations follow it in the
// same file.
BENCHMARK(BM_outputArrayFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_outputArrayFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_utcDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vwapSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vwapRolling96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_barDelta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cvd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_relativeVolume)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_volumeProfileWholeSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_volumeProfileSeriesSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_volumeProfileSeriesLookback96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_volumeProfileAtSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_swings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fibPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nearestFibLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fibStrength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paTagLabel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_priceAction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_marketStructure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_liquiditySweep)->Unit(benchmark::kMillisecond);
