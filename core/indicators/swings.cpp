/*
 * Carries the latest confirmed swing high and low forward bar by bar, using pivot flags the caller
 * passes or that are computed here.
 */
#include "core/indicators/swings.h"

#include <cmath>

#include "core/indicators/column.h"
#include "core/indicators/pivots.h"
#include "core/indicators/window_length.h"

namespace lodrin {

SwingSeries swings(std::span<const double> high, std::span<const double> low, double strength,
                   std::span<const std::uint8_t> pivots) {
  const std::size_t n = high.size();
  const std::size_t s = windowLength(strength, 2);
  const detail::Column<double> l(low, n, NAN);
  SwingSeries out{std::vector<double>(n), std::vector<double>(n)};
  double lastLow = NAN, lastHigh = NAN;
  std::vector<std::uint8_t> own;
  if (pivots.size() != n) pivots = own = detail::pivotFlags(high, l.span(), s);
  for (std::size_t i = 0; i < n; ++i) {
    // Bar p = i − s is judged only once i ≥ 2s, so p has s bars on each side; with s = 2 the first
    // check is at i = 4, p = 2.
    if (i >= 2 * s) {
      const std::size_t p = i - s;
      if (pivots[p] & detail::kSwingHigh) lastHigh = high[p];
      if (pivots[p] & detail::kSwingLow) lastLow = l[p];
    }
    out.swingLow[i] = lastLow;
    out.swingHigh[i] = lastHigh;
  }
  return out;
}

}  // namespace lodrin
