#include "core/indicators/price_action.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/column.h"
#include "core/indicators/extremes.h"
#include "core/indicators/pivots.h"
#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

using detail::Column;

// The levels remembered from bar to bar.
struct PaState {
  double lastHigh = NAN, prevHigh = NAN;
  double lastLow = NAN, prevLow = NAN;
  double qml = NAN, iqml = NAN;
  double brokenHigh = NAN, brokenLow = NAN;
};

bool known(double x) { return !std::isnan(x); }

// (highest high - lowest low) of a short window over the same of a wide window, both ending at
// each bar; 1 where the wide range is 0.
std::vector<double> compression(std::span<const double> high, std::span<const double> low,
                                std::size_t s) {
  const double shortLen = static_cast<double>(std::max<std::size_t>(4, s));
  const double wideLen = static_cast<double>(std::max<std::size_t>(12, 4 * s));
  const auto hs = highest(high, shortLen), ls = lowest(low, shortLen);
  const auto hw = highest(high, wideLen), lw = lowest(low, wideLen);
  std::vector<double> out(high.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double wide = hw[i] - lw[i];
    out[i] = wide == 0 ? 1.0 : (hs[i] - ls[i]) / wide;
  }
  return out;
}

// a. Pivots confirmed at this bar: a higher high after a lower low sets the QML level, a higher
//    low after a lower high the iQML level.
void confirmPivots(PaState& st, std::uint8_t flags, double pivotHigh, double pivotLow) {
  if (flags & detail::kSwingHigh) {
    st.prevHigh = st.lastHigh;
    st.lastHigh = pivotHigh;
    if (known(st.prevHigh) && known(st.lastLow) && known(st.prevLow) &&
        st.lastLow < st.prevLow && st.lastHigh > st.prevHigh)
      st.qml = st.lastHigh;
  }
  if (flags & detail::kSwingLow) {
    st.prevLow = st.lastLow;
    st.lastLow = pivotLow;
    if (known(st.prevHigh) && known(st.lastHigh) && known(st.prevLow) &&
        st.lastHigh < st.prevHigh && st.lastLow > st.prevLow)
      st.iqml = st.lastLow;
  }
}

// One bar's candle and the bar before it (NaN before bar 0).
struct Candle {
  double o, h, l, c, prevHigh, prevLow;
};

struct Codes {
  std::int8_t longSig = 0, shortSig = 0, tag = 0;
};

// e-j. The pattern rules in their order; each match writes its code to its side and to the tag,
//      so later rules overwrite earlier ones. A missing (NaN) level fails every comparison, and
//      the rules run without branches: on market data each comparison is a coin toss.
Codes matchRules(const PaState& st, const Candle& k, double m) {
  auto zone = [m](double level) { return std::fabs(level) * m; };
  const double q = st.qml, iq = st.iqml, bh = st.brokenHigh, bl = st.brokenLow;
  const bool up = k.c > k.o, down = k.c < k.o;
  const bool qmShort = (k.h >= q - zone(q)) & (k.l <= q + zone(q)) & down & (k.c < q);
  const bool qmLong = (k.l <= iq + zone(iq)) & (k.h >= iq - zone(iq)) & up & (k.c > iq);
  const bool fakeShort = (k.prevHigh > bh) & (k.c < bh) & down;
  const bool fakeLong = (k.prevLow < bl) & (k.c > bl) & up;
  const bool flipLong = (k.l <= bh + zone(bh)) & (k.c > bh) & up;
  const bool flipShort = (k.h >= bl - zone(bl)) & (k.c < bl) & down;
  const bool rules[6] = {qmShort, qmLong, fakeShort, fakeLong, flipLong, flipShort};  // e to j
  constexpr std::int8_t code[6] = {kTagQuasimodo, kTagQuasimodo, kTagFakeout,
                                   kTagFakeout,   kTagFlip,      kTagFlip};
  constexpr bool isLong[6] = {false, true, false, true, true, false};
  Codes out;
  for (int r = 0; r < 6; ++r) {
    std::int8_t& side = isLong[r] ? out.longSig : out.shortSig;
    side = rules[r] ? code[r] : side;
    out.tag = rules[r] ? code[r] : out.tag;
  }
  return out;
}

}  // namespace

std::string_view paTagLabel(int code) {
  switch (code) {
    case kTagQuasimodo: return "qm";
    case kTagFakeout: return "fake";
    case kTagFlip: return "flip";
    default: return "—";
  }
}

PriceActionSignals priceAction(std::span<const double> open, std::span<const double> high,
                               std::span<const double> low, std::span<const double> close,
                               double swingStrength, double zoneTolerancePct) {
  const std::size_t n = close.size();
  const std::size_t s = windowLength(swingStrength, 2);
  const double m = std::isfinite(zoneTolerancePct) && zoneTolerancePct > 0
                       ? zoneTolerancePct / 100
                       : 0.004;
  const Column<double> o(open, n, NAN), h(high, n, NAN), l(low, n, NAN);
  PriceActionSignals out{std::vector<double>(n), std::vector<double>(n),
                         std::vector<std::int8_t>(n), std::vector<std::int8_t>(n),
                         compression(h.span(), l.span(), s), std::vector<std::int8_t>(n)};
  const auto pivots = detail::pivotFlags(h.span(), l.span(), s);
  PaState st;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = close[i];
    if (i >= 2 * s && pivots[i - s] != 0) confirmPivots(st, pivots[i - s], h[i - s], l[i - s]);
    // b. Closes beyond the last swings mark them broken; the swings stay remembered.
    st.brokenHigh = c > st.lastHigh ? st.lastHigh : st.brokenHigh;
    st.brokenLow = c < st.lastLow ? st.lastLow : st.brokenLow;
    // c. The levels of the bar (d, the compression, is computed up front).
    out.qml[i] = st.qml;
    out.iqml[i] = st.iqml;
    const Candle k{o[i], h[i], l[i], c, i > 0 ? h[i - 1] : NAN, i > 0 ? l[i - 1] : NAN};
    const Codes codes = matchRules(st, k, m);
    out.longSig[i] = codes.longSig;
    out.shortSig[i] = codes.shortSig;
    out.tag[i] = codes.tag;
  }
  return out;
}

}  // namespace lodrin
