#include "core/indicators/volatility.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

namespace {

// Squared deviations of values[i + 1 − count .. i] from `mean`, summed oldest first.
double squaredDeviations(std::span<const double> values, std::size_t i, std::size_t count,
                         double mean) {
  double squares = 0.0;
  for (std::size_t j = i + 1 - count; j <= i; ++j) {
    const double d = values[j] - mean;
    squares += d * d;
  }
  return squares;
}

// The same sums for the kLanes full windows ending at i0 .. i0 + kLanes − 1 at once (w >= 1).
// At step t lane k adds the bar first + t + k, so each lane still sums its own window oldest
// first and every result is bit-identical to squaredDeviations; the lanes only let the processor
// work on eight independent sums, two per 16-byte vector (SSE2, WebAssembly SIMD).
constexpr std::size_t kLanes = 8;
using Pair = double __attribute__((vector_size(16)));

inline Pair loadPair(const double* at) {
  Pair x;
  std::memcpy(&x, at, sizeof x);
  return x;
}

// `mean` holds the lanes' means in order; the sums come back in `squares` in the same order.
void squaredDeviationsBlock(std::span<const double> values, std::size_t i0, std::size_t w,
                            const double (&mean)[kLanes], double (&squares)[kLanes]) {
  const double* first = values.data() + (i0 + 1 - w);  // window start of lane 0
  const Pair m0 = loadPair(mean), m1 = loadPair(mean + 2), m2 = loadPair(mean + 4),
             m3 = loadPair(mean + 6);
  Pair s0{}, s1{}, s2{}, s3{};  // four named accumulators stay in registers
  for (std::size_t t = 0; t < w; ++t) {
    const double* x = first + t;
    const Pair d0 = loadPair(x) - m0, d1 = loadPair(x + 2) - m1, d2 = loadPair(x + 4) - m2,
               d3 = loadPair(x + 6) - m3;
    s0 += d0 * d0;
    s1 += d1 * d1;
    s2 += d2 * d2;
    s3 += d3 * d3;
  }
  std::memcpy(squares, &s0, sizeof s0);
  std::memcpy(squares + 2, &s1, sizeof s1);
  std::memcpy(squares + 4, &s2, sizeof s2);
  std::memcpy(squares + 6, &s3, sizeof s3);
}

}  // namespace

std::vector<double> stdev(std::span<const double> values, double length) {
  const std::size_t n = values.size();
  const std::size_t w = windowLength(length, 2);
  const double wd = static_cast<double>(w);
  std::vector<double> out(n);
  price_detail::SmaStep sma(w);
  std::size_t i = 0;
  while (i < n) {
    if (i + 1 >= w && n - i >= kLanes) {
      double mean[kLanes], squares[kLanes];
      for (std::size_t k = 0; k < kLanes; ++k) mean[k] = sma(values, i + k);
      squaredDeviationsBlock(values, i, w, mean, squares);
      for (std::size_t k = 0; k < kLanes; ++k) out[i + k] = std::sqrt(squares[k] / wd);
      i += kLanes;
    } else {
      const std::size_t count = std::min(i + 1, w);
      const double mean = sma(values, i);
      out[i] = std::sqrt(squaredDeviations(values, i, count, mean) / static_cast<double>(count));
      ++i;
    }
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
