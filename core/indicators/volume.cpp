#include "core/indicators/volume.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/column.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

using detail::Column;
using detail::volumeOrZero;

// Queue length of a rolling window: the queue drops its oldest entry once it holds more than
// `window` entries, so a fractional window keeps floor(window) bars.
std::size_t queueLength(double window, std::size_t n) {
  double w = std::floor(window);
  return w >= static_cast<double>(n) ? n : static_cast<std::size_t>(w);
}

double typicalPrice(double h, double l, double c) { return (h + l + c) / 3; }

// The columns of one vwap call, each exactly as long as the close.
struct VwapInput {
  Column<std::int64_t> t;
  Column<double> h, l;
  std::span<const double> c;
  Column<double> v;
  double typical(std::size_t i) const { return typicalPrice(h[i], l[i], c[i]); }
  double volumeAt(std::size_t i) const { return volumeOrZero(v[i]); }
};

// Sums over the queue of bars i - w + 1 .. i: add this bar, then take out bar i - w. Its
// contributions are recomputed from the same inputs, which gives the same doubles as stored ones.
std::vector<double> rollingVwap(const VwapInput& in, std::size_t w) {
  std::vector<double> out(in.c.size());
  std::size_t withVolume = 0;
  double sumPv = 0, sumV = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double tp = in.typical(i), vol = in.volumeAt(i);
    sumPv += tp * vol;
    sumV += vol;
    if (vol != 0) ++withVolume;
    if (i >= w) {
      const double oldVol = in.volumeAt(i - w);
      sumPv -= in.typical(i - w) * oldVol;
      sumV -= oldVol;
      if (oldVol != 0) --withVolume;
    }
    // Subtraction can leave a rounding residue in a window whose volume is all 0; its true sum
    // is 0, and the residue would give a meaningless price.
    out[i] = withVolume > 0 && sumV > 0 ? sumPv / sumV : tp;
  }
  return out;
}

// Sums restarted at the first bar of every UTC day.
std::vector<double> sessionVwap(const VwapInput& in) {
  std::vector<double> out(in.c.size());
  double sumPv = 0, sumV = 0;
  std::int64_t day = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double tp = in.typical(i), vol = in.volumeAt(i);
    const std::int64_t d = utcDay(in.t[i]);
    if (i == 0 || d != day) {
      sumPv = 0;
      sumV = 0;
      day = d;
    }
    sumPv += tp * vol;
    sumV += vol;
    out[i] = sumV > 0 ? sumPv / sumV : tp;
  }
  return out;
}

double barDeltaOf(double o, double h, double l, double c, double v) {
  const double range = h - l;
  if (range > 0) return ((c - l) / range - (h - c) / range) * v;
  return c >= o ? v : -v;
}

}  // namespace

std::vector<double> vwap(std::span<const std::int64_t> time, std::span<const double> high,
                         std::span<const double> low, std::span<const double> close,
                         std::span<const double> volume, double window) {
  const std::size_t n = close.size();
  const VwapInput in{Column<std::int64_t>(time, n, 0), Column<double>(high, n, NAN),
                     Column<double>(low, n, NAN), close, Column<double>(volume, n, 0.0)};
  return window > 1 ? rollingVwap(in, queueLength(window, n)) : sessionVwap(in);
}

double barDelta(std::span<const double> open, std::span<const double> high,
                std::span<const double> low, std::span<const double> close,
                std::span<const double> volume, std::size_t i) {
  if (i >= open.size() || i >= high.size() || i >= low.size() || i >= close.size()) return NAN;
  const double v = i < volume.size() ? volumeOrZero(volume[i]) : 0.0;
  return barDeltaOf(open[i], high[i], low[i], close[i], v);
}

CvdSeries cvd(std::span<const double> open, std::span<const double> high,
              std::span<const double> low, std::span<const double> close,
              std::span<const double> volume) {
  const std::size_t n = close.size();
  CvdSeries out{std::vector<double>(n), std::vector<double>(n)};
  const Column<double> o(open, n, NAN), h(high, n, NAN), l(low, n, NAN), v(volume, n, 0.0);
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = barDeltaOf(o[i], h[i], l[i], close[i], volumeOrZero(v[i]));
    sum += d;
    out.delta[i] = d;
    out.cvd[i] = sum;
  }
  return out;
}

std::vector<double> relativeVolume(std::span<const double> volume, double length) {
  // A NaN volume counts as 0 in the average; copy only when there is one to replace.
  std::vector<double> clean;
  std::span<const double> vol = volume;
  if (std::any_of(volume.begin(), volume.end(), [](double v) { return std::isnan(v); })) {
    clean.assign(volume.begin(), volume.end());
    for (double& v : clean) v = volumeOrZero(v);
    vol = clean;
  }
  const std::vector<double> mean = sma(vol, atLeast(length, 2));
  std::vector<double> out(vol.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = mean[i] > 0 ? vol[i] / mean[i] : 0;
  return out;
}

}  // namespace lodrin
