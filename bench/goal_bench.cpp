// Speed of the goal searches and the price-leg search on the desk's start record (15m, last
// 14,000 bars) and on the base record (4h, all bars), on one thread and on all cores. Reports the
// backtests each search runs.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/series.h"
#include "core/engine/config.h"
#include "core/research/goal_searches.h"
#include "core/research/price_legs.h"
#include "core/tests/committed_series.h"

namespace {

using namespace lodrin;

const Series& bars15m() {
  static const Series bars = testing::lastBars(testing::committed15m(), 14000);
  return bars;
}

using Search = std::function<SearchOutcome(const StrategyConfig&, const Series&, Evaluator&)>;

void goalCase(benchmark::State& state, bool fourHours, const Search& search) {
  const int threads = state.range(0) == 0 ? hardwareThreads() : static_cast<int>(state.range(0));
  const Series& bars = fourHours ? testing::committed4h() : bars15m();
  const StrategyConfig cfg = fourHours ? baseConfig() : clearedConfig();
  int tested = 0;
  for (auto _ : state) {
    Evaluator ev(SearchOptions{.threads = threads});
    const SearchOutcome out = search(cfg, bars, ev);
    tested = out.tested;
    benchmark::DoNotOptimize(out.result.final);
  }
  state.counters["threads"] = threads;
  state.counters["backtests"] = tested;
}

#define GOAL_BENCH(name, body)                                                                          \
  void BM_##name##_15m(benchmark::State& s) { goalCase(s, false, [](auto& c, auto& b, auto& ev) { return body; }); } \
  void BM_##name##_4h(benchmark::State& s) { goalCase(s, true, [](auto& c, auto& b, auto& ev) { return body; }); }  \
  BENCHMARK(BM_##name##_15m)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();               \
  BENCHMARK(BM_##name##_4h)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: threads (0 = all cores).
GOAL_BENCH(WinRate, winRateSearch(c, b, 60, ev))
GOAL_BENCH(WinLoss, winLossSearch(c, b, 30, 20, ev))
GOAL_BENCH(BestTimeframe, bestTimeframeSearch(c, b, ev))
GOAL_BENCH(WinStreak, winStreakSearch(c, b, false, ev))
GOAL_BENCH(WinStreakIgnoringLocks, winStreakSearch(c, b, true, ev))
GOAL_BENCH(WalkForwardSearch, walkForwardSearch(c, b, ev))
GOAL_BENCH(PriceLegs, priceLegSearch(c, b, 600, {}, ev))

}  // namespace
