// Speed of whole backtest runs (series preparation, bar loop and statistics) on the committed
// datasets, and of their phases. Each case reports the median of its repetitions and the time per
// bar ("per_bar").
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/series.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/tests/committed_series.h"
#include "core/engine/prepared_series.h"

namespace {

using namespace lodrin;
using testing::committed4h;
using testing::committed5m;
using testing::committed15m;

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

void countBars(benchmark::State& state, const Series& bars) {
  state.counters["bars"] = static_cast<double>(bars.size());
  state.counters["per_bar"] = benchmark::Counter(static_cast<double>(bars.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void runCase(benchmark::State& state, const Series& bars, const StrategyConfig& cfg) {
  for (auto _ : state) {
    auto r = runBacktest(bars, cfg);
    benchmark::DoNotOptimize(r.final);
  }
  countBars(state, bars);
}

StrategyConfig base5m() {
  StrategyConfig cfg = baseConfig();
  cfg.timeframe = "5m";
  return cfg;
}

// The bar loop and statistics alone, on series prepared once (as a search reuses them).
void preparedCase(benchmark::State& state, const RunOptions& options) {
  const auto& bars = committed5m();
  const StrategyConfig cfg = normalizeConfig(base5m());
  const PreparedSeries series = prepareSeries(bars, cfg);
  for (auto _ : state) {
    auto r = runBacktestPrepared(bars, cfg, series, options);
    benchmark::DoNotOptimize(r.final);
  }
  countBars(state, bars);
}
void BM_Base5mPrepared(benchmark::State& state) { preparedCase(state, {}); }
// What a search pays per candidate once its series are cached.
void BM_Base5mFiguresOnly(benchmark::State& state) { preparedCase(state, kFiguresOnly); }

// The indicator preparation alone.
void BM_Base5mPrepare(benchmark::State& state) {
  const auto& bars = committed5m();
  const StrategyConfig cfg = normalizeConfig(base5m());
  for (auto _ : state) {
    auto s = prepareSeries(bars, cfg);
    benchmark::DoNotOptimize(s.atr.data());
  }
  countBars(state, bars);
}

void BM_Base4h(benchmark::State& state) { runCase(state, committed4h(), baseConfig()); }
void BM_Cleared15m(benchmark::State& state) { runCase(state, committed15m(), clearedConfig()); }
// Also the native side of the WebAssembly speed ratio (web/scripts/bench-wasm.mjs runs the same
// configuration on the same bars in the module).
void BM_Base5m(benchmark::State& state) { runCase(state, committed5m(), base5m()); }
void BM_EveryFamily15m(benchmark::State& state) { runCase(state, committed15m(), everyFamily()); }

BENCHMARK(BM_Base4h)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Cleared15m)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Base5m)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Base5mPrepared)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Base5mFiguresOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Base5mPrepare)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EveryFamily15m)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every preset and every Heikin-Ashi preset (on the base record) on 15-minute bars, one case each.
const bool kPresetCases = [] {
  std::vector<std::pair<std::string, StrategyConfig>> cases;
  for (const Preset& p : presets()) cases.emplace_back("BM_Preset15m/" + p.id, p.cfg);
  for (const HaPreset& p : haPresets()) cases.emplace_back("BM_HaPreset15m/" + p.id, applyHaPreset(baseConfig(), p));
  for (auto& [name, cfg] : cases) {
    cfg.timeframe = "15m";
    benchmark::RegisterBenchmark(name.c_str(), [cfg](benchmark::State& state) { runCase(state, committed15m(), cfg); })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  return true;
}();

}  // namespace
