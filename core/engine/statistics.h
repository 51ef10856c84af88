#pragma once
#include <optional>
#include <span>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/result.h"

namespace lodrin {

// Buy-and-hold equity per bar (with funding), computed after the bar loop from the warm-up index on.
std::vector<double> buyAndHold(const StrategyConfig& cfg, std::span<const Bar> bars, int warmupIndex);

// The result of a run from the engine's equity curve and trades; the last step of runBacktest.
BacktestResult summarizeRun(const StrategyConfig& cfg, std::span<const Bar> bars,
                            std::span<const double> equity, std::span<const double> buyhold,
                            std::vector<Trade> trades);

// Curve thinned to at most `limit` points (first and last kept).
std::vector<EquityPoint> downsampleCurve(std::span<const Bar> bars, std::span<const double> values,
                                         std::size_t limit = 1800);

// Bootstrap spread of the result's trades; none with fewer than 6 trades or on any failure.
std::optional<MonteCarloResult> monteCarlo(const StrategyConfig& cfg, const BacktestResult& result,
                                           int paths = 2000);

int longestWinStreak(std::span<const Trade> trades);

// Percentile q (0..1) of ascending values.
double percentile(std::span<const double> sorted, double q);

}  // namespace lodrin
