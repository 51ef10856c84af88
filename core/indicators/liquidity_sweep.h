#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace lodrin {

// `long` and `short` are keywords in C++, hence the trailing underscore; the outputs keep the
// names "long" and "short" everywhere outside C++.
struct SweepSignals {
  std::vector<std::int8_t> long_;   // 1 on a sweep below the lows and the two bars after it
  std::vector<std::int8_t> short_;  // 1 on a sweep above the highs and the two bars after it
};

// Sweeps of the last 3-bar pivot (or of the outer one of two equal pivots, equal within
// max(0.02, tolerance) percent): a wick beyond the level with the close back inside.
SweepSignals liquiditySweep(std::span<const double> high, std::span<const double> low,
                            std::span<const double> close, double tolerancePct = 0.15);

}  // namespace lodrin
