#include "core/indicators/trend.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/detail/recurrences.h"
#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

using price_detail::alignTo;
using price_detail::RmaStep;

// The ADX recurrence; the directional indicators are written only when WithDi.
template <bool WithDi>
std::vector<double> adxLoop(std::span<const double> high, std::span<const double> low,
                            std::span<const double> close, double n, std::vector<double>* plusOut,
                            std::vector<double>* minusOut) {
  using price_detail::Pair;
  const std::size_t size = close.size();
  std::vector<double> padH, padL;
  high = alignTo(high, size, padH);
  low = alignTo(low, size, padL);
  std::vector<double> out(size);
  double *plusDiOut = nullptr, *minusDiOut = nullptr;
  if constexpr (WithDi) {
    plusOut->resize(size);
    minusOut->resize(size);
    plusDiOut = plusOut->data();
    minusDiOut = minusOut->data();
  }
  if (size == 0) return out;
  RmaStep plusDm(n), minusDm(n), range(n), smoothDx(n);
  // One bar of the recurrence from its directional movements and true range.
  auto step = [&](std::size_t i, double plus, double minus, double trueRange) {
    // The directional movements are never NaN; the true range may be.
    const double sPlus = plusDm.notNaN(plus);
    const double sMinus = minusDm.notNaN(minus);
    const double sRange = range(trueRange);
    // Both indicators in one two-lane division: each lane is the scalar quotient.
    const Pair di = Pair{100.0 * sPlus, 100.0 * sMinus} / Pair{sRange, sRange};
    const double plusDi = sRange == 0.0 ? 0.0 : di[0];
    const double minusDi = sRange == 0.0 ? 0.0 : di[1];
    const double sum = plusDi + minusDi;
    const double dx = sum == 0.0 ? 0.0 : 100.0 * std::fabs(plusDi - minusDi) / sum;
    out[i] = smoothDx(dx);
    if constexpr (WithDi) {
      plusDiOut[i] = plusDi;
      minusDiOut[i] = minusDi;
    }
  };
  step(0, 0.0, 0.0, high[0] - low[0]);
  // The previous bar's prices stay in registers.
  double prevHigh = high[0], prevLow = low[0], prevClose = close[0];
  for (std::size_t i = 1; i < size; ++i) {
    const double h = high[i], l = low[i];
    const double up = h - prevHigh;
    const double down = prevLow - l;
    const double plus = price_detail::pick((up > down) & (up > 0.0), up, 0.0);
    const double minus = price_detail::pick((down > up) & (down > 0.0), down, 0.0);
    step(i, plus, minus, price_detail::trueRangeAt(h, l, prevClose, false));
    prevHigh = h;
    prevLow = l;
    prevClose = close[i];
  }
  return out;
}

// One pass over the close for up to eight ema lengths at once (independent chains run in
// parallel), adding 1 to `count` wherever an ema lies strictly below the close.
template <std::size_t M>
void countEmasBelow(std::span<const double> close, const double* lengths,
                    std::vector<double>& count) {
  double alpha[M], keep[M], value[M];
  for (std::size_t s = 0; s < M; ++s) {
    const price_detail::EmaStep step(atLeast(lengths[s], 2.0));
    alpha[s] = step.alpha;
    keep[s] = step.keep;
    value[s] = price_detail::kNaN;
  }
  for (std::size_t i = 0; i < close.size(); ++i) {
    const double x = close[i];
    double below = 0.0;
    for (std::size_t s = 0; s < M; ++s) {
      value[s] = std::isnan(value[s]) ? x : x * alpha[s] + value[s] * keep[s];
      below += value[s] < x ? 1.0 : 0.0;
    }
    count[i] += below;
  }
}

}  // namespace

AdxDmi adxDmi(std::span<const double> high, std::span<const double> low,
              std::span<const double> close, double n) {
  AdxDmi r;
  r.adx = adxLoop<true>(high, low, close, n, &r.plusDi, &r.minusDi);
  return r;
}

std::vector<double> adx(std::span<const double> high, std::span<const double> low,
                        std::span<const double> close, double n) {
  return adxLoop<false>(high, low, close, n, nullptr, nullptr);
}

Supertrend supertrend(std::span<const double> high, std::span<const double> low,
                      std::span<const double> close, double period, double multiplier) {
  const std::size_t n = close.size();
  std::vector<double> padH, padL;
  high = alignTo(high, n, padH);
  low = alignTo(low, n, padL);
  Supertrend st{std::vector<double>(n), std::vector<std::int8_t>(n)};
  const double m = multiplier > 0.0 ? multiplier : 3.0;
  if (n == 0) return st;
  using price_detail::Pair;
  using Mask = long long __attribute__((vector_size(16)));
  RmaStep atr(atLeast(period, 2.0));
  // The bands travel as {upper, -lower} in one vector, so the lower band's rule (basic lower
  // above it, or the previous close below it) reads as the upper band's rule on negated prices
  // and both bands update in one branch-free step. Negation is exact and taken twice, so the
  // lower band keeps its very bits.
  auto basicBands = [&](std::size_t i, double trueRange) {
    const double range = atr(trueRange);
    const double mid = (high[i] + low[i]) / 2.0;
    return Pair{mid + m * range, -(mid - m * range)};
  };
  Pair bands = basicBands(0, high[0] - low[0]);
  std::int8_t dir = 1;
  st.dir[0] = dir;
  st.line[0] = -bands[1];
  double prevClose = close[0];
  for (std::size_t i = 1; i < n; ++i) {
    const Pair basic = basicBands(i, price_detail::trueRangeAt(high[i], low[i], prevClose, false));
    // A NaN band would never compare again and stick forever; it restarts from the basic band.
    const Pair prev = {prevClose, -prevClose};
    const Mask renew = (bands != bands) | (basic < bands) | (prev > bands);
    bands = (Pair)(((Mask)basic & renew) | ((Mask)bands & ~renew));
    const double upper = bands[0], lower = -bands[1];
    const double c = close[i];
    if (dir == 1 && c < lower) dir = -1;
    else if (dir == -1 && c > upper) dir = 1;
    st.dir[i] = dir;
    st.line[i] = dir == 1 ? lower : upper;
    prevClose = c;
  }
  return st;
}

std::vector<double> emaEnsembleShare(std::span<const double> close,
                                     std::span<const double> lengths) {
  std::vector<double> out(close.size(), 0.0);
  if (lengths.empty()) return out;
  for (std::size_t g = 0; g < lengths.size(); g += 8) {
    const double* group = lengths.data() + g;
    switch (std::min<std::size_t>(8, lengths.size() - g)) {
      case 8: countEmasBelow<8>(close, group, out); break;
      case 7: countEmasBelow<7>(close, group, out); break;
      case 6: countEmasBelow<6>(close, group, out); break;
      case 5: countEmasBelow<5>(close, group, out); break;
      case 4: countEmasBelow<4>(close, group, out); break;
      case 3: countEmasBelow<3>(close, group, out); break;
      case 2: countEmasBelow<2>(close, group, out); break;
      default: countEmasBelow<1>(close, group, out); break;
    }
  }
  const double total = static_cast<double>(lengths.size());
  for (double& c : out) c /= total;
  return out;
}

}  // namespace lodrin
