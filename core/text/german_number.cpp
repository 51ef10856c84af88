/*
 * Formats a double as German number text using digit strings. It takes the shortest round-trip
 * decimal digits, rounds them half away from zero, trims or pads the fraction to the decimal
 * bounds, groups the whole part with points and joins it with a comma. Because rounding works on
 * those strings, 1.005 keeps its shortest form and rounds to "1,01". The sign is added last and
 * dropped when every kept digit is zero.
 */
#include "core/text/german_number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lodrin {
namespace {

// Unsigned decimal digits of a value split at the decimal point.
struct Decimal {
  std::string whole;     // no leading zeros except a single "0"
  std::string fraction;  // may be empty
};

// Shortest decimal form of |value| that reads back as the same double.
Decimal shortestDecimal(double value) {
  const double magnitude = std::fabs(value);
  char buf[64];
  // Tries 1 to 17 significant digits; 17 always reads back, so buf ends up holding the shortest
  // form.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
    if (std::strtod(buf, nullptr) == magnitude) break;
  }
  // buf holds d.ddddde±XX; place the point.
  std::string text(buf);
  const auto ePos = text.find('e');
  const int exponent = std::atoi(text.c_str() + ePos + 1);
  std::string digits;
  for (std::size_t i = 0; i < ePos; ++i)
    if (text[i] != '.') digits += text[i];
  const int pointAt = exponent + 1;  // digits before the decimal point
  Decimal d;
  // Example: 0.00125 prints as "1.25e-03", giving digits "125" and pointAt -2, so the fraction
  // becomes "00125".
  if (pointAt <= 0) {
    d.whole = "0";
    d.fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
  } else if (pointAt >= static_cast<int>(digits.size())) {
    d.whole = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    d.whole = digits.substr(0, static_cast<std::size_t>(pointAt));
    d.fraction = digits.substr(static_cast<std::size_t>(pointAt));
  }
  while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
  return d;
}

// Rounds to at most `decimals` decimals, half away from zero (digits are unsigned).
Decimal roundHalfUp(Decimal d, int decimals) {
  const auto keep = static_cast<std::size_t>(decimals);
  if (d.fraction.size() <= keep) return d;
  const bool up = d.fraction[keep] >= '5';
  d.fraction.resize(keep);
  if (up) {
    std::string all = d.whole + d.fraction;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
    if (i < 0)
      all.insert(all.begin(), '1');
    else
      ++all[static_cast<std::size_t>(i)];
    d.whole = all.substr(0, all.size() - keep);
    d.fraction = all.substr(all.size() - keep);
  }
  return d;
}

bool isZero(const Decimal& d) {
  return d.whole.find_first_not_of('0') == std::string::npos &&
         d.fraction.find_first_not_of('0') == std::string::npos;
}

std::string groupThousands(const std::string& whole) {
  std::string out;
  const std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A point goes before each digit that starts a group of three counted from the right, so
    // "1234567" becomes "1.234.567".
    if (i > 0 && (n - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  return out;
}

}  // namespace

std::string formatGermanNumber(double value, int minDecimals, int maxDecimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-∞" : "∞";
  minDecimals = std::clamp(minDecimals, 0, 20);
  // maxDecimals is raised to minDecimals when it is smaller, so both bounds hold below.
  maxDecimals = std::clamp(maxDecimals, minDecimals, 20);
  Decimal d = roundHalfUp(shortestDecimal(value), maxDecimals);
  while (d.fraction.size() > static_cast<std::size_t>(minDecimals) && d.fraction.back() == '0')
    d.fraction.pop_back();
  if (d.fraction.size() < static_cast<std::size_t>(minDecimals))
    d.fraction.append(static_cast<std::size_t>(minDecimals) - d.fraction.size(), '0');
  std::string out = (value < 0 && !isZero(d)) ? "-" : "";
  out += groupThousands(d.whole);
  if (!d.fraction.empty()) out += "," + d.fraction;
  return out;
}

}  // namespace lodrin
