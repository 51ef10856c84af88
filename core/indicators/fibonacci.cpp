#include "core/indicators/fibonacci.h"

#include <cmath>
#include <cstddef>

namespace lodrin {

double fibPosition(double price, double swingLow, double swingHigh) {
  if (!(swingHigh > swingLow) || !std::isfinite(price)) return NAN;
  return (price - swingLow) / (swingHigh - swingLow);
}

double nearestFibLevel(double positionPct) {
  if (!std::isfinite(positionPct)) return NAN;
  // The list is ascending and rounding is monotone, so the distances |p - level| never grow up
  // to the last level at or below p and never fall after it: the scan's minimum sits at that
  // level (a) or the next one (a + 1). A strictly smaller distance takes over in the scan, so
  // the next level wins only when strictly nearer, and of levels at the same distance as a the
  // earliest wins (equal distances below p only arise where p is too large for the levels to
  // differ after rounding).
  const double p = positionPct;
  // The levels at or below p, counted two at a time: a lane that holds compares to all ones (-1).
  using Pair = double __attribute__((vector_size(16)));
  using Mask = long long __attribute__((vector_size(16)));
  static_assert(kFibLevels.size() == 10);
  const Pair at = {p, p};
  const Mask counted = (Pair{kFibLevels[0], kFibLevels[1]} <= at) +
                       (Pair{kFibLevels[2], kFibLevels[3]} <= at) +
                       (Pair{kFibLevels[4], kFibLevels[5]} <= at) +
                       (Pair{kFibLevels[6], kFibLevels[7]} <= at) +
                       (Pair{kFibLevels[8], kFibLevels[9]} <= at);
  const auto below = static_cast<std::size_t>(-(counted[0] + counted[1]));
  if (below == 0) return kFibLevels[0];
  std::size_t a = below - 1;
  const double da = std::fabs(p - kFibLevels[a]);
  if (a + 1 < kFibLevels.size() && std::fabs(p - kFibLevels[a + 1]) < da) return kFibLevels[a + 1];
  while (a > 0 && std::fabs(p - kFibLevels[a - 1]) == da) --a;
  return kFibLevels[a];
}

std::string_view fibStrength(double position, std::string_view side) {
  static constexpr std::string_view kLabels[] = {"weak", "normal", "stronger", "strong"};
  if (!std::isfinite(position)) return "—";
  const double x = side == "short" ? 1 - position : position;
  // x < 0.4 weak, < 0.55 normal, < 0.7 stronger, else strong: the count of bounds reached.
  const int reached = (x >= 0.4) + (x >= 0.55) + (x >= 0.7);
  return kLabels[reached];
}

}  // namespace lodrin
