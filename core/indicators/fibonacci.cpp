#include "core/indicators/fibonacci.h"

#include <cmath>
#include <cstddef>

#include "core/indicators/detail/recurrences.h"

namespace lodrin {

double fibPosition(double price, double swingLow, double swingHigh) {
  if (!(swingHigh > swingLow) || !std::isfinite(price)) return NAN;
  return (price - swingLow) / (swingHigh - swingLow);
}

double nearestFibLevel(double positionPct) {
  if (!std::isfinite(positionPct)) return NAN;
  // The scan of the list in order, a strictly smaller distance taking over, without a branch per
  // level: which level is nearest is a coin toss on market data.
  double best = kFibLevels[0];
  double bestDist = std::fabs(positionPct - best);
  for (std::size_t k = 1; k < kFibLevels.size(); ++k) {
    const double d = std::fabs(positionPct - kFibLevels[k]);
    const bool closer = d < bestDist;
    best = price_detail::pick(closer, kFibLevels[k], best);
    bestDist = closer ? d : bestDist;  // minsd
  }
  return best;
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
