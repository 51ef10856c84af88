#include "core/text/plain_number.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace lodrin {

std::string formatPlainNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  // nlohmann's writer gives the shortest round-trip digits ("0.75", "1e-07", "1.5e+300") the same
  // way natively and in WebAssembly, whose standard library has no floating-point to_chars.
  const std::string text = nlohmann::json(std::fabs(value)).dump();
  const std::size_t e = text.find('e');
  const std::string mantissa = text.substr(0, e);
  int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
  const std::size_t point = mantissa.find('.');
  std::string digits = mantissa;
  if (point != std::string::npos) {
    digits.erase(point, 1);
    exponent += static_cast<int>(point) - 1;
  } else {
    exponent += static_cast<int>(mantissa.size()) - 1;
  }
  // digits × 10^(exponent − digits + 1), without leading or trailing zeros.
  const std::size_t lead = digits.find_first_not_of('0');
  exponent -= static_cast<int>(lead);
  digits = digits.substr(lead);
  digits.erase(digits.find_last_not_of('0') + 1);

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
