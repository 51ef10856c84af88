/*
 * Turns a run's per-bar equity, a buy-and-hold comparison and the closed trades into summary
 * figures. EquityCurve takes the equity bar by bar, keeping a thinned list of plot points through
 * CurvePoints and one value per UTC day for the Sharpe ratio. BuyAndHoldWalk prices a position
 * bought at the warm-up bar's close and walks its funding forward, and RunTradeTally counts the
 * trades. summarizeFigures then reads all of these to fill a BacktestResult.
 */
#include "core/engine/statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/data/day.h"
#include "core/engine/position.h"

namespace lodrin {
namespace {

constexpr double kSecondsPerYear = 31557600.0;  // 365.25 days

}  // namespace

// A pnl of exactly zero counts as a loss, so `losses` is a sum of non-positive values. A trade
// that is neither long nor short counts only in the totals.
void RunTradeTally::add(double pnl, double rMultiple, bool isLong, bool isShort) {
  ++nTrades;
  if (pnl > 0) {
    ++nWins;
    grossProfit += pnl;
  } else {
    ++nLosses;
    losses += pnl;
  }
  sumR += rMultiple;
  if (isLong) {
    ++longN;
    longPnl += pnl;
  } else if (isShort) {
    ++shortN;
    shortPnl += pnl;
  }
}

// With count ≤ limit every bar is a point. Otherwise the count − 1 bars after bar 0 are split over
// limit − 1 steps: count 1000, limit 100 gives steps_ 99, whole_ 10, rest_ 9.
CurvePoints::CurvePoints(std::size_t count, std::size_t limit) : total_(std::min(count, limit)) {
  // Up to the limit every bar (steps of 1); a single point is bar 0 (no step is ever taken).
  if (count <= limit || limit < 2) {
    whole_ = count <= limit ? 1 : 0;
    return;
  }
  steps_ = limit - 1;
  whole_ = (count - 1) / steps_;
  rest_ = (count - 1) % steps_;
}

// keepPoints false passes a limit of 0, so no point is ever due. The day reserve is the days
// spanned plus 2, capped at the bar count.
EquityCurve::EquityCurve(std::span<const Bar> bars, bool keepPoints, std::size_t limit)
    : bars_(bars), pointIndexes_(bars.size(), keepPoints ? limit : 0) {
  nextPoint_ = pointIndexes_.total() > 0 ? pointIndexes_.index() : kNoPoint;
  points_.reserve(pointIndexes_.total());
  // One entry per UTC day the bars span (bars in order; more days only grow the list).
  if (!bars.empty() && bars.back().t >= bars.front().t) {
    const double days = (static_cast<double>(bars.back().t) - static_cast<double>(bars.front().t)) / kDay + 2;
    days_.reserve(static_cast<std::size_t>(std::min(days, static_cast<double>(bars.size()))));
  }
}

void EquityCurve::start(double value) {
  started_ = true;
  first_ = value;
  peak_ = low_ = value;
}

void EquityCurve::newDay(std::int64_t t, double value) {
  const std::int64_t day = utcDay(t);
  // One bar going back in days marks the list unsorted, which makes dailySharpe sort and merge it.
  if (!days_.empty() && day < days_.back().first) ascending_ = false;
  days_.emplace_back(day, value);
  // Unsigned, so the day's start wraps instead of overflowing at the ends of the time range.
  dayStart_ = static_cast<std::uint64_t>(day) * static_cast<std::uint64_t>(kDay);
}

void EquityCurve::keepPoint(std::size_t i, double value) {
  points_.push_back({bars_[i].t, value});
  // The buy-and-hold curve gets a point on the same bars as the equity.
  if (hold_) holdPoints_.push_back({bars_[i].t, hold_->valueAt(i)});
  ++pointsKept_;
  pointIndexes_.next();
  nextPoint_ = pointsKept_ < pointIndexes_.total() ? pointIndexes_.index() : kNoPoint;
}

double EquityCurve::dailySharpe() const {
  std::vector<std::pair<std::int64_t, double>> merged;
  const auto* days = &days_;
  if (!ascending_) {
    // Out-of-order input: a day's value is still the one of its last bar in input order.
    merged = days_;
    // A stable sort keeps same-day entries in input order, so the merge below keeps each day's
    // last value.
    std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t out = 0;
    for (std::size_t k = 0; k < merged.size(); ++k) {
      if (out > 0 && merged[out - 1].first == merged[k].first)
        merged[out - 1].second = merged[k].second;
      else
        merged[out++] = merged[k];
    }
    merged.resize(out);
    days = &merged;
  }
  std::vector<double> returns;
  returns.reserve(days->size());
  for (std::size_t i = 1; i < days->size(); ++i) {
    const double earlier = (*days)[i - 1].second;
    // Days following a non-positive value give no return, because dividing by them has no meaning.
    if (earlier > 0) returns.push_back((*days)[i].second / earlier - 1);
  }
  if (returns.empty()) return 0;
  const double count = static_cast<double>(returns.size());
  double sum = 0;
  for (double r : returns) sum += r;
  const double mean = sum / count;
  double squares = 0;
  for (double r : returns) squares += (r - mean) * (r - mean);
  // Population deviation (divides by n). With returns 0.02 and 0.00 the mean is 0.01 and the
  // deviation 0.01, so the result is √365 ≈ 19.1.
  const double deviation = std::sqrt(squares / count);
  if (!(deviation > 0)) return 0;
  return mean / deviation * std::sqrt(365.0);
}

BuyAndHoldWalk::BuyAndHoldWalk(const StrategyConfig& cfg, std::span<const Bar> bars, int warmupIndex)
    : bars_(bars), capital_(cfg.capital), from_(bars.size()) {
  if (bars.empty()) return;
  // The warm-up index is clamped into [0, size − 1], so a negative or too-large index still picks
  // a bar.
  const std::size_t b = std::min(static_cast<std::size_t>(std::max(warmupIndex, 0)), bars.size() - 1);
  const double base = bars[b].c;
  if (!(std::isfinite(base) && base > 0)) return;  // a flat line at the capital
  from_ = b;
  base_ = base;
  // A capital of 10000 at a close of 200 buys 50 units.
  quantity_ = cfg.capital / base;
}

void BuyAndHoldWalk::walkTo(std::size_t i) {
  // The walk's state in locals: the funding sum's stores could otherwise alias the bars it reads.
  bool charged = charged_;
  std::int64_t lastCharge = lastCharge_;
  double funding = funding_;
  // Starts from the first bar not yet walked and includes bar i, so each bar's funding is added
  // once.
  for (std::size_t k = std::max(walked_, from_); k <= i; ++k) fund(bars_[k], charged, lastCharge, funding);
  charged_ = charged;
  lastCharge_ = lastCharge;
  funding_ = funding;
  walked_ = i + 1;
}

std::vector<double> buyAndHold(const StrategyConfig& cfg, std::span<const Bar> bars, int warmupIndex) {
  std::vector<double> values(bars.size());
  BuyAndHoldWalk walk(cfg, bars, warmupIndex);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    walk.step(i);
    values[i] = walk.value(i);
  }
  return values;
}

std::vector<EquityPoint> downsampleCurve(std::span<const Bar> bars, std::span<const double> values,
                                         std::size_t limit) {
  // Only as many bars as both spans hold.
  CurvePoints indexes(std::min(bars.size(), values.size()), limit);
  std::vector<EquityPoint> points(indexes.total());
  for (EquityPoint& point : points) {
    const std::size_t i = indexes.index();
    point = {bars[i].t, values[i]};
    indexes.next();
  }
  return points;
}

BacktestResult summarizeRun(const StrategyConfig& cfg, std::span<const Bar> bars,
                            std::span<const double> equity, std::span<const double> buyhold,
                            std::vector<Trade> trades) {
  EquityCurve curve(bars, true);
  for (std::size_t i = 0; i < equity.size(); ++i) curve.record(i, equity[i]);
  RunTradeTally tally;
  // The side strings are matched exactly; any other side counts only in the totals.
  for (const Trade& t : trades) tally.add(t.pnl, t.rMultiple, t.side == "long", t.side == "short");
  BacktestResult r = summarizeFigures(cfg, bars, curve, tally);
  r.equity = curve.takePoints();
  r.buyhold = downsampleCurve(bars, buyhold);
  r.trades = std::move(trades);
  return r;
}

BacktestResult summarizeFigures(const StrategyConfig& cfg, std::span<const Bar> bars, const EquityCurve& equity,
                                const RunTradeTally& trades) {
  BacktestResult r;
  r.name = cfg.name;
  r.initial = cfg.capital;

  const double e0 = equity.empty() ? cfg.capital : equity.first();
  r.final = equity.empty() ? e0 : equity.last();

  // Subtracted as doubles: exact for any real span, and no overflow for times at the integer ends.
  const double span = bars.empty() ? 0.0 : static_cast<double>(bars.back().t) - static_cast<double>(bars.front().t);
  // A floor on the years keeps a zero or negative span from dividing by zero in the exponent.
  const double years = std::max(span / kSecondsPerYear, 0.000001);
  if (e0 > 0) {
    r.totalReturn = r.final / e0 - 1;
    // The ratio is floored above zero so that a lost capital gives a CAGR near −1 rather than NaN.
    // For 10000 → 12000 over 2 years, 1.2^0.5 − 1 ≈ 0.095.
    r.cagr = std::pow(std::max(r.final / e0, 0.000000001), 1 / years) - 1;
  }
  r.maxDd = equity.maxDrawdown();
  r.sharpe = equity.dailySharpe();
  // Drawdown is read as a negative number; a curve that never fell gets a Calmar ratio of 0.
  r.calmar = r.maxDd < 0 ? r.cagr / std::fabs(r.maxDd) : 0;

  r.nTrades = trades.nTrades;
  r.nWins = trades.nWins;
  r.nLosses = trades.nLosses;
  r.longN = trades.longN;
  r.longPnl = trades.longPnl;
  r.shortN = trades.shortN;
  r.shortPnl = trades.shortPnl;
  if (r.nTrades > 0) {
    r.winRate = static_cast<double>(r.nWins) / r.nTrades;
    r.avgR = trades.sumR / r.nTrades;
  }
  const double grossLoss = std::fabs(trades.losses);
  if (grossLoss > 0)
    r.profitFactor = trades.grossProfit / grossLoss;
  else
    r.profitFactor = r.nWins > 0 ? 99 : 0;
  return r;
}

int longestWinStreak(std::span<const Trade> trades) {
  int best = 0;
  int run = 0;
  for (const Trade& t : trades) {
    // A zero-pnl trade breaks the streak, as in the tally.
    run = t.pnl > 0 ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

double percentile(std::span<const double> sorted, double q) {
  if (sorted.empty()) return 0;
  if (!(q > 0)) q = 0;  // NaN reads as 0
  if (q > 1) q = 1;
  // Linear interpolation between neighbours: {1, 2, 3, 4} at q 0.5 gives x 1.5, which is halfway
  // between 2 and 3, so 2.5.
  const double x = static_cast<double>(sorted.size() - 1) * q;
  const double lo = std::floor(x);
  const double hi = std::ceil(x);
  const double a = sorted[static_cast<std::size_t>(lo)];
  if (lo == hi) return a;
  const double b = sorted[static_cast<std::size_t>(hi)];
  const double w = x - lo;
  return a * (1 - w) + b * w;
}

}  // namespace lodrin
