#include "core/indicators/market_structure.h"

#include <cmath>

#include "core/indicators/column.h"
#include "core/indicators/pivots.h"
#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

using detail::Column;

bool known(double x) { return !std::isnan(x); }

// A price zone (gap or breaker block); NaN bounds while there is none, so every comparison
// against a missing zone fails without a test of its own.
struct Zone {
  double lo = NAN, hi = NAN;
  double mid() const { return (lo + hi) / 2; }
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
  // Both pivots known and the last one confirmed exactly at this bar.
  bool confirmedAt(std::size_t bar, std::size_t s) const {
    return prevIndex >= 0 && lastIndex > prevIndex && static_cast<std::size_t>(lastIndex) + s == bar;
  }
};

struct StructureState {
  double lastHigh = NAN, prevHigh = NAN;
  double lastLow = NAN, prevLow = NAN;
  int trend = 0;
  Zone bullGap, bearGap;  // fair-value gaps: lo = bottom, hi = top
  Zone bullBreaker, bearBreaker;
  PivotPair pivotLows, pivotHighs;
};

// The columns of one call, each exactly as long as the close.
struct Prices {
  const Column<double>& o;
  const Column<double>& h;
  const Column<double>& l;
  std::span<const double> c;
};

// a. Pivots confirmed at bar i; after either, the last two swing highs and lows set the trend
//    (higher high and higher low: +1, lower high and lower low: -1, otherwise unchanged).
void confirmPivots(StructureState& st, const Prices& px, std::uint8_t flags, std::size_t p) {
  if (flags & detail::kSwingHigh) {
    st.prevHigh = st.lastHigh;
    st.lastHigh = px.h[p];
    st.pivotHighs.push(px.h[p], static_cast<std::ptrdiff_t>(p));
  }
  if (flags & detail::kSwingLow) {
    st.prevLow = st.lastLow;
    st.lastLow = px.l[p];
    st.pivotLows.push(px.l[p], static_cast<std::ptrdiff_t>(p));
  }
  if (!known(st.prevHigh) || !known(st.lastHigh) || !known(st.prevLow) || !known(st.lastLow))
    return;
  if (st.lastHigh > st.prevHigh && st.lastLow > st.prevLow) st.trend = 1;
  else if (st.lastHigh < st.prevHigh && st.lastLow < st.prevLow) st.trend = -1;
}

// Range of the last candle within bars i .. max(0, i - 12) that closes the given way, or of bar i.
template <class ClosesThatWay>
Zone breakerRange(const Prices& px, std::size_t i, ClosesThatWay closesThatWay) {
  const std::size_t stop = i >= 12 ? i - 12 : 0;
  for (std::size_t k = i + 1; k-- > stop;)
    if (closesThatWay(px.o[k], px.c[k])) return {px.l[k], px.h[k]};
  return {px.l[i], px.h[i]};
}

// b. A close beyond the last swing breaks it once (the bullish side first); against the trend it
//    is a CHOCH, which also sets the breaker block from the last opposite candle. True on a break.
bool breakStructure(StructureState& st, StructureSignals& out, const Prices& px, std::size_t i) {
  const double c = px.c[i];
  if (c > st.lastHigh) {
    if (st.trend == -1) {
      out.choch[i] = 1;
      st.bullBreaker = breakerRange(px, i, [](double op, double cl) { return cl < op; });
    } else {
      out.bos[i] = 1;
    }
    st.trend = 1;
    st.lastHigh = NAN;
    return true;
  }
  if (c < st.lastLow) {
    if (st.trend == 1) {
      out.choch[i] = -1;
      st.bearBreaker = breakerRange(px, i, [](double op, double cl) { return cl > op; });
    } else {
      out.bos[i] = -1;
    }
    st.trend = -1;
    st.lastLow = NAN;
    return true;
  }
  return false;
}

// c. Fair-value gaps (i >= 2): a new gap, else a retest of the remembered one; then a close
//    through its far side forgets it. Without branches: on market data these are coin tosses.
void fairValueGaps(StructureState& st, StructureSignals& out, const Prices& px, std::size_t i) {
  const double o = px.o[i], h = px.h[i], l = px.l[i], c = px.c[i];
  Zone& bull = st.bullGap;
  const bool newBull = l > px.h[i - 2];
  out.fvgL[i] = !newBull & (l <= bull.hi) & (h >= bull.lo) & (c > bull.mid()) & (c > o);
  bull.lo = newBull ? px.h[i - 2] : bull.lo;
  bull.hi = newBull ? l : bull.hi;
  const bool bullGone = c < bull.lo;
  bull.lo = bullGone ? NAN : bull.lo;
  bull.hi = bullGone ? NAN : bull.hi;

  Zone& bear = st.bearGap;
  const bool newBear = h < px.l[i - 2];
  out.fvgS[i] = !newBear & (h >= bear.lo) & (l <= bear.hi) & (c < bear.mid()) & (c < o);
  bear.lo = newBear ? h : bear.lo;
  bear.hi = newBear ? px.l[i - 2] : bear.hi;
  const bool bearGone = c > bear.hi;
  bear.lo = bearGone ? NAN : bear.lo;
  bear.hi = bearGone ? NAN : bear.hi;
}

// d. Breaker retests (only on bars without a break); the zones stay until a CHOCH replaces them.
void breakerRetests(const StructureState& st, StructureSignals& out, const Prices& px,
                    std::size_t i) {
  const double o = px.o[i], h = px.h[i], l = px.l[i], c = px.c[i];
  const Zone &bu = st.bullBreaker, &be = st.bearBreaker;
  out.brL[i] = (l <= bu.hi) & (h >= bu.lo) & (c > o) & (c >= bu.mid());
  out.brS[i] = (h >= be.lo) & (l <= be.hi) & (c < o) & (c <= be.mid());
}

// e, f. Divergences on the confirmation bar of the last pivot: a lower low with a higher RSI and
//       a histogram at least as high, or the mirror image on the highs.
void divergences(const StructureState& st, StructureSignals& out, const Column<double>& rsi,
                 const Column<double>& hist, std::size_t i, std::size_t s) {
  const PivotPair& lows = st.pivotLows;
  if (lows.confirmedAt(i, s)) {
    const auto a = static_cast<std::size_t>(lows.prevIndex), b = static_cast<std::size_t>(lows.lastIndex);
    out.divL[i] = lows.lastValue < lows.prevValue && rsi[b] > rsi[a] && hist[b] >= hist[a];
  }
  const PivotPair& highs = st.pivotHighs;
  if (highs.confirmedAt(i, s)) {
    const auto a = static_cast<std::size_t>(highs.prevIndex), b = static_cast<std::size_t>(highs.lastIndex);
    out.divS[i] = highs.lastValue > highs.prevValue && rsi[b] < rsi[a] && hist[b] <= hist[a];
  }
}

}  // namespace

StructureSignals marketStructure(std::span<const double> open, std::span<const double> high,
                                 std::span<const double> low, std::span<const double> close,
                                 std::span<const double> rsi, std::span<const double> hist,
                                 double strength, std::span<const std::uint8_t> pivots) {
  const std::size_t n = close.size();
  const std::size_t s = windowLength(strength, 2);
  const Column<double> o(open, n, NAN), h(high, n, NAN), l(low, n, NAN);
  const Prices px{o, h, l, close};
  const bool withRsi = !rsi.empty();
  const Column<double> osc(rsi, n, NAN);
  const Column<double> histogram(hist.empty() ? rsi : hist, n, NAN);
  StructureSignals out;
  for (auto* v : {&out.bos, &out.choch, &out.fvgL, &out.fvgS, &out.brL, &out.brS, &out.divL,
                  &out.divS})
    v->assign(n, 0);
  std::vector<std::uint8_t> own;
  if (pivots.size() != n) pivots = own = detail::pivotFlags(h.span(), l.span(), s);
  StructureState st;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= 2 * s && pivots[i - s] != 0) confirmPivots(st, px, pivots[i - s], i - s);
    const bool broke = breakStructure(st, out, px, i);
    if (i >= 2) fairValueGaps(st, out, px, i);
    if (!broke) breakerRetests(st, out, px, i);
    if (withRsi && i >= 2 * s) divergences(st, out, osc, histogram, i, s);
  }
  return out;
}

}  // namespace lodrin
