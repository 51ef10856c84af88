// Speed of the searches: Auto-Tune on the desk's start record (15m, last 24,000 bars) and on the
// base record (4h, all 13,970 bars), on one thread and on all cores; and on the 1-minute series
// (the largest sample, 43,200 bars) for the series cache's peak memory. Reports the backtests run.
#include <benchmark/benchmark.h>

#include <string>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/series.h"
#include "core/engine/config.h"
#include "core/research/auto_tune.h"
#include "core/research/tuning.h"
#include "core/tests/committed_series.h"

namespace {

using namespace lodrin;

const Series& bars15mTail() {
  static const Series bars = testing::lastBars(testing::committed15m(), 24000);
  return bars;
}

StrategyConfig cleared(const char* timeframe) {
  StrategyConfig c = clearedConfig();
  c.timeframe = timeframe;
  return c;
}

void autoTuneCase(benchmark::State& state, const Series& bars, const StrategyConfig& cfg) {
  const int threads = state.range(0) == 0 ? hardwareThreads() : static_cast<int>(state.range(0));
  int tested = 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    Evaluator ev(SearchOptions{.threads = threads});
    const SearchOutcome out = autoTune(cfg, bars, ev);
    tested = out.tested;
    peak = ev.cache().stats().peakBytes;
    benchmark::DoNotOptimize(out.result.final);
  }
  state.counters["threads"] = threads;
  state.counters["backtests"] = tested;
  state.counters["cache_peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}

void hintsCase(benchmark::State& state, const Series& bars, const StrategyConfig& cfg) {
  for (auto _ : state) {
    Evaluator ev(SearchOptions{.threads = 1});
    benchmark::DoNotOptimize(computeTuneHints(cfg, bars, ev).size());
  }
}

void BM_AutoTuneCleared15m(benchmark::State& state) { autoTuneCase(state, bars15mTail(), cleared("15m")); }
void BM_AutoTuneCleared1m(benchmark::State& state) { autoTuneCase(state, testing::committed1m(), cleared("1m")); }
void BM_AutoTuneBase4h(benchmark::State& state) { autoTuneCase(state, testing::committed4h(), baseConfig()); }
void BM_TuneHintsBase4h(benchmark::State& state) { hintsCase(state, testing::committed4h(), baseConfig()); }

// Argument: threads (0 = all cores).
BENCHMARK(BM_AutoTuneCleared15m)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoTuneBase4h)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoTuneCleared1m)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TuneHintsBase4h)->Unit(benchmark::kMillisecond);

}  // namespace
