#pragma once
#include <cstddef>
#include <span>

namespace lodrin::detail {

// Swing-high test of bar p with s bars on each side: strictly above each of the s highs before it,
// at least as high as each of the s highs after it (equal highs to the right do not cancel it).
// The caller guarantees s <= p and p + s < size. A NaN on either side never makes a pivot.
inline bool isSwingHigh(std::span<const double> high, std::size_t p, std::size_t s) {
  const double x = high[p];
  for (std::size_t k = 1; k <= s; ++k)
    if (!(x > high[p - k]) || !(x >= high[p + k])) return false;
  return true;
}

// Mirror image on the lows: strictly below the s lows before it, at most each of the s after it.
inline bool isSwingLow(std::span<const double> low, std::size_t p, std::size_t s) {
  const double x = low[p];
  for (std::size_t k = 1; k <= s; ++k)
    if (!(x < low[p - k]) || !(x <= low[p + k])) return false;
  return true;
}

}  // namespace lodrin::detail
