#include <benchmark/benchmark.h>

#include <string>

#include "core/data/bars_file.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"

namespace lodrin {
namespace {

// The base configuration on the whole 5-minute series: the native side of the WebAssembly speed
// ratio (web/scripts/bench-wasm.mjs runs the same configuration on the same bars in the module).
void BM_BacktestBase5m(benchmark::State& state) {
  static const Series bars = readBarsFile(std::string(LODRIN_SOURCE_DIR) + "/datasets/btcusdt-5m.bin.gz");
  StrategyConfig cfg = baseConfig();
  cfg.timeframe = "5m";
  for (auto _ : state) {
    BacktestResult r = runBacktest(bars, cfg);
    benchmark::DoNotOptimize(r);
  }
  state.counters["bars"] = static_cast<double>(bars.size());
}
BENCHMARK(BM_BacktestBase5m)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
}  // namespace lodrin
