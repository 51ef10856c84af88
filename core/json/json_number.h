#pragma once
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace lodrin {

// A double as a JSON value: null when not finite (JSON has no NaN or infinity), an integer when
// the value is whole and exactly representable (so 200 is written as 200, not 200.0), else the
// double, which nlohmann writes in its shortest round-trip form.
inline nlohmann::json jsonNumber(double value) {
  if (!std::isfinite(value)) return nullptr;
  constexpr double kExactInt = 9007199254740992.0;  // 2^53
  if (value == std::trunc(value) && std::fabs(value) <= kExactInt) {
    if (value == 0) return 0;  // also -0
    return static_cast<std::int64_t>(value);
  }
  return value;
}

}  // namespace lodrin
