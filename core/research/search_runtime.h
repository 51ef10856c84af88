#pragma once
// The runtime every search runs on (Auto-Tune, walk-forward, goal searches, recipe tests).
//
// A search is written as its algorithm, sequentially: it builds candidate configurations, asks
// the Evaluator for their backtests, then ranks, deduplicates and selects in plain C++. Only the
// evaluation of one stage (an ordered list of candidates) fans out over threads; results come back
// indexed like the candidates, so one thread and many give byte-identical outcomes.
//
//   Evaluator ev(options);                        // one per search: owns the series cache
//   auto results = ev.stage(fitBars, candidates); // results[i] belongs to candidates[i]
//   auto scores = ev.map<double>(n, [&](std::size_t i) { ... ev.backtest(...) ... }, 10);
//
// Candidates that share an indicator (function, parameters, bars) compute it once through the
// cache. Cancellation is checked before each candidate: a cancelled search throws
// SearchCancelled out of stage/map/backtest, and the caller publishes nothing. Progress counts
// backtests done against backtests planned so far ("n / N Backtests").
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/result.h"
#include "core/research/series_cache.h"

namespace lodrin {

struct SearchOptions {
  int threads = 1;  // evaluation threads; 1 evaluates on the caller's thread
  // Backtests done and planned so far; called on the thread that runs the search (never on a helper
  // thread), after each of its own backtests and after each fan-out.
  std::function<void(long long done, long long total)> progress;
  const std::atomic<bool>* cancel = nullptr;  // set by the owner to stop the search
  std::size_t cacheBytes = SeriesCache::kDefaultBudget;
  // First tradable time of every backtest (RunOptions::tradeFrom): a search on a window's bars
  // measures what the run on them shows.
  std::int64_t tradeFrom = RunOptions{}.tradeFrom;
};

// Thrown out of a search whose cancel flag was set; the search's outcome is void.
struct SearchCancelled : std::exception {
  const char* what() const noexcept override { return "Suche abgebrochen."; }
};

// A scoring run: every figure and each trade's numbers (weekly hit rate, walk-forward windows), but
// no curves and no trade id texts. Searches rank with it; what they publish runs in full.
inline constexpr RunOptions kScoringRun{false, TradeDetail::Numbers};

// Threads that fit this machine (at least 1).
int hardwareThreads();

class Evaluator {
 public:
  explicit Evaluator(SearchOptions options = {});
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // One backtest through the cache; counts as done (and planned, unless planned before). The
  // options say how much of the result the caller reads (default: all of it).
  BacktestResult backtest(std::span<const Bar> bars, const StrategyConfig& cfg, const RunOptions& options = {});

  // Backtests of all candidates on the same bars, in candidate order.
  std::vector<BacktestResult> stage(std::span<const Bar> bars, std::span<const StrategyConfig> candidates,
                                    const RunOptions& options = {});

  // results[i] = task(i) for every i < n, fanned out like a stage. `backtestsEach` is what one task
  // runs (for the planned total). Inside a task, backtest/stage/map run on the task's own thread.
  template <class R>
  std::vector<R> map(std::size_t n, const std::function<R(std::size_t)>& task, long long backtestsEach);

  // Adds backtests to the planned total (tasks that run backtest() one by one call it first).
  void plan(long long backtests);
  long long done() const { return done_.load(); }
  long long planned() const { return planned_.load(); }
  const SeriesCache& cache() const { return cache_; }
  int threads() const { return threads_; }

  // Throws SearchCancelled when the owner has asked to stop.
  void checkCancel() const;

 private:
  // Runs body(i) for i < n on up to threads_ threads; the first failure by index is rethrown.
  void fanOut(std::size_t n, const std::function<void(std::size_t)>& body);
  void finished();
  void report();

  SearchOptions options_;
  int threads_;
  SeriesCache cache_;
  std::atomic<long long> done_{0}, planned_{0};
  std::mutex progressMutex_;
  long long reportedDone_ = 0;
};

template <class R>
std::vector<R> Evaluator::map(std::size_t n, const std::function<R(std::size_t)>& task, long long backtestsEach) {
  plan(static_cast<long long>(n) * backtestsEach);
  std::vector<R> out(n);
  fanOut(n, [&](std::size_t i) { out[i] = task(i); });
  return out;
}

}  // namespace lodrin
