#pragma once
// The rolling population deviation behind stdev, bollinger and cci: the window's squared
// deviations from its sma, summed oldest first, as the formula reads.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>

#include "core/indicators/detail/recurrences.h"

namespace lodrin::price_detail {

// Squared deviations of values[i + 1 − count .. i] from `mean`, summed oldest first.
inline double squaredDeviations(std::span<const double> values, std::size_t i,
                                std::size_t count, double mean) {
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
inline constexpr std::size_t kLanes = 8;
// `mean` holds the lanes' means in order; the sums come back in `squares` in the same order.
inline void squaredDeviationsBlock(std::span<const double> values, std::size_t i0,
                                   std::size_t w, const double (&mean)[kLanes],
                                   double (&squares)[kLanes]) {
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

// Walks the rolling deviation over windows of w >= 2 bars, handing `emit(i, mean, deviation)`
// each bar in order; the mean is the window's sma, the one the deviation is taken around. Full
// windows go eight at a time through squaredDeviationsBlock.
template <class Emit>
void rollingDeviation(std::span<const double> values, std::size_t w, Emit emit) {
  const std::size_t n = values.size();
  const double wd = static_cast<double>(w);
  SmaStep sma(w);
  std::size_t i = 0;
  while (i < n) {
    if (i + 1 >= w && n - i >= kLanes) {
      double mean[kLanes], squares[kLanes];
      for (std::size_t k = 0; k < kLanes; ++k) mean[k] = sma(values, i + k);
      squaredDeviationsBlock(values, i, w, mean, squares);
      for (std::size_t k = 0; k < kLanes; ++k) emit(i + k, mean[k], std::sqrt(squares[k] / wd));
      i += kLanes;
    } else {
      const std::size_t count = std::min(i + 1, w);
      const double mean = sma(values, i);
      emit(i, mean,
           std::sqrt(squaredDeviations(values, i, count, mean) / static_cast<double>(count)));
      ++i;
    }
  }
}

}  // namespace lodrin::price_detail
