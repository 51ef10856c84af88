/*
 * Computes true range, its rma, rolling deviation and Bollinger bands; high and low are aligned to
 * the close's length, and the last two share rollingDeviation, whose callback receives each bar's
 * index, window mean and deviation.
 */
#include "core/indicators/volatility.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/detail/recurrences.h"
#include "core/indicators/detail/rolling_deviation.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/window_length.h"

namespace lodrin {

using price_detail::alignTo;
using price_detail::trueRangeAt;

std::vector<double> trueRange(std::span<const double> high, std::span<const double> low,
                              std::span<const double> close) {
  const std::size_t n = close.size();
  std::vector<double> padH, padL;
  // padH and padL hold any storage alignTo needs, so they live for the whole call; the output
  // length follows close, not high.
  high = alignTo(high, n, padH);
  low = alignTo(low, n, padL);
  std::vector<double> out(n);
  // Bar 0 has no previous close, so 0.0 is only a placeholder and the flag makes the true range
  // high − low.
  for (std::size_t i = 0; i < n; ++i)
    out[i] = trueRangeAt(high[i], low[i], i > 0 ? close[i - 1] : 0.0, i == 0);
  return out;
}

std::vector<double> atr(std::span<const double> high, std::span<const double> low,
                        std::span<const double> close, double length) {
  const std::size_t n = close.size();
  std::vector<double> padH, padL;
  high = alignTo(high, n, padH);
  low = alignTo(low, n, padL);
  std::vector<double> out(n);
  price_detail::RmaStep smooth(atLeast(length, 2.0));
  for (std::size_t i = 0; i < n; ++i)
    out[i] = smooth(trueRangeAt(high[i], low[i], i > 0 ? close[i - 1] : 0.0, i == 0));
  return out;
}

std::vector<double> stdev(std::span<const double> values, double length) {
  std::vector<double> out(values.size());
  double* o = out.data();
  price_detail::rollingDeviation(values, windowLength(length, 2),
                                 [o](std::size_t i, double, double dev) { o[i] = dev; });
  return out;
}

Bollinger bollinger(std::span<const double> values, double length, double multiplier) {
  // A NaN or non-positive multiplier fails the test and falls back to 2.
  const double k = multiplier > 0.0 ? multiplier : 2.0;
  const std::size_t n = values.size();
  const std::size_t w = windowLength(length, 2);
  // A length below 1.5 averages 1 bar for the mid line but 2 for the deviation; otherwise the
  // deviation's own mean is the mid line and one pass writes all three bands.
  const bool ownMean = windowLength(length, 1) == w;
  // For length 1.2, windowLength gives 1 for the mid and 2 for the deviation, so mid comes from
  // sma and the callback only reads it; for length 20 both are 20, and the callback writes mid
  // itself.
  Bollinger bands{ownMean ? std::vector<double>(n) : sma(values, length), std::vector<double>(n),
                  std::vector<double>(n)};
  double *mid = bands.mid.data(), *upper = bands.upper.data(), *lower = bands.lower.data();
  price_detail::rollingDeviation(values, w, [=](std::size_t i, double mean, double dev) {
    const double m = ownMean ? mean : mid[i];
    mid[i] = m;
    upper[i] = m + k * dev;
    lower[i] = m - k * dev;
  });
  return bands;
}

}  // namespace lodrin
