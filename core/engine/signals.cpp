#include "core/engine/signals.h"

#include <algorithm>
#include <cmath>

#include "core/engine/signal_families.h"
#include "core/indicators/percent.h"

namespace lodrin {
namespace {

bool finite(double x) { return std::isfinite(x); }

// Crossings of a over b between bar i − 1 and bar i (both comparisons always made: no branch).
template <class A, class B>
bool crossUp(const A& a, const B& b, std::size_t i) {
  return (a[i - 1] <= b[i - 1]) & (a[i] > b[i]);
}
template <class A, class B>
bool crossDown(const A& a, const B& b, std::size_t i) {
  return (a[i - 1] >= b[i - 1]) & (a[i] < b[i]);
}

// Whether every value is finite: x − x is 0 for a finite x and NaN for an infinite or NaN one.
template <class... X>
bool allFinite(X... x) {
  return ((x - x) + ...) == 0;
}

// The close column read as an array, so price and indicator crossings share one helper.
struct Closes {
  std::span<const Bar> bars;
  double operator[](std::size_t i) const { return bars[i].c; }
};

using namespace setup_bits;

SetupBits when(bool condition, SetupBits bits) { return condition ? bits : 0; }

// Trigger bits of a family that fired long and/or short.
SetupBits fired(RegimeGroup group, bool longSide, bool shortSide) {
  const SetupBits longGroup =
      group == RegimeGroup::Trend ? kTrendLong : group == RegimeGroup::Reversion ? kReversionLong : 0;
  const SetupBits shortGroup =
      group == RegimeGroup::Trend ? kTrendShort : group == RegimeGroup::Reversion ? kReversionShort : 0;
  return when(longSide, kLongTrigger | longGroup) | when(shortSide, kShortTrigger | shortGroup);
}

// One rule over the bars [from, to): `rule(i)` returns bits to add to a bar that may still give a
// setup. Bars a gate or an earlier family already ruled out are skipped (they come in long runs, so
// the test is well predicted); the rules themselves are branch-free where they can be.
template <class Rule>
void addBits(std::size_t from, std::size_t to, SetupBits* out, Rule rule) {
  for (std::size_t i = from; i < to; ++i) {
    SetupBits& b = out[i - from];
    if (!(b & kNoSetup)) b |= rule(i);
  }
}

// One gate over the same bars: `admits(i)` returns which of kLongOk / kShortOk stay.
template <class Gate>
void keepBits(std::size_t from, std::size_t to, SetupBits* out, Gate admits) {
  for (std::size_t i = from; i < to; ++i) {
    SetupBits& b = out[i - from];
    if (!(b & kNoSetup)) b &= static_cast<SetupBits>(~(kLongOk | kShortOk) | admits(i));
  }
}

// A Fibonacci retracement touch on bar i for the levels of one side.
bool fibTouch(const Bar& b, double low, double range, double tolerance, std::span<const double> levels,
              bool longSide) {
  for (double level : levels) {
    const double price = low + level * range;
    if (longSide) {
      if (b.l <= price + tolerance && b.h >= price - tolerance && b.c >= price - tolerance && b.c > b.o)
        return true;
    } else {
      if (b.h >= price - tolerance && b.l <= price + tolerance && b.c <= price + tolerance && b.c < b.o)
        return true;
    }
  }
  return false;
}

bool paCodeCounts(const StrategyConfig& c, int code) {
  return (code == 1 && c.paQm) || (code == 2 && c.paFake) || (code == 3 && c.paFlip);
}

}  // namespace

EntryMode entryModeOf(const std::string& id) {
  if (id == "next_open") return EntryMode::NextOpen;
  if (id == "ema_touch") return EntryMode::EmaTouch;
  if (id == "ema_close") return EntryMode::EmaClose;
  return EntryMode::Unknown;
}

void setupBits(const SignalInputs& in, std::size_t from, std::size_t to, SetupBits* out) {
  const StrategyConfig& c = in.cfg;
  const PreparedSeries& s = in.series;
  const std::span<const Bar> bars = in.bars;
  const Closes close{bars};
  const SetupBits start = in.families == 0 ? kNoSetup : when(c.allowLong, kLongOk) | when(c.allowShort, kShortOk);
  std::fill(out, out + (to - from), start);
  if (from == 0 && to > 0) out[0] = kNoSetup;  // bar 0 has no previous bar and never gives a setup
  from = std::max<std::size_t>(from, 1);
  if (from >= to) return;

  // Gates: ADX, trend side and slope, VWAP side, funding, higher-timeframe bias.
  if (c.useAdx && c.adxMin > 0)
    addBits(from, to, out, [&](std::size_t i) { return when(!(finite(s.adx[i]) && s.adx[i] >= c.adxMin), kNoSetup); });
  if (c.useTrend)
    keepBits(from, to, out, [&](std::size_t i) {
      return when(bars[i].c > s.emaTrend[i], kLongOk) | when(bars[i].c < s.emaTrend[i], kShortOk);
    });
  if (c.shortNeedsDownSlope) {
    const double lb = c.slopeLookback;
    // A lookback that is no whole number of bars reads no earlier value: the slope is unknown.
    const bool wholeBars = lb >= 0 && lb == std::floor(lb);
    keepBits(from, to, out, [&](std::size_t i) {
      double slope = 0;
      if (c.useTrend && static_cast<double>(i) >= lb)
        slope = wholeBars ? s.emaTrend[i] - s.emaTrend[i - static_cast<std::size_t>(lb)] : std::nan("");
      return kLongOk | when(slope < 0, kShortOk);
    });
  }
  if (c.useVwap)
    keepBits(from, to, out, [&](std::size_t i) -> SetupBits {
      if (!finite(s.vwap[i])) return kLongOk | kShortOk;
      return when(bars[i].c > s.vwap[i], kLongOk) | when(bars[i].c < s.vwap[i], kShortOk);
    });
  if (c.useFundingFilter)
    keepBits(from, to, out, [&](std::size_t i) {
      return when(!(std::abs(bars[i].f) * 100 > c.fundingMax), kLongOk) | kShortOk;
    });
  if (c.useHtfBias)
    keepBits(from, to, out, [&](std::size_t i) { return when(s.htf[i] > 0, kLongOk) | when(s.htf[i] < 0, kShortOk); });
  for (std::size_t i = from; i < to; ++i) {
    SetupBits& b = out[i - from];
    b = (b & (kLongOk | kShortOk)) ? b : kNoSetup;
  }

  // Triggers, family by family. EMA cross and MACD without finite values suppress the bar's setup.
  if (c.useEma)
    addBits(from, to, out, [&](std::size_t i) {
      if (!allFinite(s.emaFast[i - 1], s.emaFast[i], s.emaSlow[i - 1], s.emaSlow[i])) return kNoSetup;
      return fired(RegimeGroup::Trend, c.emaCrossUp && crossUp(s.emaFast, s.emaSlow, i),
                   c.emaCrossDown && crossDown(s.emaFast, s.emaSlow, i));
    });
  if (c.useRsi)
    addBits(from, to, out, [&](std::size_t i) {
      return fired(RegimeGroup::Reversion, s.rsi[i] <= c.rsiOversold && s.rsi[i - 1] > c.rsiOversold,
                   s.rsi[i] >= c.rsiOverbought && s.rsi[i - 1] < c.rsiOverbought);
    });
  if (c.useDonchian)
    addBits(from, to, out, [&](std::size_t i) {
      const double up = s.donchianUpper[i - 1], lo = s.donchianLower[i - 1];
      return fired(RegimeGroup::Trend, finite(up) && bars[i].c > up, finite(lo) && bars[i].c < lo);
    });
  if (c.useMacd)
    addBits(from, to, out, [&](std::size_t i) {
      if (!allFinite(s.macdLine[i - 1], s.macdLine[i], s.macdSignal[i - 1], s.macdSignal[i])) return kNoSetup;
      return fired(RegimeGroup::Trend, crossUp(s.macdLine, s.macdSignal, i), crossDown(s.macdLine, s.macdSignal, i));
    });
  if (c.useHa)
    addBits(from, to, out, [&](std::size_t i) -> SetupBits {
      if (!finite(s.haSignalEma[i])) return 0;
      const double o = s.haO[i], h = s.haH[i], l = s.haL[i], hc = s.haC[i], e = s.haSignalEma[i];
      const double size = std::max(h - l, std::abs(hc) * 0.00000001);
      const bool anyBeyondRule = c.haCloseBeyond || c.haFullBody;
      const bool longValid = hc > o && (!c.haNoWickOpen || (o - l) / size <= 0.02) && anyBeyondRule &&
                             (!c.haCloseBeyond || hc > e) && (!c.haFullBody || l >= e);
      const bool shortValid = hc < o && (!c.haNoWickOpen || (h - o) / size <= 0.02) && anyBeyondRule &&
                              (!c.haCloseBeyond || hc < e) && (!c.haFullBody || h <= e);
      return when(longValid, kHaLong) | when(shortValid, kHaShort);
    });
  if (c.useVwap)
    addBits(from, to, out, [&](std::size_t i) {
      SetupBits b = 0;
      if (allFinite(s.vwap[i - 1], s.vwap[i], bars[i - 1].c, bars[i].c))
        b |= fired(RegimeGroup::None, crossUp(close, s.vwap, i), crossDown(close, s.vwap, i));
      // An ADX that just reached the gate opens the side the close holds against the VWAP.
      if (c.useAdx && c.adxMin > 0 && allFinite(s.adx[i - 1], s.adx[i], s.vwap[i]) && s.adx[i - 1] < c.adxMin &&
          s.adx[i] >= c.adxMin)
        b |= fired(RegimeGroup::None, bars[i].c > s.vwap[i], bars[i].c < s.vwap[i]);
      return b;
    });
  if (c.useCvd)
    addBits(from, to, out, [&](std::size_t i) {
      return when(allFinite(s.cvd[i - 1], s.cvd[i], s.cvdEma[i - 1], s.cvdEma[i]),
                  fired(RegimeGroup::None, crossUp(s.cvd, s.cvdEma, i), crossDown(s.cvd, s.cvdEma, i)));
    });
  if (c.useVp)
    addBits(from, to, out, [&](std::size_t i) -> SetupBits {
      const double vah = s.vpVah[i - 1], val = s.vpVal[i - 1];
      if (!finite(vah) || !finite(val)) return 0;
      const double now = bars[i].c, before = bars[i - 1].c;
      return fired(RegimeGroup::None, now > vah && before <= vah, now < val && before >= val);
    });
  if (c.useFib) {
    const double buy = pctOrFraction(c.fibBuy, 0.618);
    const double sell = pctOrFraction(c.fibSell, 0.382);
    const double wideLong[] = {0.786, buy, 0.5};
    const double wideShort[] = {0.5, sell, 0.236};
    const std::span<const double> longLevels = c.fibWide ? std::span<const double>(wideLong)
                                                         : std::span<const double>(&buy, 1);
    const std::span<const double> shortLevels = c.fibWide ? std::span<const double>(wideShort)
                                                          : std::span<const double>(&sell, 1);
    const double tolShare = pctOrFraction(c.fibTol, 0.04);
    addBits(from, to, out, [&](std::size_t i) -> SetupBits {
      const double lo = s.swingLow[i], hi = s.swingHigh[i], e = s.fibEma[i];
      if (!allFinite(lo, hi, e) || !(hi > lo)) return 0;
      const double range = hi - lo;
      const double tolerance = std::max(range * tolShare, range * 0.01);
      const Bar& b = bars[i];
      return fired(RegimeGroup::None, b.c > e && fibTouch(b, lo, range, tolerance, longLevels, true),
                   b.c < e && fibTouch(b, lo, range, tolerance, shortLevels, false));
    });
  }
  if (c.usePa)
    addBits(from, to, out, [&](std::size_t i) {
      return fired(RegimeGroup::None, paCodeCounts(c, s.paLong[i]), paCodeCounts(c, s.paShort[i]));
    });
  if (c.useBb)
    addBits(from, to, out, [&](std::size_t i) {
      const Bar& b = bars[i];
      const double before = bars[i - 1].c;
      return fired(RegimeGroup::Reversion,
                   finite(s.bbLower[i - 1]) && before <= s.bbLower[i - 1] && b.c > b.o && b.c > s.bbLower[i],
                   before >= s.bbUpper[i - 1] && b.c < b.o && b.c < s.bbUpper[i]);
    });
  if (c.useSt)
    addBits(from, to, out, [&](std::size_t i) {
      return fired(RegimeGroup::Trend, s.stDir[i - 1] <= 0 && s.stDir[i] > 0, s.stDir[i - 1] >= 0 && s.stDir[i] < 0);
    });
  if (c.useCci)
    addBits(from, to, out, [&](std::size_t i) {
      return fired(RegimeGroup::Reversion, s.cci[i - 1] >= c.cciBuy && s.cci[i] < c.cciBuy,
                   s.cci[i - 1] <= c.cciSell && s.cci[i] > c.cciSell);
    });
  if (c.useStoch)
    addBits(from, to, out, [&](std::size_t i) {
      return fired(RegimeGroup::Reversion, s.stochK[i - 1] <= c.stochOs && s.stochK[i] > c.stochOs,
                   s.stochK[i - 1] >= c.stochOb && s.stochK[i] < c.stochOb);
    });
  if (c.useWt)
    addBits(from, to, out, [&](std::size_t i) {
      return when(allFinite(s.wt1[i - 1], s.wt1[i], s.wt2[i - 1], s.wt2[i]),
                  fired(RegimeGroup::Reversion, crossUp(s.wt1, s.wt2, i) && s.wt1[i] < 0,
                        crossDown(s.wt1, s.wt2, i) && s.wt1[i] > 0));
    });
  if (c.usePriceEma)
    addBits(from, to, out, [&](std::size_t i) {
      return when(finite(s.priceEma[i - 1]) && finite(s.priceEma[i]),
                  fired(RegimeGroup::None, crossUp(close, s.priceEma, i), crossDown(close, s.priceEma, i)));
    });
  if (c.useEnsemble)
    addBits(from, to, out, [&](std::size_t i) {
      return fired(RegimeGroup::None, s.ensemble[i - 1] <= c.ensEnter && s.ensemble[i] > c.ensEnter,
                   s.ensemble[i - 1] >= c.ensExit && s.ensemble[i] < c.ensExit);
    });
  if (c.usePullback) {
    const double line = c.rsiOversold > 0 ? c.rsiOversold : 50;
    addBits(from, to, out, [&](std::size_t i) {
      const Bar& b = bars[i];
      return fired(RegimeGroup::None,
                   s.rsi[i] < line && s.rsi[i] > s.rsi[i - 1] && s.macdLine[i] > s.macdSignal[i] && b.c > b.o,
                   s.rsi[i] > 100 - line && s.rsi[i] < s.rsi[i - 1] && s.macdLine[i] < s.macdSignal[i] && b.c < b.o);
    });
  }
  if (c.useAtrBreak)
    addBits(from, to, out, [&](std::size_t i) -> SetupBits {
      if (!(finite(s.atr[i - 1]) && s.atr[i - 1] > 0)) return 0;
      const double change = bars[i].c - bars[i - 1].c;
      return fired(RegimeGroup::Trend, change > s.atr[i - 1] * c.atrBreakMult, -change > s.atr[i - 1] * c.atrBreakMult);
    });
  if (c.useObv)
    addBits(from, to, out, [&](std::size_t i) {
      return when(allFinite(s.obv[i - 1], s.obv[i], s.obvEma[i - 1], s.obvEma[i]),
                  fired(RegimeGroup::None, crossUp(s.obv, s.obvEma, i), crossDown(s.obv, s.obvEma, i)));
    });
  if (c.useBos)
    addBits(from, to, out, [&](std::size_t i) { return fired(RegimeGroup::Trend, s.bos[i] > 0, s.bos[i] < 0); });
  if (c.useChoch)
    addBits(from, to, out, [&](std::size_t i) { return fired(RegimeGroup::Trend, s.choch[i] > 0, s.choch[i] < 0); });
  if (c.useFvg)
    addBits(from, to, out, [&](std::size_t i) { return fired(RegimeGroup::None, s.fvgL[i] != 0, s.fvgS[i] != 0); });
  if (c.useBreaker)
    addBits(from, to, out, [&](std::size_t i) { return fired(RegimeGroup::None, s.brL[i] != 0, s.brS[i] != 0); });
  if (c.useDiv)
    addBits(from, to, out, [&](std::size_t i) { return fired(RegimeGroup::None, s.divL[i] != 0, s.divS[i] != 0); });
  if (c.useSweep)
    addBits(from, to, out, [&](std::size_t i) {
      return fired(RegimeGroup::None, s.sweepLong[i] != 0, s.sweepShort[i] != 0);
    });
  if (c.useRvol)
    for (std::size_t i = from; i < to; ++i) {
      SetupBits& b = out[i - from];
      if (b & kNoSetup) continue;
      if (s.rvol[i] >= c.rvolMin)
        b |= fired(RegimeGroup::None, bars[i].c > bars[i - 1].h, bars[i].c < bars[i - 1].l);
      else
        b &= static_cast<SetupBits>(~(kLongOk | kShortOk));  // thin volume vetoes every family on this bar
    }

  // Regime switch: in a trend, reversion-only triggers are cancelled; in a range, trend-only ones.
  if (c.useRegime)
    addBits(from, to, out, [&](std::size_t i) -> SetupBits {
      if (!finite(s.adx[i])) return 0;
      const bool trending = s.adx[i] >= c.regimeAdx;
      const SetupBits b = out[i - from];
      auto cancelled = [trending](bool trend, bool reversion) {
        return trending ? (reversion && !trend) : (trend && !reversion);
      };
      return when(cancelled(b & kTrendLong, b & kReversionLong), kLongCancel) |
             when(cancelled(b & kTrendShort, b & kReversionShort), kShortCancel);
    });
}

std::optional<Setup> setupFromBits(const SignalInputs& in, std::size_t i, SetupBits bits, HaArming& arming) {
  if (bits & kNoSetup) return std::nullopt;
  const StrategyConfig& c = in.cfg;
  const PreparedSeries& s = in.series;
  bool haLong = bits & kHaLong, haShort = bits & kHaShort;
  if (c.haBreakFirst) {
    haLong = haLong && arming.longArmed;
    haShort = haShort && arming.shortArmed;
    if (haLong) arming.longArmed = false;
    if (haShort) arming.shortArmed = false;
  }
  const bool longTrigger = ((bits & kLongTrigger) || haLong) && !(bits & kLongCancel);
  const bool shortTrigger = ((bits & kShortTrigger) || haShort) && !(bits & kShortCancel);
  bool longCandidate = longTrigger && (bits & kLongOk);
  bool shortCandidate = shortTrigger && (bits & kShortOk);

  // State confirmation: with several families on, each one's state must agree with the direction.
  if (in.families > 1 && (longCandidate || shortCandidate)) {
    const Bar& b = in.bars[i];
    auto agree = [&](bool longState, bool shortState) {
      if (!longState) longCandidate = false;
      if (!shortState) shortCandidate = false;
    };
    if (c.useEma) agree(s.emaFast[i] > s.emaSlow[i], s.emaFast[i] < s.emaSlow[i]);
    if (c.useMacd) agree(s.macdLine[i] > s.macdSignal[i], s.macdLine[i] < s.macdSignal[i]);
    if (c.useRsi) agree(s.rsi[i] < 50, s.rsi[i] > 50);
    if (c.useDonchian) {
      const double mid = (s.donchianUpper[i] + s.donchianLower[i]) / 2;
      agree(b.c > mid, b.c < mid);
    }
    if (c.useHa) agree(s.haC[i] > s.haO[i], s.haC[i] < s.haO[i]);
    if (c.useVwap && finite(s.vwap[i])) agree(b.c > s.vwap[i], b.c < s.vwap[i]);
    if (c.useCvd && finite(s.cvd[i]) && finite(s.cvdEma[i])) agree(s.cvd[i] > s.cvdEma[i], s.cvd[i] < s.cvdEma[i]);
    if (c.useVp && finite(s.vpPoc[i])) agree(b.c > s.vpPoc[i], b.c < s.vpPoc[i]);
    if (c.useFib && finite(s.fibEma[i])) agree(b.c > s.fibEma[i], b.c < s.fibEma[i]);
    if (c.usePa) agree(!finite(s.paIqml[i]) || s.paIqml[i] < b.c, !finite(s.paQml[i]) || s.paQml[i] > b.c);
    if (c.useSt) agree(s.stDir[i] > 0, s.stDir[i] < 0);
    if (c.useBb) agree(b.c < s.bbMid[i], b.c > s.bbMid[i]);
    if (c.usePriceEma && finite(s.priceEma[i])) agree(b.c > s.priceEma[i], b.c < s.priceEma[i]);
    if (c.useEnsemble) agree(s.ensemble[i] >= c.ensEnter, s.ensemble[i] <= c.ensExit);
    if (c.useObv && finite(s.obv[i]) && finite(s.obvEma[i])) agree(s.obv[i] > s.obvEma[i], s.obv[i] < s.obvEma[i]);
    // A bearish break vetoes a long under either structure switch; a bullish one vetoes a short
    // only under useBos.
    if (c.useBos || c.useChoch) agree(!(s.bos[i] < 0), !(c.useBos && s.bos[i] > 0));
  }

  if (!longCandidate && !shortCandidate) return std::nullopt;
  Setup setup;
  setup.side = longCandidate ? Side::Long : Side::Short;
  setup.stopAtr = c.stopAtr;
  setup.riskMult = setup.side == Side::Long ? c.longRiskMult : c.shortRiskMult;
  setup.setupI = i;
  const bool haCounted = setup.side == Side::Long ? haLong : haShort;
  setup.mode = haCounted ? entryModeOf(c.haEntryMode) : EntryMode::NextOpen;
  if (haCounted && !s.haStopEma.empty() && finite(s.haStopEma[i])) setup.stopPx = s.haStopEma[i];
  return setup;
}

std::optional<Setup> evaluateSetup(const SignalInputs& in, std::size_t i, HaArming& arming) {
  SetupBits bits;
  setupBits(in, i, i + 1, &bits);
  return setupFromBits(in, i, bits, arming);
}

void armHeikinAshi(const SignalInputs& in, std::size_t t, HaArming& arming) {
  const auto& e = in.series.haSignalEma;
  const Closes close{in.bars};
  if (finite(e[t - 1]) && finite(e[t])) {
    if (crossUp(close, e, t)) {
      arming.longArmed = true;
      arming.shortArmed = false;
    } else if (crossDown(close, e, t)) {
      arming.shortArmed = true;
      arming.longArmed = false;
    }
  }
  if (finite(e[t])) {
    if (arming.longArmed && close[t] < e[t]) arming.longArmed = false;
    if (arming.shortArmed && close[t] > e[t]) arming.shortArmed = false;
  }
}

bool oppositeSignal(const SignalInputs& in, std::size_t i, Side side) {
  const StrategyConfig& c = in.cfg;
  const PreparedSeries& s = in.series;
  if (!c.oppositeExit || i < 1) return false;
  const bool isLong = side == Side::Long;
  const Closes close{in.bars};
  const Bar& b = in.bars[i];
  // `against(longExit, shortExit)` picks the rule of the held side.
  auto against = [isLong](bool longExit, bool shortExit) { return isLong ? longExit : shortExit; };

  if (c.useEma && against(crossDown(s.emaFast, s.emaSlow, i), crossUp(s.emaFast, s.emaSlow, i))) return true;
  if (c.useMacd && against(crossDown(s.macdLine, s.macdSignal, i), crossUp(s.macdLine, s.macdSignal, i)))
    return true;
  if (c.useRsi && against(s.rsi[i] >= 50, s.rsi[i] <= 50)) return true;
  if (c.useDonchian) {
    const double mid = (s.donchianUpper[i] + s.donchianLower[i]) / 2;
    if (against(b.c < mid, b.c > mid)) return true;
  }
  if (c.useVwap && finite(s.vwap[i - 1]) && finite(s.vwap[i]) &&
      against(crossDown(close, s.vwap, i), crossUp(close, s.vwap, i)))
    return true;
  if (c.useCvd && against(crossDown(s.cvd, s.cvdEma, i), crossUp(s.cvd, s.cvdEma, i))) return true;
  if (c.useVp && finite(s.vpPoc[i]) && against(b.c < s.vpPoc[i], b.c > s.vpPoc[i])) return true;
  if (c.useFib && finite(s.fibEma[i - 1]) && finite(s.fibEma[i]) &&
      against(crossDown(close, s.fibEma, i), crossUp(close, s.fibEma, i)))
    return true;
  if (c.usePa && against((finite(s.paIqml[i]) && s.paIqml[i] > b.c) || s.paShort[i] != 0,
                         (finite(s.paQml[i]) && s.paQml[i] < b.c) || s.paLong[i] != 0))
    return true;
  if (c.useSt && against(s.stDir[i] < 0, s.stDir[i] > 0)) return true;
  if (c.usePriceEma && finite(s.priceEma[i])) {
    const double buffer = c.emaExitPct > 0 ? c.emaExitPct / 100 : 0;
    if (against(b.c < s.priceEma[i] * (1 - buffer), b.c > s.priceEma[i] * (1 + buffer))) return true;
  }
  if (c.useEnsemble && against(s.ensemble[i] < c.ensExit && s.ensemble[i - 1] >= c.ensExit,
                               s.ensemble[i] > c.ensEnter && s.ensemble[i - 1] <= c.ensEnter))
    return true;
  if (c.useWt && against(crossDown(s.wt1, s.wt2, i), crossUp(s.wt1, s.wt2, i))) return true;
  if (c.useObv && against(crossDown(s.obv, s.obvEma, i), crossUp(s.obv, s.obvEma, i))) return true;
  if ((c.useBos || c.useChoch) && against(s.bos[i] < 0 || s.choch[i] < 0, s.bos[i] > 0 || s.choch[i] > 0))
    return true;
  return false;
}

}  // namespace lodrin
