#include "core/text/fixed_point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace lodrin {

std::string formatFixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  decimals = std::clamp(decimals, 0, 100);
  // The exact decimal expansion of |value|: 1100 decimals cover the longest fraction of any double.
  static constexpr int kDigits = 1100;
  std::string text(kDigits + 400, '\0');
  const int len = std::snprintf(text.data(), text.size(), "%.*f", kDigits, std::fabs(value));
  text.resize(static_cast<std::size_t>(std::max(len, 0)));
  const std::size_t dot = text.find('.');
  std::string digits = text.substr(0, dot) + text.substr(dot + 1, static_cast<std::size_t>(decimals));
  if (text[dot + 1 + static_cast<std::size_t>(decimals)] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  const std::size_t whole = digits.size() - static_cast<std::size_t>(decimals);
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out = (value < 0 && !zero) ? "-" : "";
  out += digits.substr(0, whole);
  if (decimals > 0) out += "." + digits.substr(whole);
  return out;
}

double roundHalfUp(double x) {
  if (!std::isfinite(x)) return x;
  const double down = std::floor(x);
  // x - floor(x) is exact, so halves are recognised without the x + 0.5 rounding trap.
  return x - down >= 0.5 ? down + 1 : down;
}

}  // namespace lodrin
