/*
 * Turns the per-bar smoothing steps into whole-series averages: each function feeds the bars from
 * first to last through one stateful step, so output i depends only on bars 0 .. i.
 */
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
  std::vector<double> out(values.size());
  // A length of 0.4 rounds to 0 and is raised to a 1-bar window, so each output equals its input.
  price_detail::SmaStep mean(windowLength(length, 1));
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = mean(values, i);
  return out;
}

}  // namespace lodrin
