#pragma once
#include <cstdint>
#include <span>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"

namespace lodrin {

struct SampleRange {
  std::int64_t from = 0;
  std::int64_t to = 0;
  friend bool operator==(const SampleRange&, const SampleRange&) = default;
};

// Start and end of the configuration's backtest window on this series, in seconds. Both 0 for
// an empty series. A custom window is clamped into the series but not put in order.
SampleRange sampleRange(std::span<const Bar> bars, const StrategyConfig& cfg);

// Bars before the window's start that the configuration's indicators need to settle (at least 35):
// the engine's warm-up index rounded up to a whole bar, so the window's first bar is the first the
// engine may trade on. Terms that are not a number count as 0.
std::int64_t warmupBars(const StrategyConfig& cfg);

struct WindowedBars {
  Series bars;            // the window with its warm-up lead
  std::int64_t from = 0;  // window start: the engine trades from here on
  std::int64_t to = 0;
};

// The series cut to the configuration's window plus `warmupBars` bars before it. Returns the
// whole series when the window is "all" or when the cut would keep no bar. A custom window whose
// start day lies after its end day throws std::invalid_argument("Von liegt nach Bis").
WindowedBars windowBars(std::span<const Bar> bars, const StrategyConfig& cfg);
// The same for a series the caller gives up: cut in place, so a long series is never held twice.
WindowedBars windowBars(Series&& bars, const StrategyConfig& cfg);

}  // namespace lodrin
