#include "core/data/window.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "core/data/day.h"
#include "core/data/timeframe.h"

namespace lodrin {

SampleRange sampleRange(std::span<const Bar> bars, const StrategyConfig& cfg) {
  if (bars.empty()) return {};
  const std::int64_t first = bars.front().t;
  const std::int64_t last = bars.back().t;
  const std::string& id = cfg.sampleWindow;
  if (id == "custom") {
    std::int64_t from = parseDay(cfg.sampleFrom, false).value_or(first);
    std::int64_t to = parseDay(cfg.sampleTo, true).value_or(last);
    from = std::min(std::max(from, first), last);
    to = std::max(std::min(to, last), first);
    return {from, to};
  }
  const SampleWindowInfo* w = findSampleWindow(id);
  if (w != nullptr && w->seconds > 0) return {std::max(first, last - w->seconds), last};
  return {first, last};
}

namespace {

// A term's value, 0 when the number is not usable as a bar count.
double term(double v) { return std::isfinite(v) ? v : 0.0; }
// A value with a fallback for an absent (not a number) or zero entry.
double orDefault(double v, double fallback) { return std::isfinite(v) && v != 0 ? v : fallback; }
// A value with a fallback only for an absent (not a number) entry.
double orAbsent(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

std::int64_t warmupBars(const StrategyConfig& cfg) {
  const double step = static_cast<double>(timeframeSeconds(cfg.timeframe).value_or(900));
  const double dayCount = std::ceil(86400.0 / step) + 2;
  double most = 30;
  auto consider = [&](bool on, double value) {
    if (on) most = std::max(most, term(value));
  };
  consider(cfg.useTrend, cfg.emaTrend);
  consider(cfg.useEma, cfg.emaSlow);
  consider(cfg.useAdx, term(cfg.adxLen) * 2);
  consider(cfg.useDonchian, cfg.donchianLen);
  consider(cfg.useRsi, cfg.rsiLen);
  consider(cfg.useMacd, orAbsent(cfg.macdSlow, 26) + orAbsent(cfg.macdSignal, 9));
  consider(cfg.useAtr, cfg.atrLen);
  consider(cfg.useHa, std::max({orAbsent(cfg.haEmaSignal, 0), orAbsent(cfg.haEmaEntry, 0),
                                orAbsent(cfg.haStopEma, 0)}));
  consider(cfg.useVwap, cfg.vwapLen > 1 ? cfg.vwapLen : dayCount);
  consider(cfg.useCvd, orDefault(cfg.cvdEma, 20));
  consider(cfg.useVp, cfg.vpLookback > 1 ? cfg.vpLookback : dayCount);
  consider(cfg.useFib, std::max(orDefault(cfg.fibSwing * 3, 15), orDefault(cfg.fibEma, 9)));
  consider(cfg.usePa, std::max(orDefault(cfg.paSwing * 3, 15), 24.0));
  if (cfg.useHtfBias) {
    const double htf = static_cast<double>(timeframeSeconds(cfg.htfTimeframe).value_or(14400));
    consider(true, std::ceil(htf / step * (std::max(orDefault(cfg.htfEma, 50), 20.0) + 8)));
  }
  // Lengths are whole bars; a fractional length needs the next whole bar. Absurd lengths are
  // capped so that the count stays a representable number of seconds when multiplied by a step.
  return static_cast<std::int64_t>(std::ceil(std::min(most, 1e9))) + 5;
}

WindowedBars windowBars(std::span<const Bar> bars, const StrategyConfig& cfg) {
  if (cfg.sampleWindow == "custom") {
    // Swapped dates would otherwise keep no bar and fall back to the whole series unasked.
    const auto from = parseDay(cfg.sampleFrom, false), to = parseDay(cfg.sampleTo, true);
    if (from && to && *from > *to) throw std::invalid_argument("Von liegt nach Bis");
  }
  const SampleRange range = sampleRange(bars, cfg);
  if (bars.empty() || cfg.sampleWindow.empty() || cfg.sampleWindow == "all")
    return {Series(bars.begin(), bars.end()), range.from, range.to};
  const std::int64_t step = timeframeSeconds(cfg.timeframe).value_or(14400);
  const std::int64_t warmStart = range.from - warmupBars(cfg) * step;
  auto lo = std::lower_bound(bars.begin(), bars.end(), warmStart,
                             [](const Bar& b, std::int64_t t) { return b.t < t; });
  auto hi = std::upper_bound(lo, bars.end(), range.to,
                             [](std::int64_t t, const Bar& b) { return t < b.t; });
  if (lo >= hi) return {Series(bars.begin(), bars.end()), range.from, range.to};
  return {Series(lo, hi), range.from, range.to};
}

}  // namespace lodrin
