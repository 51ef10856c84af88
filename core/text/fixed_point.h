#pragma once
#include <string>

namespace lodrin {

// Fixed-point text with a decimal point and exactly `decimals` decimals (no grouping), rounded half
// away from zero on the exact binary value like JavaScript's toFixed (0.25 → "0.3", 1.005 → "1.00").
// A value that rounds to zero carries no sign; "-" marks negatives. NaN → "NaN", ±"Infinity".
std::string formatFixed(double value, int decimals);

// Nearest integer with halves rounded up (towards +∞), as JavaScript's Math.round; a value that is
// not finite comes back unchanged.
double roundHalfUp(double x);

}  // namespace lodrin
