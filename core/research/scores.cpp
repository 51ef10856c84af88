/*
 * Scores backtests for ranking and cuts the bar windows searches run on. qualityScore blends
 * return, profit factor, Calmar, Sharpe, weekly hit rate, average R, trade count and drawdown,
 * most of them clamped, then applies stacking multiplicative penalties. The sample helpers keep
 * the most recent bars, with fixed caps on 1m and 5m.
 */
#include "core/research/scores.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace lodrin {
namespace {

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

std::span<const Bar> lastBars(std::span<const Bar> bars, std::size_t cap) {
  return bars.size() > cap ? bars.last(cap) : bars;
}

std::size_t sampleCap(const std::string& timeframe, std::size_t otherwise) {
  if (timeframe == "1m") return 43200;
  if (timeframe == "5m") return 17280;
  return otherwise;
}

}  // namespace

double qualityScore(const BacktestResult& r, double capital) {
  // The negated test also rejects a NaN capital, as the ratio test below rejects a NaN ratio.
  if (r.nTrades < 8 || !(capital > 0)) return kMinusInf;
  const double ratio = r.final / capital;
  if (!(ratio > 0.35)) return kMinusInf;
  const double pf = std::clamp(r.profitFactor, 0.0, 5.0);
  // Drawdown is floored at 4 %, so a tinier drawdown earns no extra credit.
  const double dd = std::max(std::fabs(r.maxDd), 0.04);
  const double w = weeklyHitRate(r);
  const double calmar = std::clamp(finiteOrZero(r.calmar), -2.0, 8.0);
  const double sharpe = std::clamp(finiteOrZero(r.sharpe), -2.0, 5.0);
  double score = std::log10(ratio) * 48 + (pf - 1) * 32 + calmar * 7 + sharpe * 5 + w * 42 +
                 std::clamp(r.avgR, -1.0, 3.0) * 7 + std::log10(8 + std::min(r.nTrades, 180)) * 6 - dd * 55;
  if (ratio < 1) score -= (1 - ratio) * 38;
  // Penalties stack; e.g. pf below 1 with ratio 0.8 keeps 0.32 × 0.55 ≈ 0.18 of the score.
  if (pf < 1) score *= 0.32;
  if (ratio < 0.85) score *= 0.55;
  if (r.winRate < 0.22) score *= 0.72;
  if (r.nTrades < 14) score *= 0.82;
  if (w < 0.4 && r.nTrades >= 16) score *= 0.7;
  return score;
}

double weeklyHitRate(const BacktestResult& r) {
  if (r.trades.size() < 6) return 0;
  std::map<std::int64_t, double> weeks;
  for (const Trade& t : r.trades) {
    // The % operator keeps the dividend's sign, so a negative time with a remainder steps one
    // bucket down.
    const std::int64_t q = t.exitTime / 604800, rem = t.exitTime % 604800;
    weeks[rem < 0 ? q - 1 : q] += t.pnl;  // floor division, also before 1970
  }
  int positive = 0;
  for (const auto& [week, sum] : weeks)
    if (sum > 0) ++positive;
  return static_cast<double>(positive) / static_cast<double>(weeks.size());
}

double verdictWeight(const std::string& verdict) {
  if (verdict == "robust") return 1;
  if (verdict == "maessig") return 0.78;
  return 0.48;
}

std::span<const Bar> tuneSample(std::span<const Bar> bars, const std::string& timeframe) {
  return lastBars(bars, sampleCap(timeframe, 24000));
}

std::span<const Bar> searchSample(std::span<const Bar> bars, const std::string& timeframe) {
  return lastBars(bars, sampleCap(timeframe, 14000));
}

std::span<const Bar> trainPart(std::span<const Bar> bars) {
  if (bars.size() < 120) return bars;
  // E.g. 1000 bars give the first 720.
  return bars.first(static_cast<std::size_t>(std::floor(0.72 * static_cast<double>(bars.size()))));
}

double roundTo(double x, int decimals) {
  const double f = std::pow(10.0, decimals);
  // Adding 0.5 before flooring rounds halves up, also below zero: -2.5 at 0 decimals gives -2.
  return std::floor(x * f + 0.5) / f;
}

}  // namespace lodrin
