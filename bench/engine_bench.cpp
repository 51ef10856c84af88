// Speed of whole backtest runs (series preparation, bar loop and statistics) on the committed
// datasets. Each case reports the median of its repetitions and the time per bar ("per_bar").
#include <benchmark/benchmark.h>

#include <string>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/series.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/engine/prepared_series.h"

namespace {

using namespace lodrin;

const Series& bars4h() {
  static const Series bars = base4h();
  return bars;
}

const Series& bars5m() {
  static const Series bars = readBarsFile(std::string(LODRIN_SOURCE_DIR) + "/datasets/btcusdt-5m.bin.gz");
  return bars;
}

const Series& bars15m() {
  static const Series bars = resampleBars(bars5m(), 900);
  return bars;
}

// Every signal family and filter on, with a partial, break-even, trailing and a time stop.
StrategyConfig everyFamily() {
  StrategyConfig c = baseConfig();
  c.timeframe = "15m";
  for (bool StrategyConfig::*sw :
       {&StrategyConfig::useEma, &StrategyConfig::useRsi, &StrategyConfig::useDonchian, &StrategyConfig::useMacd,
        &StrategyConfig::useHa, &StrategyConfig::useVwap, &StrategyConfig::useCvd, &StrategyConfig::useVp,
        &StrategyConfig::useFib, &StrategyConfig::usePa, &StrategyConfig::useBb, &StrategyConfig::useSt,
        &StrategyConfig::useCci, &StrategyConfig::useStoch, &StrategyConfig::useWt, &StrategyConfig::usePriceEma,
        &StrategyConfig::useEnsemble, &StrategyConfig::usePullback, &StrategyConfig::useAtrBreak,
        &StrategyConfig::useObv, &StrategyConfig::useBos, &StrategyConfig::useChoch, &StrategyConfig::useFvg,
        &StrategyConfig::useBreaker, &StrategyConfig::useDiv, &StrategyConfig::useSweep, &StrategyConfig::useRvol,
        &StrategyConfig::useAdx, &StrategyConfig::useRegime, &StrategyConfig::useHtfBias,
        &StrategyConfig::useFundingFilter, &StrategyConfig::useBe, &StrategyConfig::usePartial,
        &StrategyConfig::haBreakFirst})
    c.*sw = true;
  c.htfTimeframe = "4h";
  c.haStopEma = 50;
  c.trailAtr = 1.5;
  c.timeStopBars = 40;
  return c;
}

void runCase(benchmark::State& state, const Series& bars, const StrategyConfig& cfg) {
  for (auto _ : state) {
    auto r = runBacktest(bars, cfg);
    benchmark::DoNotOptimize(r.final);
  }
  state.counters["bars"] = static_cast<double>(bars.size());
  state.counters["per_bar"] = benchmark::Counter(static_cast<double>(bars.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// The bar loop and statistics alone, on series prepared once (as a search reuses them).
void BM_Base5mPrepared(benchmark::State& state) {
  const auto& bars = bars5m();
  const StrategyConfig cfg = normalizeConfig(baseConfig());
  const PreparedSeries series = prepareSeries(bars, cfg);
  for (auto _ : state) {
    auto r = runBacktestPrepared(bars, cfg, series);
    benchmark::DoNotOptimize(r.final);
  }
  state.counters["bars"] = static_cast<double>(bars.size());
  state.counters["per_bar"] = benchmark::Counter(static_cast<double>(bars.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_Base4h(benchmark::State& state) { runCase(state, bars4h(), baseConfig()); }
void BM_Cleared15m(benchmark::State& state) { runCase(state, bars15m(), clearedConfig()); }
// Also the native side of the WebAssembly speed ratio (web/scripts/bench-wasm.mjs runs the same
// configuration on the same bars in the module).
void BM_Base5m(benchmark::State& state) {
  StrategyConfig cfg = baseConfig();
  cfg.timeframe = "5m";
  runCase(state, bars5m(), cfg);
}
void BM_EveryFamily15m(benchmark::State& state) { runCase(state, bars15m(), everyFamily()); }

BENCHMARK(BM_Base4h)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Cleared15m)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Base5m)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Base5mPrepared)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EveryFamily15m)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
