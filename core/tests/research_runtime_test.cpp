#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/data/builtin_dataset.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/json/research_json.h"
#include "core/research/auto_tune.h"
#include "core/research/search_runtime.h"
#include "core/research/series_cache.h"
#include "core/research/tuning.h"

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

}  // namespace
}  // namespace lodrin
