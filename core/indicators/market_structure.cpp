#include "core/indicators/market_structure.h"

#include <cmath>

#include "core/indicators/column.h"
#include "core/indicators/pivots.h"
#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

using detail::Column;

bool known(double x) { return !std::isnan(x); }

// A price zone (gap or breaker block); NaN bounds while there is none.
struct Zone {
  double lo = NAN, hi = NAN;
  bool exists() const { return known(lo); }
  double mid() const { return (lo + hi) / 2; }
  void forget() { lo = hi = NAN; }
};

// Last two pivots of one side for divergences; never consumed by breaks.
struct PivotPair {
  double lastValue = NAN, prevValue = NAN;
  std::ptrdiff_t lastIndex = -1, prevIndex = -1;
  void push(double value, std::ptrdiff_t index) {
    prevValue = lastValue;
    prevIndex = lastIndex;
    lastValue = value;
    lastIndex = index;
  }
  bool complete() const { return prevIndex >= 0 && lastIndex > prevIndex; }
};

struct StructureState {
  double lastHigh = NAN, prevHigh = NAN;
  double lastLow = NAN, prevLow = NAN;
  int trend = 0;
  Zone bullGap, bearGap;        // fair-value gaps: lo = bottom, hi = top
  Zone bullBreaker, bearBreaker;
  PivotPair pivotLows, pivotHighs;
};

// Range of the last candle within bars o .. max(0, o - 12) that closes the given way, or of bar o.
template <class Pred>
Zone breakerRange(const Column<double>& o, const Column<double>& h, const Column<double>& l,
                  std::span<const double> c, std::size_t bar, Pred closesThatWay) {
  const std::size_t stop = bar >= 12 ? bar - 12 : 0;
  for (std::size_t k = bar + 1; k-- > stop;)
    if (closesThatWay(o[k], c[k])) return {l[k], h[k]};
  return {l[bar], h[bar]};
}

}  // namespace

StructureSignals marketStructure(std::span<const double> open, std::span<const double> high,
                                 std::span<const double> low, std::span<const double> close,
                                 std::span<const double> rsi, std::span<const double> hist,
                                 double strength) {
  const std::size_t n = close.size();
  const std::size_t s = windowLength(strength, 2);
  const Column<double> o(open, n, NAN), h(high, n, NAN), l(low, n, NAN);
  const bool withRsi = !rsi.empty();
  const Column<double> osc(rsi, n, NAN);
  const Column<double> histogram(hist.empty() ? rsi : hist, n, NAN);
  StructureSignals out;
  for (auto* v : {&out.bos, &out.choch, &out.fvgL, &out.fvgS, &out.brL, &out.brS, &out.divL,
                  &out.divS})
    v->assign(n, 0);
  StructureState st;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = close[i];
    // a. Pivot confirmation and the trend from the last two swing highs and lows.
    if (i >= 2 * s) {
      const std::size_t p = i - s;
      const bool newHigh = detail::isSwingHigh(h.span(), p, s);
      const bool newLow = detail::isSwingLow(l.span(), p, s);
      if (newHigh) {
        st.prevHigh = st.lastHigh;
        st.lastHigh = h[p];
        st.pivotHighs.push(h[p], static_cast<std::ptrdiff_t>(p));
      }
      if (newLow) {
        st.prevLow = st.lastLow;
        st.lastLow = l[p];
        st.pivotLows.push(l[p], static_cast<std::ptrdiff_t>(p));
      }
      if ((newHigh || newLow) && known(st.prevHigh) && known(st.lastHigh) &&
          known(st.prevLow) && known(st.lastLow)) {
        if (st.lastHigh > st.prevHigh && st.lastLow > st.prevLow) st.trend = 1;
        else if (st.lastHigh < st.prevHigh && st.lastLow < st.prevLow) st.trend = -1;
      }
    }
    // b. A close beyond the last swing breaks it once; against the trend it is a CHOCH, which
    //    also sets the breaker block from the last opposite candle.
    bool broke = false;
    if (known(st.lastHigh) && c > st.lastHigh) {
      if (st.trend == -1) {
        out.choch[i] = 1;
        st.bullBreaker = breakerRange(o, h, l, close, i, [](double op, double cl) { return cl < op; });
      } else {
        out.bos[i] = 1;
      }
      st.trend = 1;
      st.lastHigh = NAN;
      broke = true;
    } else if (known(st.lastLow) && c < st.lastLow) {
      if (st.trend == 1) {
        out.choch[i] = -1;
        st.bearBreaker = breakerRange(o, h, l, close, i, [](double op, double cl) { return cl > op; });
      } else {
        out.bos[i] = -1;
      }
      st.trend = -1;
      st.lastLow = NAN;
      broke = true;
    }
    // c. Fair-value gaps: a new gap, else a retest of the remembered one; a close through the far
    //    side forgets it.
    if (i >= 2) {
      if (l[i] > h[i - 2]) {
        st.bullGap = {h[i - 2], l[i]};
      } else if (st.bullGap.exists() && l[i] <= st.bullGap.hi && h[i] >= st.bullGap.lo &&
                 c > st.bullGap.mid() && c > o[i]) {
        out.fvgL[i] = 1;
      }
      if (st.bullGap.exists() && c < st.bullGap.lo) st.bullGap.forget();
      if (h[i] < l[i - 2]) {
        st.bearGap = {h[i], l[i - 2]};
      } else if (st.bearGap.exists() && h[i] >= st.bearGap.lo && l[i] <= st.bearGap.hi &&
                 c < st.bearGap.mid() && c < o[i]) {
        out.fvgS[i] = 1;
      }
      if (st.bearGap.exists() && c > st.bearGap.hi) st.bearGap.forget();
    }
    // d. Breaker retests, not on a breaking bar.
    if (!broke) {
      const Zone& bu = st.bullBreaker;
      if (bu.exists() && l[i] <= bu.hi && h[i] >= bu.lo && c > o[i] && c >= bu.mid())
        out.brL[i] = 1;
      const Zone& be = st.bearBreaker;
      if (be.exists() && h[i] >= be.lo && l[i] <= be.hi && c < o[i] && c <= be.mid())
        out.brS[i] = 1;
    }
    // e, f. Divergences on the confirmation bar of the last pivot.
    if (withRsi && i >= 2 * s) {
      const PivotPair& lows = st.pivotLows;
      if (lows.complete() && static_cast<std::size_t>(lows.lastIndex) + s == i) {
        const auto a = static_cast<std::size_t>(lows.prevIndex);
        const auto b = static_cast<std::size_t>(lows.lastIndex);
        if (lows.lastValue < lows.prevValue && osc[b] > osc[a] && histogram[b] >= histogram[a])
          out.divL[i] = 1;
      }
      const PivotPair& highs = st.pivotHighs;
      if (highs.complete() && static_cast<std::size_t>(highs.lastIndex) + s == i) {
        const auto a = static_cast<std::size_t>(highs.prevIndex);
        const auto b = static_cast<std::size_t>(highs.lastIndex);
        if (highs.lastValue > highs.prevValue && osc[b] < osc[a] && histogram[b] <= histogram[a])
          out.divS[i] = 1;
      }
    }
  }
  return out;
}

}  // namespace lodrin
