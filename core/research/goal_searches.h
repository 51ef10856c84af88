#pragma once
// The goal searches of the experimental panel. Each fits candidates on the search sample of the
// bars (the configuration's timeframe and window), picks a robust finalist (walk-forward verdict
// and neighbour stability) and returns it with its backtest on all bars and a German summary.
// Capital, fees, timeframe and window stay as in cfg.
#include <span>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/research/search_runtime.h"
#include "core/research/walk_forward.h"

namespace lodrin {

// The setup closest to a target win rate in percent (clamped to 20–95) with enough trades.
SearchOutcome winRateSearch(const StrategyConfig& cfg, std::span<const Bar> bars, double target, Evaluator& ev);

// The setup whose wins and losses come closest to the targets (each rounded, at least 0).
SearchOutcome winLossSearch(const StrategyConfig& cfg, std::span<const Bar> bars, double wins, double losses,
                            Evaluator& ev);

// The setup with the most wins at tolerable losses on cfg's timeframe, with that timeframe's
// take-profit/stop ladder. Its result runs as `resultRun` says (default: in full, to be published).
SearchOutcome bestTimeframeSearch(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev,
                                  const RunOptions& resultRun = {});

// The setup with the longest run of winning trades; with ignoreLocks the search may change
// leverage, stop and take-profit and hands back a record with every lock open.
SearchOutcome winStreakSearch(const StrategyConfig& cfg, std::span<const Bar> bars, bool ignoreLocks, Evaluator& ev);

// The signal set that stays most stable over the walk-forward windows (same parameters in all).
SearchOutcome walkForwardSearch(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev);

}  // namespace lodrin
