#pragma once
#include <string>

namespace lodrin {

// Text that is equal for two doubles exactly when they are equal (0 and -0 alike; every NaN
// alike): the bit pattern in hex. For keys, never shown.
std::string exactKey(double x);

// Shortest decimal text that reads back as exactly x, in plain notation with a point and no
// exponent (0.75, 1.5, 200, 0.00001), as a browser's String(x) writes ordinary numbers.
// "NaN", "Infinity", "-Infinity" for non-finite values.
std::string shortestDecimal(double x);

}  // namespace lodrin
