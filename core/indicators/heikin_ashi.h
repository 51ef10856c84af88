#pragma once
#include <span>
#include <vector>

namespace lodrin {

// Heikin-Ashi candles, one per input bar.
struct HeikinAshi {
  std::vector<double> o, h, l, c;
};

// Heikin-Ashi: close = (o + h + l + c) / 4, open = (o + c) / 2 at bar 0 and the midpoint of the
// previous HA body later, high/low widened to the HA body (NaN if any part is NaN).
HeikinAshi heikinAshi(std::span<const double> open, std::span<const double> high,
                      std::span<const double> low, std::span<const double> close);

}  // namespace lodrin
