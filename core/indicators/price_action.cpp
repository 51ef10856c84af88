#include "core/indicators/price_action.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// Sliding extremes for the compression, block by block without temporary series: within a block
// the windows of 2, 4, 8, ... bars are built by doubling, and two overlapping windows of the
// largest power of two P <= w cover w bars. `keep(earlier, later)` returns the later value only
// when it strictly beats the earlier one, so of equal values (+0 and -0) the earliest bar wins,
// as in a scan of the window from oldest to newest. A NaN, which never wins that scan, is read as
// `none` (-infinity for highs), the value a window of only NaN yields; bars before the series
// start read as `none` too, which leaves the shortened windows there.
constexpr std::size_t kBlock = 512;                    // bars per block
constexpr std::size_t kMaxWide = 64;                   // widest window of the block method
constexpr std::size_t kSpan = kBlock + kMaxWide;       // a block and the bars before it
constexpr std::size_t kBuf = kSpan + kMaxWide;         // room for reads up to kMaxWide ahead

struct Higher {
  static constexpr double none = -INFINITY;
  static double keep(double earlier, double later) { return later > earlier ? later : earlier; }
};
struct Lower {
  static constexpr double none = INFINITY;
  static double keep(double earlier, double later) { return later < earlier ? later : earlier; }
};

// out[t] = keep of in[t] and in[t + d] for every t < kSpan.
template <class E>
void overlap(const double* __restrict in, double* __restrict out, std::size_t d) {
  for (std::size_t t = 0; t < kSpan; ++t) out[t] = E::keep(in[t], in[t + d]);
}

// For the bars from..from + kBlock - 1: the extreme over the last `shortW` and over the last
// `wideW` bars (shortW <= wideW <= kMaxWide), into shortOut and wideOut.
template <class E>
void blockExtremes(std::span<const double> v, std::size_t from, std::size_t shortW,
                   std::size_t wideW, double* shortOut, double* wideOut) {
  double a[kBuf], b[kBuf];
  // a[t] is bar from + 1 - kMaxWide + t; the window of w bars ending at bar from + j starts at
  // t = j + kMaxWide - w.
  if (from + 1 >= kMaxWide && from + 1 - kMaxWide + kBuf <= v.size()) {
    const double* x = v.data() + (from + 1 - kMaxWide);
    for (std::size_t t = 0; t < kBuf; ++t) a[t] = x[t] != x[t] ? E::none : x[t];
  } else {  // the first and the last blocks
    for (std::size_t t = 0; t < kBuf; ++t) {
      const std::size_t bar = from + t;  // plus 1 - kMaxWide, kept unsigned
      const bool inside = bar + 1 >= kMaxWide && bar + 1 - kMaxWide < v.size();
      const double x = inside ? v[bar + 1 - kMaxWide] : E::none;
      a[t] = x != x ? E::none : x;
    }
  }
  std::fill(b + kSpan, b + kBuf, E::none);  // read past kSpan, never for a bar of the block
  double* cur = a;
  double* next = b;
  std::size_t width = 1;  // cur[t]: the extreme of the `width` bars from t
  auto finish = [&](std::size_t w, double* out) {  // windows of w bars, width <= w < 2 width
    const double* at = cur + (kMaxWide - w);
    const std::size_t d = w - width;
    for (std::size_t j = 0; j < kBlock; ++j) out[j] = E::keep(at[j], at[j + d]);
  };
  while (true) {
    if (width <= shortW && 2 * width > shortW) finish(shortW, shortOut);
    if (2 * width > wideW) break;
    overlap<E>(cur, next, width);
    std::swap(cur, next);
    width *= 2;
  }
  finish(wideW, wideOut);
}

// (highest high - lowest low) of a short window over the same of a wide window, both ending at
// each bar; 1 where the wide range is 0.
std::vector<double> compression(std::span<const double> high, std::span<const double> low,
                                std::size_t s) {
  const std::size_t shortW = std::max<std::size_t>(4, s), wideW = std::max<std::size_t>(12, 4 * s);
  const std::size_t n = high.size();
  std::vector<double> out(n);
  auto ratio = [](double hs, double ls, double hw, double lw) {
    const double wide = hw - lw;
    return wide == 0 ? 1.0 : (hs - ls) / wide;
  };
  if (wideW > kMaxWide) {
    const auto hs = highest(high, static_cast<double>(shortW)), ls = lowest(low, static_cast<double>(shortW));
    const auto hw = highest(high, static_cast<double>(wideW)), lw = lowest(low, static_cast<double>(wideW));
    for (std::size_t i = 0; i < n; ++i) out[i] = ratio(hs[i], ls[i], hw[i], lw[i]);
    return out;
  }
  for (std::size_t from = 0; from < n; from += kBlock) {
    double hs[kBlock], ls[kBlock], hw[kBlock], lw[kBlock];
    blockExtremes<Higher>(high, from, shortW, wideW, hs, hw);
    blockExtremes<Lower>(low, from, shortW, wideW, ls, lw);
    const std::size_t count = std::min(kBlock, n - from);
    for (std::size_t j = 0; j < count; ++j) out[from + j] = ratio(hs[j], ls[j], hw[j], lw[j]);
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
  // The codes never fall along the order e to j (1, 1, 2, 2, 3, 3), so the last matching rule
  // of a side is its highest matching code, and the tag is the higher of the two sides.
  const int longCode = std::max({qmLong * kTagQuasimodo, fakeLong * kTagFakeout, flipLong * kTagFlip});
  const int shortCode =
      std::max({qmShort * kTagQuasimodo, fakeShort * kTagFakeout, flipShort * kTagFlip});
  Codes out;
  out.longSig = static_cast<std::int8_t>(longCode);
  out.shortSig = static_cast<std::int8_t>(shortCode);
  out.tag = static_cast<std::int8_t>(std::max(longCode, shortCode));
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
  PriceActionSignals out = priceActionLevels(open, high, low, close, swingStrength, zoneTolerancePct);
  const Column<double> h(high, close.size(), NAN), l(low, close.size(), NAN);
  out.compress = compression(h.span(), l.span(), windowLength(swingStrength, 2));
  return out;
}

PriceActionSignals priceActionLevels(std::span<const double> open, std::span<const double> high,
                                     std::span<const double> low, std::span<const double> close,
                                     double swingStrength, double zoneTolerancePct,
                                     std::span<const std::uint8_t> pivots) {
  const std::size_t n = close.size();
  const std::size_t s = windowLength(swingStrength, 2);
  const double m = std::isfinite(zoneTolerancePct) && zoneTolerancePct > 0
                       ? zoneTolerancePct / 100
                       : 0.004;
  const Column<double> o(open, n, NAN), h(high, n, NAN), l(low, n, NAN);
  PriceActionSignals out{std::vector<double>(n), std::vector<double>(n),
                         std::vector<std::int8_t>(n), std::vector<std::int8_t>(n),
                         {}, std::vector<std::int8_t>(n)};
  std::vector<std::uint8_t> own;
  if (pivots.size() != n) pivots = own = detail::pivotFlags(h.span(), l.span(), s);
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
