#include "core/indicators/moving_average.h"

#include "core/indicators/detail/recurrences.h"
#include "core/indicators/window_length.h"

namespace lodrin {

std::vector<double> ema(std::span<const double> values, double n) {
  std::vector<double> out(values.size());
  price_detail::EmaStep step(n);
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = step(values[i]);
  return out;
}

std::vector<double> rma(std::span<const double> values, double n) {
  std::vector<double> out(values.size());
  price_detail::RmaStep step(n);
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = step(values[i]);
  return out;
}

std::vector<double> sma(std::span<const double> values, double length) {
  const std::size_t n = values.size();
  const std::size_t w = windowLength(length, 1);
  const double wd = static_cast<double>(w);
  std::vector<double> out(n);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += values[i];
    if (i >= w) sum -= values[i - w];
    out[i] = i + 1 >= w ? sum / wd : sum / static_cast<double>(i + 1);
  }
  return out;
}

}  // namespace lodrin
