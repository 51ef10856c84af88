#include "core/text/plain_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lodrin {

std::string formatPlainNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  // Shortest round-trip digits as d.ddde±x, then laid out without the exponent.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string sci(buf, res.ptr);
  const std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  const int exponent = std::atoi(sci.c_str() + e + 1);
  std::string out = value < 0 ? "-" : "";
  const int intDigits = exponent + 1;  // digits before the point
  if (intDigits <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-intDigits), '0');
    out += digits;
  } else if (intDigits >= static_cast<int>(digits.size())) {
    out += digits;
    out.append(static_cast<std::size_t>(intDigits) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(intDigits));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(intDigits));
  }
  return out;
}

}  // namespace lodrin
