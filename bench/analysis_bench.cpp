// Speed of the trade analysis on the committed 5-minute series: the entry context of 3,000 marked
// trades spread over the whole series (the last near its end, so every bar is read), and the
// recipe test behind "Freigeben und anwenden" on the 15-minute series.
#include <benchmark/benchmark.h>

#include <string>

#include "core/data/bars_file.h"
#include "core/data/series.h"
#include "core/research/recipe_test.h"
#include "core/research/recipes.h"
#include "core/research/trade_features.h"
#include "core/tests/committed_series.h"

namespace {

using namespace lodrin;

std::vector<Trade> spreadTrades(const Series& bars, std::size_t count) {
  std::vector<Trade> trades(count);
  const std::size_t step = bars.size() / count;
  for (std::size_t i = 0; i < count; ++i) {
    const Bar& b = bars[bars.size() - 1 - i * step];
    Trade& t = trades[count - 1 - i];
    t.id = std::to_string(i);
    t.side = i % 2 ? "short" : "long";
    t.entryTime = b.t;
    t.entry = b.c;
    t.exit = b.c * (i % 3 ? 1.004 : 0.997);
    t.pnl = i % 3 ? 4 : -3;
  }
  return trades;
}

void BM_TradeFeatures5m3000(benchmark::State& state) {
  const Series& bars = testing::committed5m();
  const std::vector<Trade> trades = spreadTrades(bars, 3000);
  for (auto _ : state) {
    auto f = tradeFeatures(bars, trades);
    benchmark::DoNotOptimize(f.data());
  }
  state.counters["bars"] = static_cast<double>(bars.size());
}
BENCHMARK(BM_TradeFeatures5m3000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TestRecipes15m(benchmark::State& state) {
  static const Series bars = resampleBars(testing::committed5m(), 900);
  StrategyConfig cfg;
  cfg.timeframe = "15m";
  const std::vector<Trade> trades = spreadTrades(bars, 200);
  const MarkSuggestion s = suggestFromMarks(tradeFeatures(bars, trades), cfg);
  const std::vector<Recipe> tried = recipesToTest(s.matches, "two_ma");
  int tested = 0;
  for (auto _ : state) {
    const RecipeTestOutcome out = testRecipes(cfg, bars, tried.front().patch, tried);
    tested = out.tested;
    benchmark::DoNotOptimize(out.final);
  }
  state.counters["tested"] = tested;
}
BENCHMARK(BM_TestRecipes15m)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
