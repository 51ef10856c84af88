#include "core/text/exact_number.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lodrin {

std::string exactKey(double x) {
  if (x == 0) x = 0;  // -0 → 0
  if (std::isnan(x)) x = std::nan("");
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
  return buf;
}

std::string shortestDecimal(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (x == 0) return "0";
  // The fewest significant digits that read back exactly (portable: no floating to_chars needed).
  char buf[64];
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, x);
    if (std::strtod(buf, nullptr) == x) break;
  }
  // Plain notation with exactly as many decimals as those digits need.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(std::strtod(buf, nullptr)))));
  const int decimals = digits - 1 - exponent;
  std::snprintf(buf, sizeof buf, "%.*f", decimals > 0 ? decimals : 0, x);
  return buf;
}

}  // namespace lodrin
