#pragma once
#include <span>
#include <string>

#include "core/data/bar.h"
#include "core/engine/result.h"

namespace lodrin {

// Quality of a backtest for ranking; minus infinity with fewer than 8 trades, capital not positive
// or final / capital ≤ 0.35.
double qualityScore(const BacktestResult& result, double capital);

// Share of seven-day buckets (from the epoch, by exit time) with a positive PnL sum; 0 below 6 trades.
double weeklyHitRate(const BacktestResult& result);

// 1 for robust, 0.78 for maessig, 0.48 otherwise.
double verdictWeight(const std::string& verdict);

// The last 43,200 bars on 1m, 17,280 on 5m, 24,000 otherwise (Auto-Tune, zero-trade search).
std::span<const Bar> tuneSample(std::span<const Bar> bars, const std::string& timeframe);
// The last 43,200 bars on 1m, 17,280 on 5m, 14,000 otherwise (walk-forward check, goal searches).
std::span<const Bar> searchSample(std::span<const Bar> bars, const std::string& timeframe);
// All bars below 120, else the first floor(0.72 n).
std::span<const Bar> trainPart(std::span<const Bar> bars);

// x rounded to `decimals` places, halves upwards (as the desk's Math.round(x × 10^d) / 10^d).
double roundTo(double x, int decimals);

}  // namespace lodrin
