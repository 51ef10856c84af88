#include "core/data/window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/data/day.h"
#include "core/data/timeframe.h"
#include "core/data/warmup.h"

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

std::int64_t warmupBars(const StrategyConfig& cfg) {
  // Lengths are whole bars; a fractional length needs the next whole bar. Absurd lengths are
  // capped so that the count stays a representable number of seconds when multiplied by a step.
  return static_cast<std::int64_t>(std::ceil(std::min(warmupLength(cfg, MissingTerm::Ignored), 1e9)));
}

namespace {

// Index range [lo, hi) of the window with its lead; the whole series when the window is "all" or
// the cut would keep no bar.
std::pair<std::size_t, std::size_t> windowSpan(std::span<const Bar> bars, const StrategyConfig& cfg,
                                               const SampleRange& range) {
  if (cfg.sampleWindow == "custom") {
    // Swapped dates would otherwise keep no bar and fall back to the whole series unasked.
    const auto from = parseDay(cfg.sampleFrom, false), to = parseDay(cfg.sampleTo, true);
    if (from && to && *from > *to) throw std::invalid_argument("Von liegt nach Bis");
  }
  if (bars.empty() || cfg.sampleWindow.empty() || cfg.sampleWindow == "all") return {0, bars.size()};
  const std::int64_t step = timeframeSeconds(cfg.timeframe).value_or(14400);
  const std::int64_t lead = warmupBars(cfg);
  const auto before = [](const Bar& b, std::int64_t t) { return b.t < t; };
  // The lead reaches back `lead` steps of time and `lead` bars, whichever is further: a gap in the
  // data must not leave the engine's warm-up (counted in bars) ending inside the window.
  auto lo = std::lower_bound(bars.begin(), bars.end(), range.from - lead * step, before);
  const auto start = std::lower_bound(lo, bars.end(), range.from, before);
  lo = std::min(lo, start - std::min<std::int64_t>(lead, start - bars.begin()));
  auto hi = std::upper_bound(lo, bars.end(), range.to,
                             [](std::int64_t t, const Bar& b) { return t < b.t; });
  if (lo >= hi) return {0, bars.size()};
  return {static_cast<std::size_t>(lo - bars.begin()), static_cast<std::size_t>(hi - bars.begin())};
}

}  // namespace

WindowedBars windowBars(std::span<const Bar> bars, const StrategyConfig& cfg) {
  const SampleRange range = sampleRange(bars, cfg);
  const auto [lo, hi] = windowSpan(bars, cfg, range);
  return {Series(bars.begin() + lo, bars.begin() + hi), range.from, range.to};
}

WindowedBars windowBars(Series&& bars, const StrategyConfig& cfg) {
  const SampleRange range = sampleRange(bars, cfg);
  const auto [lo, hi] = windowSpan(bars, cfg, range);
  bars.erase(bars.begin() + hi, bars.end());
  bars.erase(bars.begin(), bars.begin() + lo);
  if (bars.size() < bars.capacity() / 2) bars.shrink_to_fit();  // a short window keeps no long buffer
  return {std::move(bars), range.from, range.to};
}

}  // namespace lodrin
