#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/result.h"

namespace lodrin {

// Funding falls every 8 hours; one falling on a bar less than 7 hours after the last charge is
// skipped (a resampled series can carry a stamp on two bars). Positions and buy-and-hold share it.
inline constexpr std::int64_t kFundingSpacing = 25200;
// Whether funding falls on `bar`: it carries a rate and the last charge (if any) is 7 hours back or
// more.
inline bool fundingDue(const Bar& bar, bool charged, std::int64_t lastCharge) {
  return std::isfinite(bar.f) && bar.f != 0 && (!charged || bar.t - lastCharge >= kFundingSpacing);
}

// Buy-and-hold equity per bar (with funding), computed after the bar loop from the warm-up index on.
// A start close that is not a positive finite number gives a flat line at the capital.
std::vector<double> buyAndHold(const StrategyConfig& cfg, std::span<const Bar> bars, int warmupIndex);

// Buy-and-hold walked bar by bar: the capital buys at the close of the warm-up bar (clamped into
// the bars) and pays funding from there on. Step every bar in order; the value of a bar is known
// once it has been stepped.
class BuyAndHoldWalk {
 public:
  BuyAndHoldWalk(const StrategyConfig& cfg, std::span<const Bar> bars, int warmupIndex);
  // The value of the i-th bar, stepping the bars not stepped yet up to it first (i never goes
  // back): a chart reads a few bars, so the walk runs in short tight stretches between them.
  double valueAt(std::size_t i) {
    if (walked_ <= i) walkTo(i);
    return value(i);
  }
  void step(std::size_t i) {
    if (i >= from_) fund(bars_[i], charged_, lastCharge_, funding_);
  }
  double value(std::size_t i) const {
    return i < from_ ? capital_ : capital_ + (bars_[i].c - base_) * quantity_ - funding_;
  }

 private:
  std::span<const Bar> bars_;
  double capital_;
  std::size_t from_;  // the buying bar; past the bars for a flat line
  double base_ = 0, quantity_ = 0, funding_ = 0;
  bool charged_ = false;
  std::int64_t lastCharge_ = 0;
  std::size_t walked_ = 0;  // bars stepped by valueAt

  // The funding of one bar on the bought quantity, at most once per 7 hours.
  void fund(const Bar& bar, bool& charged, std::int64_t& lastCharge, double& funding) const {
    if (fundingDue(bar, charged, lastCharge)) {
      charged = true;
      lastCharge = bar.t;
      funding += bar.f * quantity_ * bar.c;
    }
  }
  void walkTo(std::size_t i);
};

// The result of a run from the engine's equity curve and trades; the last step of runBacktest.
// Every division is guarded: no trades gives rates of 0, no daily returns a Sharpe of 0, a
// non-positive start equity a return and CAGR of 0.
BacktestResult summarizeRun(const StrategyConfig& cfg, std::span<const Bar> bars,
                            std::span<const double> equity, std::span<const double> buyhold,
                            std::vector<Trade> trades);

// Counts and sums of a run's trades in closing order, as the result's trade figures read them.
struct RunTradeTally {
  int nTrades = 0, nWins = 0, nLosses = 0, longN = 0, shortN = 0;
  double grossProfit = 0, losses = 0, sumR = 0, longPnl = 0, shortPnl = 0;
  void add(double pnl, double rMultiple, bool isLong, bool isShort);
};

// The bar indexes a curve of `count` values keeps, in order: every bar up to `limit` values, else
// exactly `limit` spread evenly, first and last included: point k sits at k × (count − 1) / (limit − 1)
// rounded half up. Stepped in integers, so no point costs a division.
class CurvePoints {
 public:
  CurvePoints(std::size_t count, std::size_t limit);
  std::size_t total() const { return total_; }
  // Index of the current point (the first one until next() is called).
  std::size_t index() const { return quotient_ + (2 * remainder_ >= steps_); }
  void next() {
    quotient_ += whole_;
    remainder_ += rest_;
    if (remainder_ >= steps_) {
      remainder_ -= steps_;
      ++quotient_;
    }
  }

 private:
  std::size_t total_;
  std::size_t whole_ = 1, rest_ = 0, steps_ = 1;  // (count − 1) / (limit − 1) as whole steps and rest
  std::size_t quotient_ = 0, remainder_ = 0;      // k × (count − 1) divided by the steps
};

// The equity curve as the result reads it, fed one bar at a time: its first and last value, the
// deepest drawdown, the value of every UTC day's last bar and, when asked, the points a chart keeps.
// Holds no value per bar.
class EquityCurve {
 public:
  EquityCurve(std::span<const Bar> bars, bool keepPoints, std::size_t limit = 1800);
  // With points kept: also keep `hold`'s value at each point (the buy-and-hold chart), walked up to
  // the point's bar when its value is recorded.
  void keepHoldPoints(BuyAndHoldWalk* hold) {
    hold_ = hold;
    holdPoints_.reserve(pointIndexes_.total());
  }
  // The value of the i-th bar; values come in bar order (i = 0, 1, …). Values beyond the bars count
  // for the drawdown and the final value only.
  void record(std::size_t i, double value) {
    if (i == 0)
      start(value);
    else if (!(value == last_))  // an unchanged value (a flat account) moves no drawdown
      drawdown(value);
    last_ = value;
    if (i >= bars_.size()) return;
    const std::int64_t t = bars_[i].t;
    if (!days_.empty() && static_cast<std::uint64_t>(t) - dayStart_ < kDay)
      days_.back().second = value;
    else
      newDay(t, value);
    if (i == nextPoint_) keepPoint(i, value);
  }

  // record(i, value) for every i in [first, last): after the first bar an unchanged value moves no
  // drawdown and its day's value, so only new days and kept points remain.
  void recordSame(std::size_t first, std::size_t last, double value) {
    if (first >= last) return;
    record(first, value);
    const std::size_t end = std::min(last, bars_.size());
    for (std::size_t i = first + 1; i < end; ++i) {
      const std::int64_t t = bars_[i].t;
      if (static_cast<std::uint64_t>(t) - dayStart_ >= kDay) newDay(t, value);  // the first record made a day
      if (i == nextPoint_) keepPoint(i, value);
    }
  }

  bool empty() const { return !started_; }
  double first() const { return first_; }
  double last() const { return last_; }
  double maxDrawdown() const { return worstDrawdown_; }  // ≤ 0
  double dailySharpe() const;                            // annualised, of the daily returns
  std::vector<EquityPoint> takePoints() { return std::move(points_); }
  std::vector<EquityPoint> takeHoldPoints() { return std::move(holdPoints_); }

 private:
  void start(double value);
  // Under one peak the drawdown only grows with a lower value (a rounded division by a positive
  // number keeps the order), so only a new low since the peak is divided.
  void drawdown(double value) {
    if (value > peak_) {
      peak_ = low_ = value;
    } else if (value < low_) {
      low_ = value;
      const double dd = peak_ > 0 ? value / peak_ - 1 : 0;
      if (dd < worstDrawdown_) worstDrawdown_ = dd;
    }
  }
  void newDay(std::int64_t t, double value);
  void keepPoint(std::size_t i, double value);
  static constexpr std::size_t kNoPoint = static_cast<std::size_t>(-1);
  static constexpr std::int64_t kDay = 86400;  // seconds

  std::span<const Bar> bars_;
  bool started_ = false;
  double first_ = 0, last_ = 0, peak_ = 0, worstDrawdown_ = 0;
  double low_ = 0;  // lowest value since the peak was set
  std::vector<std::pair<std::int64_t, double>> days_;  // UTC day, value of its last bar
  std::uint64_t dayStart_ = 0;                          // first second of the last day, wrapping
  bool ascending_ = true;
  CurvePoints pointIndexes_;
  std::size_t nextPoint_, pointsKept_ = 0;
  std::vector<EquityPoint> points_;
  BuyAndHoldWalk* hold_ = nullptr;
  std::vector<EquityPoint> holdPoints_;
};

// The figures of a run (every field but the curves and the trade list).
BacktestResult summarizeFigures(const StrategyConfig& cfg, std::span<const Bar> bars, const EquityCurve& equity,
                                const RunTradeTally& trades);

// Curve thinned to at most `limit` points (first and last kept); bars and values pair by index.
std::vector<EquityPoint> downsampleCurve(std::span<const Bar> bars, std::span<const double> values,
                                         std::size_t limit = 1800);

// Bootstrap spread of the result's trades; none with fewer than 6 trades or on any failure
// (including non-finite trade results). Deterministic: the same result gives the same spread.
std::optional<MonteCarloResult> monteCarlo(const StrategyConfig& cfg, const BacktestResult& result,
                                           int paths = 2000);

// Most paths a caller may ask for: the checkpoint table holds paths × 40 values in memory.
inline constexpr int kMaxMonteCarloPaths = 100000;

// Fewest trades a spread is drawn from, and what the desk says below it: as the answer to the Monte
// Carlo action, and as the summary of a run that drew no spread.
inline constexpr int kMinMonteCarloTrades = 6;
inline constexpr const char* kTooFewTradesForMonteCarlo = "Zu wenig Trades für Monte Carlo (mindestens 6).";
inline constexpr const char* kMonteCarloNeedsSample = "Weniger als 6 Trades — Monte Carlo braucht eine Stichprobe.";

// Why monteCarlo gives none for this result, as a German sentence; empty when it can run.
std::string monteCarloRefusal(const StrategyConfig& cfg, const BacktestResult& result);

// monteCarlo for callers outside the engine: none only for fewer than 6 trades; a path count
// outside 1 … kMaxMonteCarloPaths throws std::invalid_argument, every other failure
// std::runtime_error with its cause.
std::optional<MonteCarloResult> monteCarloChecked(const StrategyConfig& cfg, const BacktestResult& result,
                                                  int paths);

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
