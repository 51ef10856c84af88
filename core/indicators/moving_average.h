#pragma once
#include <span>
#include <vector>

namespace lodrin {

// Exponential average with alpha = 2 / (n + 1), n used unchanged. Seeds with the first value (no
// warm-up NaN); a NaN input gives NaN and the next finite input seeds afresh.
std::vector<double> ema(std::span<const double> values, double n);

// Wilder smoothing with alpha = 1 / n, n used unchanged. Seeds with the first finite value; a NaN
// input repeats the previous output and leaves the average unchanged.
std::vector<double> rma(std::span<const double> values, double n);

// Simple average over max(1, round(length)) bars, the partial window at the start. A NaN input
// makes this and every later output NaN (running sum).
std::vector<double> sma(std::span<const double> values, double length);

}  // namespace lodrin
