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
  auto zone = [m](double level) { return std::fabs(level) * m; };
  PaState st;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = close[i];
    // a. Pivot confirmation; a higher high after a lower low sets the QML level, a higher low
    //    after a lower high the iQML level.
    if (i >= 2 * s) {
      const std::size_t p = i - s;
      if (detail::isSwingHigh(h.span(), p, s)) {
        st.prevHigh = st.lastHigh;
        st.lastHigh = h[p];
        if (known(st.prevHigh) && known(st.lastLow) && known(st.prevLow) &&
            st.lastLow < st.prevLow && st.lastHigh > st.prevHigh)
          st.qml = st.lastHigh;
      }
      if (detail::isSwingLow(l.span(), p, s)) {
        st.prevLow = st.lastLow;
        st.lastLow = l[p];
        if (known(st.prevHigh) && known(st.lastHigh) && known(st.prevLow) &&
            st.lastHigh < st.prevHigh && st.lastLow > st.prevLow)
          st.iqml = st.lastLow;
      }
    }
    // b. Closes beyond the last swings mark them broken (the swings stay remembered).
    if (known(st.lastHigh) && c > st.lastHigh) st.brokenHigh = st.lastHigh;
    if (known(st.lastLow) && c < st.lastLow) st.brokenLow = st.lastLow;
    // c. Levels of the bar (d, compression, is precomputed).
    out.qml[i] = st.qml;
    out.iqml[i] = st.iqml;
    // e-j. Each matching rule writes its code; later rules overwrite earlier ones.
    auto signal = [&](std::vector<std::int8_t>& side, std::int8_t code) {
      side[i] = code;
      out.tag[i] = code;
    };
    const bool up = c > o[i], down = c < o[i];
    if (known(st.qml)) {
      const double q = st.qml, z = zone(q);
      if (h[i] >= q - z && l[i] <= q + z && down && c < q) signal(out.shortSig, kTagQuasimodo);
    }
    if (known(st.iqml)) {
      const double q = st.iqml, z = zone(q);
      if (l[i] <= q + z && h[i] >= q - z && up && c > q) signal(out.longSig, kTagQuasimodo);
    }
    if (known(st.brokenHigh) && i > 0) {
      const double b = st.brokenHigh;
      if (h[i - 1] > b && c < b && down) signal(out.shortSig, kTagFakeout);
    }
    if (known(st.brokenLow) && i > 0) {
      const double b = st.brokenLow;
      if (l[i - 1] < b && c > b && up) signal(out.longSig, kTagFakeout);
    }
    if (known(st.brokenHigh)) {
      const double b = st.brokenHigh;
      if (l[i] <= b + zone(b) && c > b && up) signal(out.longSig, kTagFlip);
    }
    if (known(st.brokenLow)) {
      const double b = st.brokenLow;
      if (h[i] >= b - zone(b) && c < b && down) signal(out.shortSig, kTagFlip);
    }
  }
  return out;
}

}  // namespace lodrin
