#include "core/indicators/volatility.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/detail/recurrences.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/window_length.h"

namespace lodrin {

using price_detail::alignTo;
using price_detail::trueRangeAt;

std::vector<double> trueRange(std::span<const double> high, std::span<const double> low,
                              std::span<const double> close) {
  const std::size_t n = close.size();
  std::vector<double> padH, padL;
  high = alignTo(high, n, padH);
  low = alignTo(low, n, padL);
  std::vector<double> out(n);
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
  const std::size_t n = values.size();
  const std::size_t w = windowLength(length, 2);
  const double wd = static_cast<double>(w);
  std::vector<double> out(n);
  double sum = 0.0;  // the running sum of sma(values, w)
  for (std::size_t i = 0; i < n; ++i) {
    sum += values[i];
    if (i >= w) sum -= values[i - w];
    const std::size_t count = std::min(i + 1, w);
    const double mean = i + 1 >= w ? sum / wd : sum / static_cast<double>(i + 1);
    double squares = 0.0;
    for (std::size_t j = i + 1 - count; j <= i; ++j) {
      const double d = values[j] - mean;
      squares += d * d;
    }
    out[i] = std::sqrt(squares / static_cast<double>(count));
  }
  return out;
}

Bollinger bollinger(std::span<const double> values, double length, double multiplier) {
  const double k = multiplier > 0.0 ? multiplier : 2.0;
  // `upper` holds the deviation until it is turned into the band, saving a temporary array.
  Bollinger bands{sma(values, length), stdev(values, length), {}};
  const std::size_t n = values.size();
  bands.lower.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double dev = bands.upper[i];
    bands.upper[i] = bands.mid[i] + k * dev;
    bands.lower[i] = bands.mid[i] - k * dev;
  }
  return bands;
}

}  // namespace lodrin
