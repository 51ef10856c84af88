#pragma once
#include <string>

namespace lodrin {

// German ("de-DE") number text: points between thousands, a decimal comma, at least `minDecimals`
// and at most `maxDecimals` decimals. Rounds half away from zero on the shortest decimal form of
// the value, as the browser's number formatter does (1.005 → "1,01"). A value that rounds to zero
// is written without a sign; "-" (hyphen-minus) marks negatives. NaN → "NaN", infinities → "∞"/"-∞".
std::string formatGermanNumber(double value, int minDecimals, int maxDecimals);

// Same with exactly `decimals` decimals.
inline std::string formatGermanNumber(double value, int decimals) {
  return formatGermanNumber(value, decimals, decimals);
}

}  // namespace lodrin
