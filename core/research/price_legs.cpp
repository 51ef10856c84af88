/*
 * Finds clean directional price moves of a given size in the bars and derives a strategy
 * configuration from the conditions present where those moves started. findPriceLegs scans windows
 * of up to 13 bars for moves of 0.85 to 1.75 leg sizes that have little pullback and no CHOCH
 * inside. legConfig switches on the indicators that agree with most leg starts, and it sizes
 * take-profit and stop from the leg size. applyFixed overlays the user's fixed values.
 * priceLegSearch chains these steps, tries relaxing ADX and a timeframe refinement, builds a
 * German summary and publishes one full backtest.
 */
#include "core/research/price_legs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "core/catalog/strategy_library.h"
#include "core/engine/config.h"
#include "core/indicators/heikin_ashi.h"
#include "core/indicators/market_structure.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/oscillators.h"
#include "core/indicators/trend.h"
#include "core/indicators/volatility.h"
#include "core/indicators/volume.h"
#include "core/research/goal_searches.h"
#include "core/research/scores.h"
#include "core/text/exact_number.h"
#include "core/text/fixed_point.h"
#include "core/text/german_number.h"

namespace lodrin {
namespace {

using C = StrategyConfig;

// Column copies of the bars, in the form the indicator functions take.
struct Columns {
  std::vector<std::int64_t> t;
  std::vector<double> o, h, l, c, v;
  explicit Columns(std::span<const Bar> bars) {
    for (const Bar& b : bars) t.push_back(b.t), o.push_back(b.o), h.push_back(b.h), l.push_back(b.l), c.push_back(b.c), v.push_back(b.v);
  }
};

// Sizes below 20 are raised to 20, so applying this twice changes nothing.
double legSize(double amount) { return std::max(20.0, amount); }

std::string germanAmount(double x) { return formatGermanNumber(x, 0, 2); }

// What applyFixed really applies: the values that pass its tests.
struct FixedApplied {
  bool capital, leverage, tp, stop;
  // Mirrors the tests in applyFixed, so that the summary marks as fixed only what was actually
  // applied: capital above 0, leverage of at least 1, take-profit of at least 0 and stop above 0.
  explicit FixedApplied(const FixedValues& f)
      : capital(f.capital && *f.capital > 0), leverage(f.leverage && *f.leverage >= 1), tp(f.tpPct && *f.tpPct >= 0),
        stop(f.slPct && *f.slPct > 0) {}
};

double mean(const std::vector<double>& xs) {
  double sum = 0;
  for (double x : xs) sum += x;
  // Empty input gives NaN, which callers catch with isfinite or with an emptiness check
  // beforehand.
  return xs.empty() ? std::nan("") : sum / static_cast<double>(xs.size());
}

// Comparison of a refined result with the derived one: many wins, a good profit factor, few drawdowns.
double legValue(const BacktestResult& r) {
  // Fewer than 6 trades scores minus infinity, so such a refinement never wins; when both results
  // score that, the existing one is kept. Example: 10 trades, 6 wins, a profit factor of 1.5 and a
  // maxDd of 0.1 give 14.4 + 13.5 + 6.25 − 2.2 ≈ 31.9.
  if (r.nTrades < 6) return -std::numeric_limits<double>::infinity();
  return r.nWins * 2.4 + r.profitFactor * 9 + std::log10(1 + r.nTrades) * 6 - std::fabs(r.maxDd) * 22;
}

}  // namespace

std::vector<PriceLeg> findPriceLegs(std::span<const Bar> bars, double amount) {
  std::vector<PriceLeg> legs;
  const std::size_t n = bars.size();
  // Fewer than 30 bars yield no legs.
  if (n < 30) return legs;
  const double S = legSize(amount);
  const Columns col(bars);
  const auto choch = marketStructure(col.o, col.h, col.l, col.c, {}, {}, 5).choch;
  // Example with S = 100: a leg must move between 85 and 175 and may retrace at most 32.
  const double R = 0.32 * S, m = 0.85 * S, M = 1.75 * S;

  // Scanning begins at bar 8. Each start examines itself and up to 12 later bars.
  std::size_t t = 8;
  while (t < n) {
    const Bar& first = bars[t];
    // A long is measured from the lower of the first bar's open and low, and a short from the
    // higher of its open and high.
    const double longFrom = std::min(first.o, first.l), shortFrom = std::max(first.o, first.h);
    double high = first.h, low = first.l, longBack = 0, shortBack = 0;
    std::size_t next = t + 1;
    for (std::size_t k = 0; k <= 12 && t + k < n; ++k) {
      const std::size_t r = t + k;
      const Bar& b = bars[r];
      high = std::max(high, b.h);
      low = std::min(low, b.l);
      if (k == 0) {
        // On the first bar, the pullback is the wick against the move. On later bars it is the
        // largest drop from the running high to a bar's low (long) or the largest rise from the
        // running low to a bar's high (short).
        longBack = std::max(0.0, std::min(b.o, b.c) - b.l);
        shortBack = std::max(0.0, b.h - std::max(b.o, b.c));
      } else {
        longBack = std::max(longBack, high - b.l);
        shortBack = std::max(shortBack, b.h - low);
      }
      // The marker is read on the bar before r, so a CHOCH on the start bar or on the bar being
      // tested does not end the window.
      if (k >= 2 && choch[r - 1] != 0) break;  // a CHOCH strictly inside the run
      const double longMove = high - longFrom, shortMove = shortFrom - low;
      const auto record = [&](const char* side, double from, double to, double move, double back) {
        legs.push_back({side, t, r, from, to, move, static_cast<int>(k + 1), back, first.t, b.t});
        // After a leg, scanning resumes two bars past the leg's last bar; without a leg it moves
        // on by a single bar.
        next = r + 2;
      };
      // The close must sit in the upper 60 % of the move. For example, a move from 995 to a high
      // of 1090 (95, with S = 100) needs a close of at least 1052. Long is tested before short, so
      // a bar that meets both records a long.
      if (m <= longMove && longMove <= M && longBack <= R && b.c >= high - 0.4 * longMove) {
        record("long", longFrom, high, longMove, longBack);
        break;
      }
      if (m <= shortMove && shortMove <= M && shortBack <= R && b.c <= low + 0.4 * shortMove) {
        record("short", shortFrom, low, shortMove, shortBack);
        break;
      }
      // Once both directions overshoot the maximum, no later bar in this window can qualify,
      // because high and low only widen.
      if (longMove > M && shortMove > M) break;
    }
    t = next;
  }
  return legs;
}

StrategyConfig legConfig(const StrategyConfig& cfg, std::span<const Bar> bars, std::span<const PriceLeg> legs,
                         double amount, const FixedValues& fixed) {
  const double S = legSize(amount);
  const Columns col(bars);
  // Indicators are computed once over all bars and read only at leg start indices.
  const auto ema21 = ema(col.c, 21), ema50 = ema(col.c, 50), ema55 = ema(col.c, 55), ema200 = ema(col.c, 200);
  const auto rsi14 = rsi(col.c, 14);
  const auto hist = macd(col.c, 12, 26, 9).hist;
  const AdxDmi dmi = adxDmi(col.h, col.l, col.c, 14);
  const auto vw = vwap(col.t, col.h, col.l, col.c, col.v, 0);
  const auto delta = cvd(col.o, col.h, col.l, col.c, col.v).cvd;
  const auto deltaEma = ema(delta, 20);
  const auto stDir = supertrend(col.h, col.l, col.c, 10, 3).dir;
  const HeikinAshi ha = heikinAshi(col.o, col.h, col.l, col.c);
  const auto atr14 = atr(col.h, col.l, col.c, 14);
  const StructureSignals ms = marketStructure(col.o, col.h, col.l, col.c, rsi14, hist, 5);

  int nL = 0, nS = 0;
  for (const PriceLeg& leg : legs) (leg.side == "long" ? nL : nS) += 1;
  // Example: 5 long and 2 short legs enable longs only (5 ≥ 3, but 2 < 3). 4 and 4 enable both
  // sides. A single long leg with no shorts still enables longs through the fallback.
  const bool longFirst = nL >= std::max(2.0, 0.6 * nS);
  const bool shorts = nS >= std::max(2.0, 0.6 * nL) || (!longFirst && nS > 0);
  const bool longs = longFirst || (!shorts && nL >= 1);

  using Condition = std::function<bool(std::size_t)>;
  // Returns the fraction of that side's legs whose start bar meets the condition, or 0 when the
  // side has no legs.
  auto sideShare = [&](const char* side, const Condition& holds) {
    int count = 0, hits = 0;
    for (const PriceLeg& leg : legs)
      if (leg.side == side) ++count, hits += holds(leg.start) ? 1 : 0;
    return count == 0 ? 0.0 : static_cast<double>(hits) / count;
  };
  // Averages the long share (tested with the up condition) and the short share (tested with the
  // down condition) over the sides that are enabled.
  auto share = [&](const Condition& up, const Condition& down) {
    double sum = 0;
    int sides = 0;
    if (longs) sum += sideShare("long", up), ++sides;
    if (shorts) sum += sideShare("short", down), ++sides;
    return sides == 0 ? 0.0 : sum / sides;
  };
  // The conditions hold references to these indicator vectors, which outlive every call of share.
  // Comparisons with NaN, as during indicator warm-up, are false and count as misses.
  auto above = [](const std::vector<double>& a, const std::vector<double>& b) {
    return Condition([&a, &b](std::size_t i) { return a[i] > b[i]; });
  };
  auto marker = [](const std::vector<std::int8_t>& m, int sign) {
    return Condition([&m, sign](std::size_t i) { return m[i] == sign; });
  };
  const double e21 = share(above(col.c, ema21), above(ema21, col.c));
  const double e50 = share(above(col.c, ema50), above(ema50, col.c));
  const double e200 = share(above(col.c, ema200), above(ema200, col.c));
  const double e2155 = share(above(ema21, ema55), above(ema55, ema21));
  const double macdShare = share([&](std::size_t i) { return hist[i] > 0; }, [&](std::size_t i) { return hist[i] < 0; });
  const double stShare = share([&](std::size_t i) { return stDir[i] > 0; }, [&](std::size_t i) { return stDir[i] < 0; });
  const double vwapShare = share(above(col.c, vw), above(vw, col.c));
  const double cvdShare = share(above(delta, deltaEma), above(deltaEma, delta));
  const double haShare = share(above(ha.c, ha.o), above(ha.o, ha.c));
  const double diShare = share(above(dmi.plusDi, dmi.minusDi), above(dmi.minusDi, dmi.plusDi));
  const double bos = share(marker(ms.bos, 1), marker(ms.bos, -1));
  const double chochShare = share(marker(ms.choch, 1), marker(ms.choch, -1));
  const double fvg = share(marker(ms.fvgL, 1), marker(ms.fvgS, 1));
  const double breaker = share(marker(ms.brL, 1), marker(ms.brS, 1));
  const double div = share(marker(ms.divL, 1), marker(ms.divS, 1));
  // The ADX share counts legs of both sides, whether enabled or not. Only finite ADX and RSI
  // readings enter the means.
  double adxHits = 0;
  std::vector<double> adxStarts, rsiLong, rsiShort;
  for (const PriceLeg& leg : legs) {
    const double a = dmi.adx[leg.start];
    if (a >= 18) ++adxHits;
    if (std::isfinite(a)) adxStarts.push_back(a);
    const double r = rsi14[leg.start];
    if (std::isfinite(r)) (leg.side == "long" ? rsiLong : rsiShort).push_back(r);
  }
  const double adxShare = legs.empty() ? 0 : adxHits / static_cast<double>(legs.size());
  const double rsiLongShare = sideShare("long", [&](std::size_t i) { return rsi14[i] < 48; });
  const double rsiShortShare = sideShare("short", [&](std::size_t i) { return rsi14[i] > 52; });

  C c = allSwitchesOff(cfg);
  c.name = "Preissprung " + shortestDecimal(roundHalfUp(S));
  c.kind = "ema_cross";
  c.allowLong = longs, c.allowShort = shorts;
  c.oppositeExit = true;
  c.cooldownBars = 1;
  // The trend EMA is 200 when its share is at least that of the 50, otherwise 50.
  if (e200 >= 0.58 || e50 >= 0.62) c.useTrend = true, c.emaTrend = e200 >= e50 ? 200 : 50;
  auto emaCross = [&] {
    c.useEma = true, c.emaFast = 21, c.emaSlow = 55, c.emaCrossUp = longs, c.emaCrossDown = shorts;
  };
  if (e2155 >= 0.55 || e21 >= 0.62) emaCross();
  if (macdShare >= 0.58) c.useMacd = true, c.macdFast = 12, c.macdSlow = 26, c.macdSignal = 9;
  if (stShare >= 0.6) c.useSt = true, c.stPeriod = 10, c.stMult = 3;
  if (vwapShare >= 0.58) c.useVwap = true, c.vwapLen = 0;
  if (cvdShare >= 0.55) c.useCvd = true, c.cvdEma = 20;
  if (haShare >= 0.6 && legs.size() >= 5) {
    c.useHa = true, c.haPreset = "maru_touch", c.haNoWickOpen = c.haFullBody = c.haCloseBeyond = true;
    c.haEntryMode = "ema_touch", c.haEmaSignal = 21, c.haEmaEntry = 8, c.haWaitBars = 8;
  }
  if (adxShare >= 0.5 || diShare >= 0.6) {
    const double meanAdx = mean(adxStarts);
    // Example: a mean start ADX of 30 gives round(21.6) = 22. If there are no finite readings, or
    // the result is 0, the value falls back to 18. It is then held within 12 to 32.
    double adxMin = std::isfinite(meanAdx) ? roundHalfUp(meanAdx * 0.72) : 0;
    if (!(adxMin != 0)) adxMin = 18;
    c.useAdx = true, c.adxLen = 14, c.adxMin = std::clamp(adxMin, 12.0, 32.0);
  }
  if ((longs && rsiLongShare >= 0.55) || (shorts && rsiShortShare >= 0.55)) {
    const double lowMean = rsiLong.empty() ? 40 : mean(rsiLong), highMean = rsiShort.empty() ? 60 : mean(rsiShort);
    c.useRsi = true, c.rsiLen = 14;
    // A side without finite RSI readings uses 40 or 60, which gives 37 or 63 before clamping.
    c.rsiOversold = std::clamp(roundHalfUp(lowMean - 3), 18.0, 45.0);
    c.rsiOverbought = std::clamp(roundHalfUp(highMean + 3), 55.0, 82.0);
  }
  if (bos >= 0.5) c.useBos = true;
  if (chochShare >= 0.5) c.useChoch = true;
  if (fvg >= 0.48) c.useFvg = true;
  if (breaker >= 0.48) c.useBreaker = true;
  if (div >= 0.45) c.useDiv = true;
  // Guarantees an entry signal: when EMA, MACD, Supertrend, HA and VWAP are all off, the EMA 21/55
  // cross with a trend EMA of 50 is switched on.
  if (!c.useEma && !c.useMacd && !c.useSt && !c.useHa && !c.useVwap) {
    emaCross();
    c.useTrend = true, c.emaTrend = 50;
  }

  // The reference price is the middle bar's close, else the first leg's start close, else 80000,
  // so a zero close is never the divisor below.
  double ref = bars.empty() ? 0 : bars[bars.size() / 2].c;
  if (!(ref != 0) && !legs.empty()) ref = bars[legs.front().start].c;
  if (!(ref != 0)) ref = 80000;
  // P is the leg size as a percent of price. For example, S = 100 at 20000 gives 0.5 %, while at
  // 50000 it gives 0.2 %, which the clamp raises to 0.25.
  const double P = S / ref * 100;
  if (!fixed.tpPct) c.tpPct = std::clamp(roundTo(P, 2), 0.25, 3.5), c.tpAtr = 0;
  std::vector<double> vols;
  for (const PriceLeg& leg : legs) {
    const double close = col.c[leg.start], a = atr14[leg.start];
    // Legs whose ATR or close is unusable count as 0.8 % volatility.
    vols.push_back(close > 0 && std::isfinite(a) ? a / close * 100 : 0.8);
  }
  const double V = legs.empty() ? 0 : mean(vols);
  if (!fixed.slPct) {
    // With a fixed take-profit, the stop is still sized from the raw leg percent P rather than
    // from the fixed value.
    const double t = fixed.tpPct ? P : c.tpPct;
    if (V >= 0.25) {
      c.useAtr = true;
      const double ratio = t / std::max(V, 0.2);
      // stopAtr is in ATR multiples here. ratio is how many ATRs the take-profit spans, and the
      // min keeps the stop no wider than that. Example: t = 0.5 and V = 0.5 give a ratio of 1 and
      // a stop of 0.5 ATR.
      c.stopAtr = std::min(std::clamp(roundTo(0.45 * ratio, 1), 0.4, 2.8), t != 0 ? ratio : 2.8);
    } else {
      c.useAtr = false;
      // Without an ATR stop, stopAtr holds a percentage: 45 % of the take-profit, held within 0.25
      // to 1.2, passed through clampStopPct for the leverage and capped at the take-profit.
      const double stop = clampStopPct(std::clamp(roundTo(0.45 * t, 2), 0.25, 1.2), cfg.leverage);
      c.stopAtr = t > 0 ? std::min(stop, t) : stop;
    }
    c.trailAtr = 0;
  }
  return c;
}

StrategyConfig applyFixed(const StrategyConfig& cfg, const FixedValues& fixed) {
  const FixedApplied applied(fixed);
  // Returns cfg unchanged when no fixed value passes its test.
  if (!applied.capital && !applied.leverage && !applied.tp && !applied.stop) return cfg;
  C c = cfg;
  if (applied.capital) {
    c.capital = *fixed.capital;
    // Example: a fixed capital of 50 also turns on sizing by leverage.
    if (c.capital <= 100) c.sizeByLeverage = true;
  }
  if (applied.leverage) c.leverage = *fixed.leverage;
  if (applied.tp) c.tpPct = *fixed.tpPct, c.tpAtr = 0;
  if (applied.stop) {
    c.useAtr = false;
    // A fixed stop is a percentage, so the ATR stop and both trail settings are switched off.
    c.stopAtr = clampStopPct(*fixed.slPct, c.leverage);
    c.trailAtr = c.trailArmAtr = 0;
  }
  // Only stopAtr and useAtr are taken from clampStop's result; every other field stays as set
  // above.
  const C clamped = clampStop(c);
  c.stopAtr = clamped.stopAtr;
  c.useAtr = clamped.useAtr;
  return c;
}

SearchOutcome priceLegSearch(const StrategyConfig& cfg, std::span<const Bar> allBars, double amount,
                             const FixedValues& fixed, Evaluator& ev) {
  // Example: 50000 bars are cut to the last 40000, while 45000 bars are kept whole.
  const std::span<const Bar> bars = allBars.size() > 48000 ? allBars.last(40000) : allBars;
  const double S = legSize(amount);
  const FixedApplied applied(fixed);
  const std::vector<PriceLeg> legs = findPriceLegs(bars, S);
  SearchOutcome out;
  // Without legs, the caller's configuration is returned with only the fixed values applied, after
  // a single backtest.
  if (legs.empty()) {
    out.cfg = applyFixed(cfg, fixed);
    out.result = ev.backtest(bars, out.cfg);
    out.tested = 1;
    out.summary = "Keine sauberen Sprünge von " + germanAmount(S) + " USDC ohne Rücksetzer/CHOCH auf " + cfg.timeframe +
                  " in diesem Fenster. Timeframe oder Sprung anpassen.";
    return out;
  }

  C c = legConfig(cfg, bars, legs, S, fixed);
  // Account, cost, timeframe and sample settings are taken from the caller's configuration, so
  // legConfig's choices are tested under the same conditions.
  c.capital = cfg.capital, c.leverage = cfg.leverage, c.feePct = cfg.feePct, c.slipBps = cfg.slipBps;
  c.sizeByLeverage = cfg.sizeByLeverage, c.timeframe = cfg.timeframe;
  c.sampleWindow = cfg.sampleWindow, c.sampleFrom = cfg.sampleFrom, c.sampleTo = cfg.sampleTo;
  c = applyFixed(c, fixed);
  // The comparisons read figures only; what is published runs in full at the end.
  BacktestResult result = ev.backtest(bars, c, kFiguresOnly);
  int tested = 1;

  // With fewer than 4 trades, the ADX filter is tried switched off. The relaxed configuration is
  // kept only if it trades more.
  if (result.nTrades < 4 && c.useAdx) {
    C relieved = c;
    relieved.useAdx = false, relieved.adxMin = 0;
    BacktestResult r = ev.backtest(bars, relieved, kFiguresOnly);
    ++tested;
    if (r.nTrades > result.nTrades) c = std::move(relieved), result = std::move(r);
  }

  SearchOutcome refined = bestTimeframeSearch(c, bars, ev, kFiguresOnly);
  tested += refined.tested;
  // The refined configuration is adopted only when legValue improves. Account settings, timeframe
  // and name are restored, and the take-profit or stop is kept when locked or fixed. The adopted
  // configuration is backtested again so that result matches c.
  if (legValue(refined.result) > legValue(result)) {
    C next = refined.cfg;
    next.capital = c.capital, next.leverage = c.leverage, next.feePct = c.feePct, next.timeframe = c.timeframe;
    next.name = c.name;
    if (c.lockTp || applied.tp) next.tpPct = c.tpPct;
    if (c.lockStop || applied.stop) next.stopAtr = c.stopAtr;
    if (c.lockStop) next.useAtr = c.useAtr;
    c = std::move(next);
    result = ev.backtest(bars, c, kFiguresOnly);
    ++tested;
  }

  int longs = 0;
  double moves = 0, legBars = 0;
  for (const PriceLeg& leg : legs) longs += leg.side == "long", moves += leg.move, legBars += leg.bars;
  // count is non-zero, because legs is non-empty at this point.
  const double count = static_cast<double>(legs.size());
  std::vector<std::string> parts;
  parts.push_back(std::to_string(legs.size()) + " saubere Sprünge (" + std::to_string(longs) + " Long / " +
                  std::to_string(legs.size() - longs) + " Short) · " + c.timeframe);
  parts.push_back("Ø " + formatFixed(moves / count, 0) + " USDC in " + formatFixed(legBars / count, 1) + " Kerzen");
  parts.push_back("ohne Rücksetzer > " + formatFixed(0.32 * S, 0) + " USDC, ohne CHOCH im Lauf");
  std::vector<std::string> set;
  auto add = [&](bool on, std::string text) {
    if (on) set.push_back(std::move(text));
  };
  add(c.useTrend, "Trend-EMA " + shortestDecimal(c.emaTrend));
  add(c.useEma, "EMA " + shortestDecimal(c.emaFast) + "/" + shortestDecimal(c.emaSlow));
  add(c.useMacd, "MACD");
  add(c.useSt, "Supertrend");
  add(c.useVwap, "VWAP");
  add(c.useCvd, "CVD");
  add(c.useHa, "HA");
  add(c.useAdx, "ADX ≥ " + shortestDecimal(c.adxMin));
  add(c.useRsi, "RSI " + shortestDecimal(c.rsiOversold) + "/" + shortestDecimal(c.rsiOverbought));
  add(c.useBos, "BOS");
  add(c.useChoch, "CHOCH");
  add(c.useFvg, "FVG");
  add(c.useBreaker, "Breaker");
  add(c.useDiv, "Divergenz");
  add(c.useFib, "Fib");
  add(c.usePa, "PA");
  add(c.useBb, "BB");
  add(c.useObv, "OBV");
  if (!set.empty()) {
    std::string joined;
    for (const auto& s : set) joined += (joined.empty() ? "" : " · ") + s;
    parts.push_back("gesetzt: " + joined);
  }
  parts.push_back("TP " + shortestDecimal(c.tpPct) + " %" + (applied.tp ? " (fix)" : " ≈ " + germanAmount(S) + " USDC"));
  if (applied.stop) parts.push_back("SL " + shortestDecimal(c.stopAtr) + " % (fix)");
  if (applied.capital) parts.push_back("Kapital " + shortestDecimal(c.capital) + " USDC (fix)");
  if (applied.leverage) parts.push_back(shortestDecimal(c.leverage) + "x (fix)");
  parts.push_back(std::to_string(result.nTrades) + " Trades · WR " + formatFixed(result.winRate * 100, 1) + " %");
  // Parts are joined with ". " and closed with a final period.
  for (const auto& part : parts) out.summary += (out.summary.empty() ? "" : ". ") + part;
  out.summary += ".";

  C final = applyLocked(cfg, c);
  // The published run; a test only where the locks changed the configuration (else c's again).
  if (final.tpPct != c.tpPct || final.stopAtr != c.stopAtr || final.capital != c.capital ||
      final.leverage != c.leverage || final.useAtr != c.useAtr)
    ++tested;
  result = ev.backtest(bars, final);
  out.cfg = std::move(final);
  out.result = std::move(result);
  out.tested = tested;
  return out;
}

}  // namespace lodrin
