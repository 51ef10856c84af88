#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/data/day.h"

namespace lodrin {

// Volume-weighted typical price: rolling over the last `window` bars when window > 1, otherwise
// restarted at every UTC day; a window without volume yields the bar's own typical price.
std::vector<double> vwap(std::span<const std::int64_t> time, std::span<const double> high,
                         std::span<const double> low, std::span<const double> close,
                         std::span<const double> volume, double window = 0);

// Estimated signed volume of bar i: +volume closing on the high, -volume on the low; NaN when i is
// outside the series.
double barDelta(std::span<const double> open, std::span<const double> high,
                std::span<const double> low, std::span<const double> close,
                std::span<const double> volume, std::size_t i);

struct CvdSeries {
  std::vector<double> cvd;    // running sum of `delta`, bar 0 equal to its delta
  std::vector<double> delta;  // barDelta of every bar
};

// Cumulative volume delta.
CvdSeries cvd(std::span<const double> open, std::span<const double> high,
              std::span<const double> low, std::span<const double> close,
              std::span<const double> volume);

// Volume divided by its simple average over max(2, length) bars (current bar included); 0 where
// that average is not positive.
std::vector<double> relativeVolume(std::span<const double> volume, double length);

}  // namespace lodrin
