/*
 * Normalises a value typed in percent or as a fraction, e.g. 15 gives 0.15 while 0.5 stays 0.5.
 */
#include "core/indicators/percent.h"

#include <cmath>

namespace lodrin {

double pctOrFraction(double value, double fallback) {
  if (!std::isfinite(value) || value == 0.0) return fallback;
  if (std::fabs(value) > 1.0) return value / 100.0;
  return value;
}

}  // namespace lodrin
