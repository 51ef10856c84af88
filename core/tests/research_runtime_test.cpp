#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/data/builtin_dataset.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/json/research_json.h"
#include "core/research/auto_tune.h"
#include "core/research/goal_searches.h"
#include "core/research/price_legs.h"
#include "core/research/search_runtime.h"
#include "core/research/series_cache.h"
#include "core/research/tuning.h"
#include "core/research/walk_forward.h"

namespace lodrin {
namespace {

std::vector<Bar> lastBuiltin(std::size_t n) {
  const Series all = base4h();
  return {all.end() - static_cast<std::ptrdiff_t>(n), all.end()};
}

std::vector<StrategyConfig> emaVariants() {
  std::vector<StrategyConfig> out;
  for (double fast : {8.0, 13.0, 21.0})
    for (double stop : {1.5, 2.5}) {
      StrategyConfig c = baseConfig();
      c.emaFast = fast;
      c.stopAtr = stop;
      out.push_back(c);
    }
  return out;
}

TEST(SearchRuntime, StageEqualsPlainBacktestsOnAnyThreadCount) {
  const auto bars = lastBuiltin(3000);
  const auto candidates = emaVariants();
  for (int threads : {1, 2, 4}) {
    Evaluator ev(SearchOptions{.threads = threads});
    const auto results = ev.stage(bars, candidates);
    ASSERT_EQ(results.size(), candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
      EXPECT_EQ(results[i], runBacktest(bars, candidates[i])) << threads << " threads, candidate " << i;
    EXPECT_GT(ev.cache().stats().hits, 0u);  // the trend EMA and ATR are shared
    EXPECT_EQ(ev.done(), static_cast<long long>(candidates.size()));
  }
}

TEST(SearchRuntime, CacheKeepsWithinItsBudget) {
  const auto bars = lastBuiltin(2000);
  SearchOptions options;
  options.cacheBytes = 3 * 2000 * sizeof(double);  // room for three series of these bars
  Evaluator ev(options);
  const auto candidates = emaVariants();
  const auto results = ev.stage(bars, candidates);
  const auto stats = ev.cache().stats();
  EXPECT_LE(stats.peakBytes, options.cacheBytes);
  for (std::size_t i = 0; i < candidates.size(); ++i) EXPECT_EQ(results[i], runBacktest(bars, candidates[i]));
}

TEST(SearchRuntime, CancelStopsBeforeTheNextCandidateAndProgressCounts) {
  const auto bars = lastBuiltin(1500);
  std::atomic<bool> cancel{false};
  std::vector<std::pair<long long, long long>> seen;
  SearchOptions options;
  options.cancel = &cancel;
  options.progress = [&](long long done, long long total) {
    seen.emplace_back(done, total);
    if (done == 2) cancel = true;
  };
  Evaluator ev(options);
  EXPECT_THROW(ev.stage(bars, emaVariants()), SearchCancelled);
  EXPECT_EQ(ev.done(), 2);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), std::make_pair(0LL, 6LL));  // the stage is planned before it runs
  for (const auto& [done, total] : seen) EXPECT_LE(done, total);
}

// Helper threads only count: the search's own thread reports (in the browser a report calls into
// JavaScript, which a helper thread must not), the figures only grow, and after each stage the
// report is complete. The pool's threads serve one stage after another.
TEST(SearchRuntime, ProgressComesFromTheSearchThreadOnlyAndGrows) {
  const auto bars = lastBuiltin(1500);
  const auto searchThread = std::this_thread::get_id();
  std::vector<std::pair<long long, long long>> seen;
  bool fromHelper = false;
  Evaluator ev(SearchOptions{.threads = 3, .progress = [&](long long done, long long total) {
                               fromHelper |= std::this_thread::get_id() != searchThread;
                               seen.emplace_back(done, total);
                             }});
  const auto candidates = emaVariants();
  const long long n = static_cast<long long>(candidates.size());
  for (long long stage = 1; stage <= 3; ++stage) {
    ev.stage(bars, candidates);
    EXPECT_EQ(seen.back(), std::make_pair(stage * n, stage * n));
  }
  EXPECT_FALSE(fromHelper);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].first, seen[i - 1].first);
    EXPECT_LE(seen[i].first, seen[i].second);
  }
}

// The same search on one thread and on several gives the same document, byte for byte.
TEST(SearchRuntime, SearchesAreIdenticalOnOneAndManyThreads) {
  const auto bars = lastBuiltin(2500);
  StrategyConfig cfg = baseConfig();
  cfg.lockStop = false;
  cfg.lockTp = false;
  std::string first;
  for (int threads : {1, 3}) {
    Evaluator ev(SearchOptions{.threads = threads});
    const std::string doc = searchOutcomeToJson(autoTune(cfg, bars, ev)).dump() +
                            tuneHintsToJson(computeTuneHints(cfg, bars, ev)).dump();
    if (first.empty()) first = doc;
    else EXPECT_EQ(doc, first);
  }
}

// Searches score candidates on lighter runs, but what they publish is the full run of the
// configuration they publish (curves, trade ids) and the full walk-forward report of it — on all
// bars and when only a window's bars trade. (Result names follow the candidate, so they are not
// compared; the win-streak search's report is of its candidate before the locks and not shown.)
TEST(SearchRuntime, PublishedResultIsTheFullRunOfThePublishedConfiguration) {
  const auto bars = lastBuiltin(1200);  // below every sample cap: the searches' samples are these bars
  StrategyConfig cfg = baseConfig();
  cfg.lockStop = cfg.lockTp = false;
  StrategyConfig silent = cfg;
  silent.useEma = false;  // no entries at all: the zero-trade search's case
  struct Row {
    std::string name;
    std::function<SearchOutcome(Evaluator&)> search;
    bool showsReport;
  };
  const std::vector<Row> rows{
      {"autotune", [&](Evaluator& ev) { return autoTune(cfg, bars, ev); }, true},
      {"zerotrade",
       [&](Evaluator& ev) {
         auto out = zeroTradeSearch(silent, bars, ev);
         if (!out) throw std::logic_error("no zero-trade outcome");
         return *out;
       },
       false},
      {"winrate", [&](Evaluator& ev) { return winRateSearch(cfg, bars, 60, ev); }, true},
      {"winloss", [&](Evaluator& ev) { return winLossSearch(cfg, bars, 10, 6, ev); }, true},
      {"besttf", [&](Evaluator& ev) { return bestTimeframeSearch(cfg, bars, ev); }, true},
      {"streak", [&](Evaluator& ev) { return winStreakSearch(cfg, bars, false, ev); }, false},
      {"wfsearch", [&](Evaluator& ev) { return walkForwardSearch(cfg, bars, ev); }, true},
      {"legs", [&](Evaluator& ev) { return priceLegSearch(cfg, bars, 600, {}, ev); }, false},
  };
  for (const std::int64_t from : {RunOptions{}.tradeFrom, bars[400].t})
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name + (from == RunOptions{}.tradeFrom ? "" : ", window"));
      Evaluator ev(SearchOptions{.tradeFrom = from});
      const SearchOutcome out = row.search(ev);
      BacktestResult full = runBacktest(bars, out.cfg, RunOptions{.tradeFrom = from});
      ASSERT_GT(full.nTrades, 0);
      ASSERT_FALSE(full.equity.empty());
      full.name = out.result.name;
      EXPECT_TRUE(out.result == full);
      ASSERT_EQ(out.wf.has_value(), row.showsReport || row.name == "streak");
      if (!row.showsReport) continue;
      Evaluator fresh(SearchOptions{.tradeFrom = from});
      WalkForwardReport report = walkForward(out.cfg, bars, fresh);
      report.result.name = out.wf->result.name;
      EXPECT_TRUE(walkForwardReportToJson(*out.wf) == walkForwardReportToJson(report));
    }
}

}  // namespace
}  // namespace lodrin
