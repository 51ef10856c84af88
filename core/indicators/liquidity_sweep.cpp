#include "core/indicators/liquidity_sweep.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/column.h"
#include "core/indicators/pivots.h"

namespace lodrin {
namespace {

constexpr std::size_t kSide = 3;  // pivot bars on each side
constexpr std::size_t kHold = 3;  // bars a sweep stays reported, the sweep bar included

// The last two pivots of one side and the sweep level they make: the outer one of the two when
// they are equal within the tolerance, else the last one. Recomputed only when a pivot arrives.
struct SweepLevel {
  double last = NAN, prev = NAN, level = NAN;
  template <class Outer>
  void push(double v, double tol, Outer outer) {
    prev = last;
    last = v;
    const bool equal = std::fabs(last - prev) / std::max(std::fabs(prev), 0.000000001) <= tol;
    level = equal ? outer(last, prev) : last;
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
  // Bar r is a pivot low when no bar within 3 on either side has a lower low (ties allowed), a
  // pivot high likewise; a NaN never makes one. Pivots r = 3 .. n - 4 are known at bar r + 3.
  const auto pivots = detail::extremeFlags(h.span(), l.span(), kSide);
  auto lower = [](double a, double b) { return std::min(a, b); };
  auto higher = [](double a, double b) { return std::max(a, b); };
  SweepLevel below, above;
  for (std::size_t bar = 2 * kSide; bar < n; ++bar) {
    const std::size_t r = bar - kSide;
    if (pivots[r] & detail::kSwingLow) below.push(l[r], tol, lower);
    if (pivots[r] & detail::kSwingHigh) above.push(h[r], tol, higher);
    const double c = close[bar];
    if ((l[bar] < below.level) & (c > below.level)) hold(out.long_, bar);
    if ((h[bar] > above.level) & (c < above.level)) hold(out.short_, bar);
  }
  return out;
}

}  // namespace lodrin
