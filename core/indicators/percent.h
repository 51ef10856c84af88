#pragma once

namespace lodrin {

// Reads a value typed either in percent or as a fraction: the fallback when it is not finite or
// exactly 0, value / 100 when |value| > 1, else the value itself (so 1 and below are fractions).
double pctOrFraction(double value, double fallback);

}  // namespace lodrin
