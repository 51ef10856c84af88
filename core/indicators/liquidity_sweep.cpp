#include "core/indicators/liquidity_sweep.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/column.h"

namespace lodrin {
namespace {

constexpr std::size_t kSide = 3;  // pivot bars on each side
constexpr std::size_t kHold = 3;  // bars a sweep stays reported, the sweep bar included

// Bar r is a pivot low when no bar within 3 on either side has a lower low (ties allowed); a NaN
// low is never a pivot and a NaN neighbour blocks one.
bool isPivotLow(std::span<const double> low, std::size_t r) {
  for (std::size_t k = r - kSide; k <= r + kSide; ++k)
    if (k != r && !(low[r] <= low[k])) return false;
  return true;
}

bool isPivotHigh(std::span<const double> high, std::size_t r) {
  for (std::size_t k = r - kSide; k <= r + kSide; ++k)
    if (k != r && !(high[r] >= high[k])) return false;
  return true;
}

// The last two pivots of one side.
struct PivotLevels {
  double last = NAN, prev = NAN;
  void push(double v) {
    prev = last;
    last = v;
  }
};

void hold(std::vector<std::int8_t>& out, std::size_t from) {
  const std::size_t end = std::min(out.size(), from + kHold);
  for (std::size_t k = from; k < end; ++k) out[k] = 1;
}

}  // namespace

SweepSignals liquiditySweep(std::span<const double> high, std::span<const double> low,
                            std::span<const double> close, double tolerancePct) {
  const std::size_t n = close.size();
  SweepSignals out{std::vector<std::int8_t>(n), std::vector<std::int8_t>(n)};
  const detail::Column<double> h(high, n, NAN), l(low, n, NAN);
  const double tol = (tolerancePct > 0.02 ? tolerancePct : 0.02) / 100;
  auto equal = [tol](double a, double b) {
    return std::fabs(a - b) / std::max(std::fabs(b), 0.000000001) <= tol;
  };
  PivotLevels lows, highs;
  // Pivot r = h - 3 for r = 3 .. n - 4, known at bar h = r + 3.
  for (std::size_t bar = 2 * kSide; bar < n; ++bar) {
    const std::size_t r = bar - kSide;
    if (isPivotLow(l.span(), r)) lows.push(l[r]);
    if (isPivotHigh(h.span(), r)) highs.push(h[r]);
    const double below = equal(lows.last, lows.prev) ? std::min(lows.last, lows.prev) : lows.last;
    const double above =
        equal(highs.last, highs.prev) ? std::max(highs.last, highs.prev) : highs.last;
    const double c = close[bar];
    if (l[bar] < below && c > below) hold(out.long_, bar);
    if (h[bar] > above && c < above) hold(out.short_, bar);
  }
  return out;
}

}  // namespace lodrin
