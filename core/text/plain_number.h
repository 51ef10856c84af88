#pragma once
#include <string>

namespace lodrin {

// The shortest decimal text that reads back as `value`, written out in positional form with a
// point and without an exponent (0.75, 1e-7 → "0.0000001", 1e21 → "1000000000000000000000").
// "-" marks negatives, -0 is "0"; NaN → "NaN", infinities → "Infinity" / "-Infinity".
std::string formatPlainNumber(double value);

}  // namespace lodrin
