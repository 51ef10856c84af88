#include "core/indicators/fibonacci.h"

#include <cmath>

namespace lodrin {

double fibPosition(double price, double swingLow, double swingHigh) {
  if (!(swingHigh > swingLow) || !std::isfinite(price)) return NAN;
  return (price - swingLow) / (swingHigh - swingLow);
}

double nearestFibLevel(double positionPct) {
  if (!std::isfinite(positionPct)) return NAN;
  double best = kFibLevels[0];
  double bestDist = std::fabs(positionPct - best);
  for (double level : kFibLevels) {
    const double d = std::fabs(positionPct - level);
    if (d < bestDist) best = level, bestDist = d;
  }
  return best;
}

std::string_view fibStrength(double position, std::string_view side) {
  if (!std::isfinite(position)) return "—";
  const double x = side == "short" ? 1 - position : position;
  if (x < 0.4) return "weak";
  if (x < 0.55) return "normal";
  if (x < 0.7) return "stronger";
  return "strong";
}

}  // namespace lodrin
