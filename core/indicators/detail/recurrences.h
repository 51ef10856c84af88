#pragma once
// Building blocks shared by the price indicators. Every fused indicator loop steps the same
// recurrences as the standalone functions, so a fused result is bit-identical to the composed one.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace lodrin::price_detail {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Exponential average: a NaN running value is seeded by the input (so a NaN input restarts it).
struct EmaStep {
  double alpha, keep;
  double value = kNaN;
  explicit EmaStep(double length) : alpha(2.0 / (length + 1.0)), keep(1.0 - alpha) {}
  double operator()(double x) {
    value = std::isnan(value) ? x : x * alpha + value * keep;
    return value;
  }
};

// Wilder smoothing: a NaN input is skipped and repeats the running value.
struct RmaStep {
  double alpha, keep;
  double value = kNaN;
  explicit RmaStep(double length) : alpha(1.0 / length), keep(1.0 - alpha) {}
  double operator()(double x) {
    if (std::isnan(x)) return value;
    return notNaN(x);
  }
  // The same step for an input known not to be NaN.
  double notNaN(double x) {
    value = std::isnan(value) ? x : x * alpha + value * keep;
    return value;
  }
};

// Simple average over the last w values with a running sum (add, then drop the value that left),
// the partial window at the start; called with i = 0, 1, 2, ... in order.
struct SmaStep {
  std::size_t w;
  double wd;
  double sum = 0.0;
  explicit SmaStep(std::size_t window) : w(window), wd(static_cast<double>(window)) {}
  double operator()(std::span<const double> values, std::size_t i) {
    sum += values[i];
    if (i >= w) sum -= values[i - w];
    return i + 1 >= w ? sum / wd : sum / static_cast<double>(i + 1);
  }
};

// `yes` when the condition holds, else `no`, through bit masks: the same doubles as the ternary,
// without a branch on data whose direction is a coin toss (price moves). memcpy rather than
// std::bit_cast, which the WebAssembly toolchain's library lacks; both compile to register moves.
inline double pick(bool condition, double yes, double no) {
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
  std::uint64_t y, n;
  std::memcpy(&y, &yes, sizeof y);
  std::memcpy(&n, &no, sizeof n);
  const std::uint64_t bits = (y & mask) | (n & ~mask);
  double out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

// Two doubles in one 16-byte vector (SSE2, WebAssembly SIMD); every lane operation is the scalar
// IEEE operation, so a lane holds the very double the scalar code would.
using Pair = double __attribute__((vector_size(16)));

inline Pair loadPair(const double* at) {
  Pair x;
  std::memcpy(&x, at, sizeof x);
  return x;
}

// Maximum and minimum that return NaN when either side is NaN. The comparison is computed first
// so it compiles to maxsd/minsd; only the rare NaN test remains a (well predicted) branch.
inline double maxOrNaN(double a, double b) {
  const double larger = b > a ? b : a;
  return std::isunordered(a, b) ? kNaN : larger;
}
inline double minOrNaN(double a, double b) {
  const double smaller = b < a ? b : a;
  return std::isunordered(a, b) ? kNaN : smaller;
}

// True range of bar i given the previous close (NaN at bar 0 means "no previous bar").
inline double trueRangeAt(double high, double low, double prevClose, bool first) {
  double range = high - low;
  if (first) return range;
  return maxOrNaN(maxOrNaN(range, std::fabs(high - prevClose)), std::fabs(low - prevClose));
}

// A view of exactly n values: a longer input is cut, a shorter one is padded with NaN in storage.
// Columns of one series always have equal lengths; this only guards mismatched callers.
inline std::span<const double> alignTo(std::span<const double> in, std::size_t n,
                                       std::vector<double>& storage) {
  if (in.size() >= n) return in.first(n);
  storage.assign(in.begin(), in.end());
  storage.resize(n, kNaN);
  return storage;
}

}  // namespace lodrin::price_detail
