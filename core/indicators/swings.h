#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace lodrin {

struct SwingSeries {
  std::vector<double> swingLow;   // last confirmed swing low after each bar, NaN before the first
  std::vector<double> swingHigh;  // last confirmed swing high after each bar, NaN before the first
};

// Last confirmed swing points with strength s = max(2, round(strength)): a pivot at bar p is known
// from bar p + s on.
// `pivots`: detail::pivotFlags of these bars at that strength when the caller has them (families
// of one run share them), empty to compute them here.
SwingSeries swings(std::span<const double> high, std::span<const double> low, double strength,
                   std::span<const std::uint8_t> pivots = {});

}  // namespace lodrin
