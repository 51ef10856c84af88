/*
 * Snapshots the indicator context at each marked trade's entry bar and condenses those snapshots
 * into means and shares. barIndexAt maps an entry time to a bar index by binary search, so bars
 * must be sorted by open time. tradeFeatures computes every indicator series once over the trimmed
 * bars and reads all of them at each trade's entry index. featureAverages then averages numeric
 * fields or counts how often a condition holds.
 */
#include "core/research/trade_features.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/fibonacci.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/oscillators.h"
#include "core/indicators/price_action.h"
#include "core/indicators/swings.h"
#include "core/indicators/trend.h"
#include "core/indicators/volatility.h"
#include "core/indicators/volume.h"
#include "core/indicators/volume_profile.h"

namespace lodrin {
namespace {

// Parallel per-field vectors, the form the indicator functions take; index i in each vector is bar
// i.
struct Columns {
  std::vector<std::int64_t> t;
  std::vector<double> o, h, l, c, v;
  explicit Columns(std::span<const Bar> bars) {
    const std::size_t n = bars.size();
    t.resize(n), o.resize(n), h.resize(n), l.resize(n), c.resize(n), v.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      t[i] = bars[i].t, o[i] = bars[i].o, h[i] = bars[i].h, l[i] = bars[i].l, c[i] = bars[i].c, v[i] = bars[i].v;
    }
  }
};

// (value − base) / base × 100, 0 unless the base is positive.
double distPct(double value, double base) { return base > 0 ? (value - base) / base * 100 : 0.0; }

// Percent move from entry to exit, with the sign flipped for "short" so a favourable move is
// positive; any other side counts as long. Entry 100 and exit 103 give +3 long and −3 short.
double favourPct(const Trade& t) {
  if (!(t.entry > 0)) return 0;
  const double move = (t.exit - t.entry) / t.entry * 100;
  return t.side == "short" ? -move : move;
}

}  // namespace

std::int64_t barIndexAt(std::span<const Bar> bars, std::int64_t time) {
  if (bars.empty()) return -1;
  // upper_bound finds the first bar opening strictly after time, and the bar before it is the last
  // one at or before. Opens 0, 60, 120 and time 90 give index 2, so 1 is returned; a time before
  // the first bar yields begin and is clamped to 0.
  const auto after = std::upper_bound(bars.begin(), bars.end(), time,
                                      [](std::int64_t x, const Bar& b) { return x < b.t; });
  return after == bars.begin() ? 0 : static_cast<std::int64_t>(after - bars.begin()) - 1;
}

std::vector<TradeFeatures> tradeFeatures(std::span<const Bar> allBars, std::span<const Trade> trades) {
  std::vector<TradeFeatures> out;
  if (allBars.empty() || trades.empty()) return out;

  // Every series here is causal, so the bars after the latest entry change nothing: leave them out.
  std::int64_t last = 0;
  for (const Trade& t : trades) last = std::max(last, barIndexAt(allBars, t.entryTime));
  // allBars is non-empty, so barIndexAt never returns −1 here. With the latest entry at index 41,
  // the first 42 bars are kept.
  const std::span<const Bar> bars = allBars.first(static_cast<std::size_t>(last) + 1);
  const Columns col(bars);

  const Macd macdS = macd(col.c, 12, 26, 9);
  const std::vector<double> rsiS = rsi(col.c, 14);
  const std::vector<double> atrS = atr(col.h, col.l, col.c, 14);
  const AdxDmi dmi = adxDmi(col.h, col.l, col.c, 14);
  const std::vector<double> vwapS = vwap(col.t, col.h, col.l, col.c, col.v, 0);
  const CvdSeries cvdS = cvd(col.o, col.h, col.l, col.c, col.v);
  const std::vector<double> cvdEmaS = ema(cvdS.cvd, 20);
  const SwingSeries sw = swings(col.h, col.l, 5);
  const std::vector<double> ema9 = ema(col.c, 9);
  const PriceActionSignals pas = priceAction(col.o, col.h, col.l, col.c, 5, 0.4);

  out.reserve(trades.size());
  for (const Trade& t : trades) {
    // No entry index in the trimmed bars exceeds last, so n always lies inside every series below.
    const auto n = static_cast<std::size_t>(barIndexAt(bars, t.entryTime));
    TradeFeatures f;
    f.id = t.id;
    f.side = t.side;
    f.entryTime = t.entryTime;
    f.entry = t.entry;
    f.pnl = t.pnl;
    f.pnlPct = favourPct(t);
    // This is the reference price for the distances below. It is the entry price when that is
    // non-zero and not NaN, otherwise the entry bar's close under the same test, otherwise 0,
    // which makes atrPct 0.
    const double p = (t.entry != 0 && !std::isnan(t.entry))   ? t.entry
                     : (col.c[n] != 0 && !std::isnan(col.c[n])) ? col.c[n]
                                                                : 0.0;

    f.atr = atrS[n];
    f.macd = macdS.line[n];
    f.macdSignal = macdS.signal[n];
    f.macdHist = macdS.line[n] - macdS.signal[n];
    f.vwap = vwapS[n];
    f.rsi = rsiS[n];
    f.adx = dmi.adx[n];
    f.plusDi = dmi.plusDi[n];
    f.minusDi = dmi.minusDi[n];
    f.cvd = cvdS.cvd[n];
    f.cvdEma = cvdEmaS[n];
    f.volume = col.v[n];
    const double ema9n = ema9[n];

    const ProfileLevels vp = volumeProfileAt(col.t, col.h, col.l, col.c, col.v, static_cast<std::int64_t>(n), 0, 0.7);
    f.poc = vp.poc, f.vah = vp.vah, f.val = vp.val;
    // The zone is set only for a proper value area with vah above val; otherwise it keeps "—". A
    // price exactly on vah counts as "vah", and one exactly on val counts as "val".
    if (std::isfinite(vp.vah) && std::isfinite(vp.val) && vp.vah > vp.val)
      f.zone = p >= vp.vah ? "vah" : p <= vp.val ? "val" : "va";

    // A non-finite position leaves fib, fibMark and pullback at their defaults of 0, 50 and "—".
    const double d = fibPosition(p, sw.swingLow[n], sw.swingHigh[n]);
    if (std::isfinite(d)) {
      f.fib = d * 100;
      f.fibMark = nearestFibLevel(d * 100);
      f.pullback = std::string(fibStrength(d, t.side));
    }

    f.pa = std::string(paTagLabel(pas.tag[n]));
    double level = NAN;
    // Shorts measure against qml when it is finite. Longs, and shorts without a finite qml, fall
    // back to iqml. Without a finite positive level, paDist is 0.
    if (t.side == "short" && std::isfinite(pas.qml[n])) level = pas.qml[n];
    else if (std::isfinite(pas.iqml[n])) level = pas.iqml[n];
    f.paDist = std::isfinite(level) && level > 0 ? (p - level) / level * 100 : 0.0;
    f.compress = pas.compress[n] * 100;

    f.atrPct = p > 0 ? f.atr / p * 100 : 0.0;
    f.vwapDist = distPct(p, f.vwap);
    f.ema9Dist = distPct(p, ema9n);
    out.push_back(std::move(f));
  }
  return out;
}

FeatureAverages featureAverages(std::span<const TradeFeatures> fs) {
  FeatureAverages a;
  a.n = static_cast<int>(fs.size());
  if (fs.empty()) return a;
  const double n = static_cast<double>(fs.size());
  // Mean of one double field over all records, reached through a pointer to member; a single NaN
  // in that field makes the mean NaN.
  const auto mean = [&](double TradeFeatures::*m) {
    double s = 0;
    for (const TradeFeatures& f : fs) s += f.*m;
    return s / n;
  };
  const auto share = [&](auto pred) {
    double k = 0;
    for (const TradeFeatures& f : fs)
      if (pred(f)) ++k;
    return k / n;
  };
  a.macd = mean(&TradeFeatures::macd);
  a.macdSignal = mean(&TradeFeatures::macdSignal);
  a.macdHist = mean(&TradeFeatures::macdHist);
  a.rsi = mean(&TradeFeatures::rsi);
  a.volume = mean(&TradeFeatures::volume);
  a.atr = mean(&TradeFeatures::atr);
  a.atrPct = mean(&TradeFeatures::atrPct);
  a.adx = mean(&TradeFeatures::adx);
  a.plusDi = mean(&TradeFeatures::plusDi);
  a.minusDi = mean(&TradeFeatures::minusDi);
  a.vwapDist = mean(&TradeFeatures::vwapDist);
  a.cvd = mean(&TradeFeatures::cvd);
  a.compress = mean(&TradeFeatures::compress);
  // fib is averaged only over records above 0, since 0 marks an unknown position.
  double fibSum = 0, fibN = 0;
  for (const TradeFeatures& f : fs)
    if (f.fib > 0) fibSum += f.fib, ++fibN;
  a.fib = fibN > 0 ? fibSum / fibN : 0.0;
  const auto isLong = [](const TradeFeatures& f) { return f.side == "long"; };
  const auto isShort = [](const TradeFeatures& f) { return f.side == "short"; };
  a.aboveVwap = share([](const TradeFeatures& f) { return f.vwapDist > 0; });
  a.inVa = share([](const TradeFeatures& f) { return f.zone == "va"; });
  a.brokeVa = share([&](const TradeFeatures& f) {
    return (isLong(f) && f.zone == "vah") || (isShort(f) && f.zone == "val");
  });
  // Long records with fib from 48 to 82 count, and short records from 18 to 52, bounds included; a
  // fib of 0 never qualifies.
  a.golden = share([&](const TradeFeatures& f) {
    return (isLong(f) && f.fib >= 48 && f.fib <= 82) || (isShort(f) && f.fib >= 18 && f.fib <= 52);
  });
  // Counts price on the trade's side of the EMA, with longs above it and shorts below it; a price
  // exactly on it counts for neither.
  a.aboveEma9 = share([&](const TradeFeatures& f) {
    return (isLong(f) && f.ema9Dist > 0) || (isShort(f) && f.ema9Dist < 0);
  });
  a.qmShare = share([](const TradeFeatures& f) { return f.pa == "qm"; });
  a.fakeShare = share([](const TradeFeatures& f) { return f.pa == "fake"; });
  a.flipShare = share([](const TradeFeatures& f) { return f.pa == "flip"; });
  return a;
}

}  // namespace lodrin
