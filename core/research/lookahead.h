#pragma once
// Lookahead check: a run is honest only if what it did up to a bar does not change when the bars
// after it are missing. The configuration is re-run on copies of the bars cut right after several
// trade entries; every trade closed by the cut bar must come out identical, and the position open
// at the cut must have been entered the same way. Any difference means something read the future.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/result.h"
#include "core/research/search_runtime.h"

namespace lodrin {

inline constexpr int kLookaheadCuts = 12;
inline constexpr int kMaxLookaheadCuts = 200;

// The first trade that came out differently in a cut run.
struct LookaheadDifference {
  std::int64_t cutTime = 0;  // open time of the last bar the cut run saw
  std::string tradeId;       // the full run's trade, or the cut run's where the full run has none
  // "missing" (no such trade in the cut run), "extra" (only in the cut run) or the first field that
  // differs: side, entryTime, exitTime, entry, exit, notional, margin, pnl, rMultiple, barsHeld, reason, id
  std::string field;
  std::optional<Trade> full, cut;
  friend bool operator==(const LookaheadDifference&, const LookaheadDifference&) = default;
};

struct LookaheadReport {
  int cuts = 0;     // cut runs made
  int checked = 0;  // trades of the full run entered by the last cut (all of them compared at least once)
  bool clean = true;
  std::optional<LookaheadDifference> firstDifference;
};

// Bar counts of the cut runs: each keeps the bars up to and including the entry bar of one of up to
// `cuts` positions spread evenly over the run (first and last included); entries on the last bar
// give no cut. Ascending, without repeats.
std::vector<std::size_t> lookaheadCuts(std::span<const Bar> bars, std::span<const Trade> trades, int cuts);

// The first difference between the full run's trades and those of a run on the bars up to cutTime:
// trades closed by cutTime must be equal field for field, in order; the position open after cutTime
// (which the cut run closes with "eod_flatten" on its last bar) must have the same side, entry time
// and entry price.
std::optional<LookaheadDifference> compareCutRun(std::span<const Trade> full, std::span<const Trade> cut,
                                                 std::int64_t cutTime);

// A backtest on a prefix of the bars (the production check runs the configuration; tests plug in
// runs that deliberately peek ahead).
using PrefixRun = std::function<BacktestResult(std::span<const Bar>)>;

// The check of `full` (the run on all bars) against runs on cut copies, fanned out on the evaluator.
LookaheadReport lookaheadCheck(std::span<const Bar> bars, const BacktestResult& full, const PrefixRun& run,
                               Evaluator& ev, int cuts = kLookaheadCuts);

// The check of the configuration on these bars (the full run included). Throws SearchCancelled.
LookaheadReport lookaheadCheck(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev,
                               int cuts = kLookaheadCuts);

}  // namespace lodrin
