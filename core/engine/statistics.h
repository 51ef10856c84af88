#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/result.h"

namespace lodrin {

// Buy-and-hold equity per bar (with funding), computed after the bar loop from the warm-up index on.
// A start close that is not a positive finite number gives a flat line at the capital.
std::vector<double> buyAndHold(const StrategyConfig& cfg, std::span<const Bar> bars, int warmupIndex);

// The result of a run from the engine's equity curve and trades; the last step of runBacktest.
// Every division is guarded: no trades gives rates of 0, no daily returns a Sharpe of 0, a
// non-positive start equity a return and CAGR of 0.
BacktestResult summarizeRun(const StrategyConfig& cfg, std::span<const Bar> bars,
                            std::span<const double> equity, std::span<const double> buyhold,
                            std::vector<Trade> trades);

// The figures of a run (every field but the curves and the trade list) from its equity values and
// trades; summarizeRun without thinning anything.
BacktestResult summarizeFigures(const StrategyConfig& cfg, std::span<const Bar> bars,
                                std::span<const double> equity, std::span<const Trade> trades);

// Curve thinned to at most `limit` points (first and last kept); bars and values pair by index.
std::vector<EquityPoint> downsampleCurve(std::span<const Bar> bars, std::span<const double> values,
                                         std::size_t limit = 1800);

// Bootstrap spread of the result's trades; none with fewer than 6 trades or on any failure
// (including non-finite trade results). Deterministic: the same result gives the same spread.
std::optional<MonteCarloResult> monteCarlo(const StrategyConfig& cfg, const BacktestResult& result,
                                           int paths = 2000);

// Seed of the Monte-Carlo generator for a result with at least one trade (never 0).
std::uint32_t monteCarloSeed(const BacktestResult& result);

// Verdict id ("robust", "maessig", "schwach") for the spread's figures and the start capital.
std::string monteCarloVerdict(double pProfit, double pRuin, double p5Final, double capital);

// Display label of a Monte-Carlo verdict: "robust", "mäßig robust" or "anfällig".
std::string verdictLabel(const std::string& verdict);

// One-line German summary of a spread (its figures and verdict must be set).
std::string monteCarloBlurb(const MonteCarloResult& mc);

// Longest run of consecutive trades with pnl > 0.
int longestWinStreak(std::span<const Trade> trades);

// Percentile q (0..1, clamped) of ascending values by linear interpolation; 0 for no values.
double percentile(std::span<const double> sorted, double q);

// Nearest integer with halves rounded up (towards +∞), as JavaScript's Math.round.
double roundHalfUp(double x);

// The Mulberry32 generator; 32-bit arithmetic wraps exactly as JavaScript's Math.imul and >>> do.
class Mulberry32 {
 public:
  explicit Mulberry32(std::uint32_t seed) : state_(seed) {}
  // Next 32-bit output.
  std::uint32_t nextUint();
  // Next double in [0, 1): the 32-bit output / 2^32.
  double next() { return static_cast<double>(nextUint()) / 4294967296.0; }

 private:
  std::uint32_t state_;
};

}  // namespace lodrin
