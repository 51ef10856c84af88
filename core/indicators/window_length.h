#pragma once
#include <cmath>
#include <cstddef>

namespace lodrin {

// max(minimum, round(length)) with halves rounded up (2.5 -> 3). A NaN length gives the minimum;
// huge or infinite lengths are capped at 2^53, which behaves like "longer than any series".
inline std::size_t windowLength(double length, std::size_t minimum) {
  constexpr double cap = 9007199254740992.0;  // 2^53
  if (std::isnan(length)) return minimum;
  if (length >= cap) return static_cast<std::size_t>(cap);
  // floor plus a remainder test, not floor(x + 0.5): that would round 0.49999999999999994 up.
  double rounded = std::floor(length);
  if (length - rounded >= 0.5) rounded += 1.0;
  if (rounded < static_cast<double>(minimum)) return minimum;
  return static_cast<std::size_t>(rounded);
}

// max(minimum, length) for lengths used unrounded (the smoothing lengths); NaN gives the minimum.
inline double atLeast(double length, double minimum) {
  return length >= minimum ? length : minimum;
}

}  // namespace lodrin
