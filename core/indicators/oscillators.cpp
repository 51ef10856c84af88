#include "core/indicators/oscillators.h"

#include <cmath>

#include "core/indicators/detail/recurrences.h"
#include "core/indicators/detail/rolling_deviation.h"
#include "core/indicators/extremes.h"
#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

using price_detail::alignTo;

// (high + low + close) / 3 per bar, as long as close.
std::vector<double> typicalPrice(std::span<const double> high, std::span<const double> low,
                                 std::span<const double> close) {
  const std::size_t n = close.size();
  std::vector<double> padH, padL;
  high = alignTo(high, n, padH);
  low = alignTo(low, n, padL);
  std::vector<double> tp(n);
  for (std::size_t i = 0; i < n; ++i) tp[i] = (high[i] + low[i] + close[i]) / 3.0;
  return tp;
}

}  // namespace

std::vector<double> rsi(std::span<const double> close, double n) {
  const std::size_t size = close.size();
  std::vector<double> out(size);
  if (size == 0) return out;
  price_detail::RmaStep avgGain(n), avgLoss(n);
  auto index = [](double g, double l) { return l > 0.0 ? 100.0 - 100.0 / (1.0 + g / l) : 100.0; };
  out[0] = index(avgGain.notNaN(0.0), avgLoss.notNaN(0.0));
  double prev = close[0];
  for (std::size_t i = 1; i < size; ++i) {
    const double change = close[i] - prev;
    prev = close[i];
    // Written as maxima (maxsd, no branch on the coin toss); a NaN change gives 0 to both, so
    // the averages never see a NaN input.
    const double gain = change > 0.0 ? change : 0.0;
    const double loss = -change > 0.0 ? -change : 0.0;
    out[i] = index(avgGain.notNaN(gain), avgLoss.notNaN(loss));
  }
  return out;
}

Macd macd(std::span<const double> close, double fast, double slow, double signal) {
  const std::size_t n = close.size();
  Macd m{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  price_detail::EmaStep fastEma(atLeast(fast, 2.0)), slowEma(atLeast(slow, 3.0)),
      signalEma(atLeast(signal, 2.0));
  for (std::size_t i = 0; i < n; ++i) {
    const double line = fastEma(close[i]) - slowEma(close[i]);
    m.line[i] = line;
    m.signal[i] = signalEma(line);
    m.hist[i] = line - m.signal[i];
  }
  return m;
}

std::vector<double> cci(std::span<const double> high, std::span<const double> low,
                        std::span<const double> close, double length) {
  const std::vector<double> tp = typicalPrice(high, low, close);
  const std::size_t w = windowLength(length, 2);
  std::vector<double> out(tp.size());
  double* o = out.data();
  const double* x = tp.data();
  auto index = [](double price, double mean, double dev) {
    return dev > 0.0 ? (price - mean) / (0.015 * dev) : 0.0;
  };
  if (windowLength(length, 1) == w) {
    // The deviation is taken around the sma of the same window: the index uses that mean.
    price_detail::rollingDeviation(tp, w, [=](std::size_t i, double mean, double dev) {
      o[i] = index(x[i], mean, dev);
    });
  } else {
    // A length below 1.5: the mean averages 1 bar, the deviation 2.
    price_detail::SmaStep mean(windowLength(length, 1));
    price_detail::rollingDeviation(tp, w, [&](std::size_t i, double, double dev) {
      o[i] = index(x[i], mean(tp, i), dev);
    });
  }
  return out;
}

Stochastic stochastic(std::span<const double> high, std::span<const double> low,
                      std::span<const double> close, double length) {
  const std::size_t n = close.size();
  std::vector<double> padH, padL;
  // %K is built in the highest-high array and %D in the lowest-low array: no temporaries.
  Stochastic s{highest(alignTo(high, n, padH), length), lowest(alignTo(low, n, padL), length)};
  // %D of a bar needs %K up to that bar only, so both come out of one pass.
  price_detail::SmaStep signal(3);
  for (std::size_t i = 0; i < n; ++i) {
    const double ll = s.d[i];
    const double range = s.k[i] - ll;
    s.k[i] = range > 0.0 ? 100.0 * (close[i] - ll) / range : 50.0;
    s.d[i] = signal(s.k, i);
  }
  return s;
}

WaveTrend waveTrend(std::span<const double> high, std::span<const double> low,
                    std::span<const double> close) {
  std::vector<double> wt1 = typicalPrice(high, low, close);  // ap, overwritten by wt1
  std::vector<double> wt2(wt1.size());
  price_detail::EmaStep esa(10.0), dev(10.0), wave(21.0);
  price_detail::SmaStep signal(4);  // wt2 of a bar needs wt1 up to that bar: the same pass
  for (std::size_t i = 0; i < wt1.size(); ++i) {
    const double ap = wt1[i];
    const double e = esa(ap);
    const double d = dev(std::fabs(ap - e));
    const double ci = d > 0.0 ? (ap - e) / (0.015 * d) : 0.0;
    wt1[i] = wave(ci);
    wt2[i] = signal(wt1, i);
  }
  return {std::move(wt1), std::move(wt2)};
}

}  // namespace lodrin
