// Price and momentum indicators over one million bars of a deterministic random walk.
// The counter "per_bar" is the CPU time of one call divided by the number of bars; output arrays
// land in reused memory (memory_mode.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/random_walk.h"
#include "core/indicators/extremes.h"
#include "core/indicators/heikin_ashi.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/on_balance_volume.h"
#include "core/indicators/oscillators.h"
#include "core/indicators/percent.h"
#include "core/indicators/trend.h"
#include "core/indicators/volatility.h"

namespace {

// One million bars turns per_bar into the call time divided by a million: a 5 ms call reports 5 ns
// per bar.
constexpr std::size_t kBars = 1'000'000;

using Columns = lodrin::bench::WalkBars;

// Candles of a random walk around 30,000 with wicks, fixed seed.
const Columns& columns() {
  // The fields in order are seed, first open, step deviation, wick maximum and the volume range 1
  // to 400. firstTime and spacing keep their default of 0, so every timestamp in t is 0; none of
  // the functions measured here is given t.
  static const Columns cols = lodrin::bench::randomWalk(kBars, {20240501, 30000.0, 25.0, 15.0, 1.0, 400.0});
  return cols;
}

// reportPerBar multiplies the bar count by the iterations, divides by the time and inverts the
// result, which gives the time per bar.
void perBar(benchmark::State& state) { lodrin::bench::reportPerBar(state, kBars); }

template <class Fn>
void run(benchmark::State& state, Fn fn) {
  // Builds the million-bar walk before the loop starts; otherwise the first timed iteration would
  // also pay for generating it.
  columns();
  // The result of each call is a temporary that is destroyed inside the iteration, so freeing its
  // arrays is timed along with computing them. DoNotOptimize stops the call from being removed as
  // dead code.
  for (auto _ : state) benchmark::DoNotOptimize(fn(columns()));
  perBar(state);
}

void BM_ema(benchmark::State& s) { run(s, [](const Columns& k) { return lodrin::ema(k.c, 20); }); }
void BM_rma(benchmark::State& s) { run(s, [](const Columns& k) { return lodrin::rma(k.c, 14); }); }
void BM_sma(benchmark::State& s) { run(s, [](const Columns& k) { return lodrin::sma(k.c, 20); }); }
void BM_trueRange(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::trueRange(k.h, k.l, k.c); });
}
void BM_atr(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::atr(k.h, k.l, k.c, 14); });
}
void BM_adxDmi(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::adxDmi(k.h, k.l, k.c, 14); });
}
void BM_adx(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::adx(k.h, k.l, k.c, 14); });
}
void BM_rsi(benchmark::State& s) { run(s, [](const Columns& k) { return lodrin::rsi(k.c, 14); }); }
void BM_macd(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::macd(k.c, 12, 26, 9); });
}
void BM_highest(benchmark::State& s) {
  // Each Arg value is converted to the double length that highest takes. The largest window,
  // 200,000, is a fifth of the series.
  const double length = static_cast<double>(s.range(0));
  run(s, [length](const Columns& k) { return lodrin::highest(k.h, length); });
}
void BM_lowest(benchmark::State& s) {
  // Same three window lengths as highest, run on the low column.
  const double length = static_cast<double>(s.range(0));
  run(s, [length](const Columns& k) { return lodrin::lowest(k.l, length); });
}
void BM_heikinAshi(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::heikinAshi(k.o, k.h, k.l, k.c); });
}
void BM_stdev(benchmark::State& s) {
  // Two window lengths, 20 and 200, show how the cost changes with the window.
  const double length = static_cast<double>(s.range(0));
  run(s, [length](const Columns& k) { return lodrin::stdev(k.c, length); });
}
void BM_bollinger(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::bollinger(k.c, 20, 2); });
}
void BM_supertrend(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::supertrend(k.h, k.l, k.c, 10, 3); });
}
void BM_cci(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::cci(k.h, k.l, k.c, 20); });
}
void BM_stochastic(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::stochastic(k.h, k.l, k.c, 14); });
}
void BM_waveTrend(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::waveTrend(k.h, k.l, k.c); });
}
void BM_obv(benchmark::State& s) { run(s, [](const Columns& k) { return lodrin::obv(k.c, k.v); }); }
void BM_emaEnsembleShare(benchmark::State& s) {
  run(s, [](const Columns& k) { return lodrin::emaEnsembleShare(k.c); });
}
// pctOrFraction reads one number; measured over a column so the figure is per value.
void BM_pctOrFraction(benchmark::State& s) {
  run(s, [](const Columns& k) {
    double sum = 0;
    // The sum is returned so the compiler cannot drop the loop. Every value passed comes from the
    // volume column, which lies between 1 and 400.
    for (double x : k.v) sum += lodrin::pctOrFraction(x, 0.04);
    return sum;
  });
}

BENCHMARK(BM_ema)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_trueRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_atr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_adxDmi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_adx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_macd)->Unit(benchmark::kMillisecond);
// Each Arg registers a separate case, so every window length gets its own timing line.
BENCHMARK(BM_highest)->Arg(20)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lowest)->Arg(20)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_heikinAshi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stdev)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bollinger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_supertrend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cci)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stochastic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_waveTrend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_obv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_emaEnsembleShare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pctOrFraction)->Unit(benchmark::kMillisecond);

}  // namespace
