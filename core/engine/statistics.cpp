#include "core/engine/statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lodrin {
namespace {

constexpr double kSecondsPerYear = 31557600.0;  // 365.25 days
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kFundingSpacing = 25200;  // 7 hours: one charge per funding stamp

std::int64_t utcDay(std::int64_t t) {
  // Floor division, so times before 1970 land on the right day too.
  std::int64_t day = t / kSecondsPerDay;
  if (t % kSecondsPerDay < 0) --day;
  return day;
}

// Equity value of the last bar of every UTC day, ascending by day.
std::vector<std::pair<std::int64_t, double>> dailyCloses(std::span<const Bar> bars,
                                                          std::span<const double> equity) {
  const std::size_t n = std::min(bars.size(), equity.size());
  std::vector<std::pair<std::int64_t, double>> days;
  bool ascending = true;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t day = utcDay(bars[i].t);
    if (!days.empty() && days.back().first == day) {
      days.back().second = equity[i];
      continue;
    }
    if (!days.empty() && day < days.back().first) ascending = false;
    days.emplace_back(day, equity[i]);
  }
  if (ascending) return days;
  // Out-of-order input: a day's value is still the one of its last bar in input order.
  std::vector<std::pair<std::int64_t, double>> merged;
  std::stable_sort(days.begin(), days.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& d : days) {
    if (!merged.empty() && merged.back().first == d.first)
      merged.back().second = d.second;
    else
      merged.push_back(d);
  }
  return merged;
}

double dailySharpe(std::span<const Bar> bars, std::span<const double> equity) {
  const auto days = dailyCloses(bars, equity);
  std::vector<double> returns;
  returns.reserve(days.size());
  for (std::size_t i = 1; i < days.size(); ++i) {
    const double earlier = days[i - 1].second;
    if (earlier > 0) returns.push_back(days[i].second / earlier - 1);
  }
  if (returns.empty()) return 0;
  const double count = static_cast<double>(returns.size());
  double sum = 0;
  for (double r : returns) sum += r;
  const double mean = sum / count;
  double squares = 0;
  for (double r : returns) squares += (r - mean) * (r - mean);
  const double deviation = std::sqrt(squares / count);
  if (!(deviation > 0)) return 0;
  return mean / deviation * std::sqrt(365.0);
}

double maxDrawdown(std::span<const double> equity, double e0) {
  double peak = e0;
  double worst = 0;
  for (double v : equity) {
    if (v > peak) peak = v;
    const double dd = peak > 0 ? v / peak - 1 : 0;
    if (dd < worst) worst = dd;
  }
  return worst;
}

}  // namespace

double roundHalfUp(double x) {
  if (!std::isfinite(x)) return x;
  const double down = std::floor(x);
  // x - floor(x) is exact, so halves are recognised without the x + 0.5 rounding trap.
  return x - down >= 0.5 ? down + 1 : down;
}

std::vector<double> buyAndHold(const StrategyConfig& cfg, std::span<const Bar> bars, int warmupIndex) {
  const std::size_t n = bars.size();
  std::vector<double> values(n, cfg.capital);
  if (n == 0) return values;
  const std::size_t b = std::min(static_cast<std::size_t>(std::max(warmupIndex, 0)), n - 1);
  const double base = bars[b].c;
  if (!(std::isfinite(base) && base > 0)) return values;
  const double quantity = cfg.capital / base;
  double funding = 0;
  bool charged = false;
  std::int64_t lastCharge = 0;
  for (std::size_t t = b; t < n; ++t) {
    const double f = bars[t].f;
    if (std::isfinite(f) && f != 0 && (!charged || bars[t].t - lastCharge >= kFundingSpacing)) {
      charged = true;
      lastCharge = bars[t].t;
      funding += f * quantity * bars[t].c;
    }
    values[t] = cfg.capital + (bars[t].c - base) * quantity - funding;
  }
  return values;
}

std::vector<EquityPoint> downsampleCurve(std::span<const Bar> bars, std::span<const double> values,
                                         std::size_t limit) {
  const std::size_t count = std::min(bars.size(), values.size());
  std::vector<EquityPoint> points;
  if (count == 0 || limit == 0) return points;
  if (count <= limit) {
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) points.push_back({bars[i].t, values[i]});
    return points;
  }
  if (limit == 1) return {{bars[0].t, values[0]}};
  points.reserve(limit);
  const double span = static_cast<double>(count - 1);
  const double steps = static_cast<double>(limit - 1);
  for (std::size_t k = 0; k < limit; ++k) {
    const auto i = static_cast<std::size_t>(roundHalfUp(static_cast<double>(k) * span / steps));
    points.push_back({bars[i].t, values[i]});
  }
  return points;
}

BacktestResult summarizeRun(const StrategyConfig& cfg, std::span<const Bar> bars,
                            std::span<const double> equity, std::span<const double> buyhold,
                            std::vector<Trade> trades) {
  BacktestResult r = summarizeFigures(cfg, bars, equity, trades);
  r.equity = downsampleCurve(bars, equity);
  r.buyhold = downsampleCurve(bars, buyhold);
  r.trades = std::move(trades);
  return r;
}

BacktestResult summarizeFigures(const StrategyConfig& cfg, std::span<const Bar> bars,
                                std::span<const double> equity, std::span<const Trade> trades) {
  BacktestResult r;
  r.name = cfg.name;
  r.initial = cfg.capital;

  const double e0 = equity.empty() ? cfg.capital : equity.front();
  r.final = equity.empty() ? e0 : equity.back();

  const double span = bars.empty() ? 0.0 : static_cast<double>(bars.back().t - bars.front().t);
  const double years = std::max(span / kSecondsPerYear, 0.000001);
  if (e0 > 0) {
    r.totalReturn = r.final / e0 - 1;
    r.cagr = std::pow(std::max(r.final / e0, 0.000000001), 1 / years) - 1;
  }
  r.maxDd = maxDrawdown(equity, e0);
  r.sharpe = dailySharpe(bars, equity);
  r.calmar = r.maxDd < 0 ? r.cagr / std::fabs(r.maxDd) : 0;

  double grossProfit = 0;
  double losses = 0;
  double sumR = 0;
  for (const Trade& t : trades) {
    if (t.pnl > 0) {
      ++r.nWins;
      grossProfit += t.pnl;
    } else {
      ++r.nLosses;
      losses += t.pnl;
    }
    sumR += t.rMultiple;
    if (t.side == "long") {
      ++r.longN;
      r.longPnl += t.pnl;
    } else if (t.side == "short") {
      ++r.shortN;
      r.shortPnl += t.pnl;
    }
  }
  r.nTrades = static_cast<int>(trades.size());
  if (r.nTrades > 0) {
    r.winRate = static_cast<double>(r.nWins) / r.nTrades;
    r.avgR = sumR / r.nTrades;
  }
  const double grossLoss = std::fabs(losses);
  if (grossLoss > 0)
    r.profitFactor = grossProfit / grossLoss;
  else
    r.profitFactor = r.nWins > 0 ? 99 : 0;
  return r;
}

int longestWinStreak(std::span<const Trade> trades) {
  int best = 0;
  int run = 0;
  for (const Trade& t : trades) {
    run = t.pnl > 0 ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

double percentile(std::span<const double> sorted, double q) {
  if (sorted.empty()) return 0;
  if (!(q > 0)) q = 0;  // NaN reads as 0
  if (q > 1) q = 1;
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
