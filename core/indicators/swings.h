#pragma once
#include <span>
#include <vector>

namespace lodrin {

struct SwingSeries {
  std::vector<double> swingLow;   // last confirmed swing low after each bar, NaN before the first
  std::vector<double> swingHigh;  // last confirmed swing high after each bar, NaN before the first
};

// Last confirmed swing points with strength s = max(2, round(strength)): a pivot at bar p is known
// from bar p + s on.
SwingSeries swings(std::span<const double> high, std::span<const double> low, double strength);

}  // namespace lodrin
