#include "core/engine/signals.h"

#include <algorithm>
#include <cmath>

#include "core/indicators/percent.h"

namespace lodrin {
namespace {

bool finite(double x) { return std::isfinite(x); }

// Crossings of a over b between bar i − 1 and bar i.
template <class A, class B>
bool crossUp(const A& a, const B& b, std::size_t i) {
  return a[i - 1] <= b[i - 1] && a[i] > b[i];
}
template <class A, class B>
bool crossDown(const A& a, const B& b, std::size_t i) {
  return a[i - 1] >= b[i - 1] && a[i] < b[i];
}

bool allFinite(std::initializer_list<double> xs) {
  for (double x : xs)
    if (!finite(x)) return false;
  return true;
}

// The close column read as an array, so price and indicator crossings share one helper.
struct Closes {
  std::span<const Bar> bars;
  double operator[](std::size_t i) const { return bars[i].c; }
};

// Families the regime switch regroups, one bit each in the fired masks.
enum RegimeFamily : unsigned {
  kEma = 1u << 0, kDonchian = 1u << 1, kMacd = 1u << 2, kSupertrend = 1u << 3, kAtrBreak = 1u << 4,
  kBos = 1u << 5, kChoch = 1u << 6,  // the trend group
  kRsi = 1u << 7, kStoch = 1u << 8, kCci = 1u << 9, kBollinger = 1u << 10, kWaveTrend = 1u << 11,  // reversion
  kOther = 1u << 12,
};
constexpr unsigned kTrendGroup = kEma | kDonchian | kMacd | kSupertrend | kAtrBreak | kBos | kChoch;
constexpr unsigned kReversionGroup = kRsi | kStoch | kCci | kBollinger | kWaveTrend;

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

std::optional<Setup> evaluateSetup(const SignalInputs& in, std::size_t i, HaArming& arming) {
  const StrategyConfig& c = in.cfg;
  const PreparedSeries& s = in.series;
  const Closes close{in.bars};
  if (i < 1) return std::nullopt;
  const Bar& b = in.bars[i];
  const Bar& prev = in.bars[i - 1];

  // Gates: ADX, trend side and slope, VWAP side, funding, higher-timeframe bias.
  if (c.useAdx && c.adxMin > 0 && !(finite(s.adx[i]) && s.adx[i] >= c.adxMin)) return std::nullopt;
  bool longOk = c.allowLong && (!c.useTrend || b.c > s.emaTrend[i]);
  bool shortOk = c.allowShort && (!c.useTrend || b.c < s.emaTrend[i]);
  if (c.shortNeedsDownSlope) {
    double slope = 0;
    if (c.useTrend && static_cast<double>(i) >= c.slopeLookback) {
      const double lb = c.slopeLookback;
      // A lookback that is no whole number of bars reads no earlier value: the slope is unknown.
      slope = (lb >= 0 && lb == std::floor(lb)) ? s.emaTrend[i] - s.emaTrend[i - static_cast<std::size_t>(lb)]
                                                : std::nan("");
    }
    if (!(slope < 0)) shortOk = false;
  }
  if (c.useVwap && finite(s.vwap[i])) {
    if (!(b.c > s.vwap[i])) longOk = false;
    if (!(b.c < s.vwap[i])) shortOk = false;
  }
  if (c.useFundingFilter && std::abs(b.f) * 100 > c.fundingMax) longOk = false;
  if (c.useHtfBias) {
    if (s.htf[i] <= 0) longOk = false;
    if (s.htf[i] >= 0) shortOk = false;
  }
  if (!longOk && !shortOk) return std::nullopt;
  const int families = in.families;
  if (families == 0) return std::nullopt;

  // Triggers, family by family: one bit per family in each side's mask.
  unsigned longFired = 0, shortFired = 0;
  auto fire = [&](unsigned family, bool longSide, bool shortSide) {
    if (longSide) longFired |= family;
    if (shortSide) shortFired |= family;
  };
  bool haLong = false, haShort = false;
  if (c.useEma) {
    if (!allFinite({s.emaFast[i - 1], s.emaFast[i], s.emaSlow[i - 1], s.emaSlow[i]})) return std::nullopt;
    fire(kEma, c.emaCrossUp && crossUp(s.emaFast, s.emaSlow, i), c.emaCrossDown && crossDown(s.emaFast, s.emaSlow, i));
  }
  if (c.useRsi) {
    fire(kRsi, s.rsi[i] <= c.rsiOversold && s.rsi[i - 1] > c.rsiOversold,
         s.rsi[i] >= c.rsiOverbought && s.rsi[i - 1] < c.rsiOverbought);
  }
  if (c.useDonchian) {
    const double up = s.donchianUpper[i - 1], lo = s.donchianLower[i - 1];
    fire(kDonchian, finite(up) && b.c > up, finite(lo) && b.c < lo);
  }
  if (c.useMacd) {
    if (!allFinite({s.macdLine[i - 1], s.macdLine[i], s.macdSignal[i - 1], s.macdSignal[i]})) return std::nullopt;
    fire(kMacd, crossUp(s.macdLine, s.macdSignal, i), crossDown(s.macdLine, s.macdSignal, i));
  }
  if (c.useHa && finite(s.haSignalEma[i])) {
    const double o = s.haO[i], h = s.haH[i], l = s.haL[i], hc = s.haC[i], e = s.haSignalEma[i];
    const double size = std::max(h - l, std::abs(hc) * 0.00000001);
    const bool anyBeyondRule = c.haCloseBeyond || c.haFullBody;
    const bool longValid = hc > o && (!c.haNoWickOpen || (o - l) / size <= 0.02) && anyBeyondRule &&
                           (!c.haCloseBeyond || hc > e) && (!c.haFullBody || l >= e);
    const bool shortValid = hc < o && (!c.haNoWickOpen || (h - o) / size <= 0.02) && anyBeyondRule &&
                            (!c.haCloseBeyond || hc < e) && (!c.haFullBody || h <= e);
    haLong = longValid;
    haShort = shortValid;
    if (c.haBreakFirst) {
      haLong = longValid && arming.longArmed;
      haShort = shortValid && arming.shortArmed;
      if (haLong) arming.longArmed = false;
      if (haShort) arming.shortArmed = false;
    }
    fire(kOther, haLong, haShort);
  }
  if (c.useVwap) {
    if (allFinite({s.vwap[i - 1], s.vwap[i], prev.c, b.c}))
      fire(kOther, crossUp(close, s.vwap, i), crossDown(close, s.vwap, i));
    // An ADX that just reached the gate opens the side the close holds against the VWAP.
    if (c.useAdx && c.adxMin > 0 && allFinite({s.adx[i - 1], s.adx[i], s.vwap[i]}) &&
        s.adx[i - 1] < c.adxMin && s.adx[i] >= c.adxMin)
      fire(kOther, b.c > s.vwap[i], b.c < s.vwap[i]);
  }
  if (c.useCvd && allFinite({s.cvd[i - 1], s.cvd[i], s.cvdEma[i - 1], s.cvdEma[i]}))
    fire(kOther, crossUp(s.cvd, s.cvdEma, i), crossDown(s.cvd, s.cvdEma, i));
  if (c.useVp && finite(s.vpVah[i - 1]) && finite(s.vpVal[i - 1])) {
    const double vah = s.vpVah[i - 1], val = s.vpVal[i - 1];
    fire(kOther, b.c > vah && prev.c <= vah, b.c < val && prev.c >= val);
  }
  if (c.useFib) {
    const double lo = s.swingLow[i], hi = s.swingHigh[i], e = s.fibEma[i];
    if (allFinite({lo, hi, e}) && hi > lo) {
      const double range = hi - lo;
      const double tolerance = std::max(range * pctOrFraction(c.fibTol, 0.04), range * 0.01);
      const double buy = pctOrFraction(c.fibBuy, 0.618);
      const double sell = pctOrFraction(c.fibSell, 0.382);
      const double wideLong[] = {0.786, buy, 0.5};
      const double wideShort[] = {0.5, sell, 0.236};
      const std::span<const double> longLevels = c.fibWide ? std::span<const double>(wideLong)
                                                           : std::span<const double>(&buy, 1);
      const std::span<const double> shortLevels = c.fibWide ? std::span<const double>(wideShort)
                                                            : std::span<const double>(&sell, 1);
      fire(kOther, b.c > e && fibTouch(b, lo, range, tolerance, longLevels, true),
           b.c < e && fibTouch(b, lo, range, tolerance, shortLevels, false));
    }
  }
  if (c.usePa) fire(kOther, paCodeCounts(c, s.paLong[i]), paCodeCounts(c, s.paShort[i]));
  if (c.useBb) {
    fire(kBollinger, finite(s.bbLower[i - 1]) && prev.c <= s.bbLower[i - 1] && b.c > b.o && b.c > s.bbLower[i],
         prev.c >= s.bbUpper[i - 1] && b.c < b.o && b.c < s.bbUpper[i]);
  }
  if (c.useSt) {
    fire(kSupertrend, s.stDir[i - 1] <= 0 && s.stDir[i] > 0, s.stDir[i - 1] >= 0 && s.stDir[i] < 0);
  }
  if (c.useCci) {
    fire(kCci, s.cci[i - 1] >= c.cciBuy && s.cci[i] < c.cciBuy, s.cci[i - 1] <= c.cciSell && s.cci[i] > c.cciSell);
  }
  if (c.useStoch) {
    fire(kStoch, s.stochK[i - 1] <= c.stochOs && s.stochK[i] > c.stochOs,
         s.stochK[i - 1] >= c.stochOb && s.stochK[i] < c.stochOb);
  }
  if (c.useWt && allFinite({s.wt1[i - 1], s.wt1[i], s.wt2[i - 1], s.wt2[i]})) {
    fire(kWaveTrend, crossUp(s.wt1, s.wt2, i) && s.wt1[i] < 0, crossDown(s.wt1, s.wt2, i) && s.wt1[i] > 0);
  }
  if (c.usePriceEma && finite(s.priceEma[i - 1]) && finite(s.priceEma[i]))
    fire(kOther, crossUp(close, s.priceEma, i), crossDown(close, s.priceEma, i));
  if (c.useEnsemble)
    fire(kOther, s.ensemble[i - 1] <= c.ensEnter && s.ensemble[i] > c.ensEnter,
         s.ensemble[i - 1] >= c.ensExit && s.ensemble[i] < c.ensExit);
  if (c.usePullback) {
    const double line = c.rsiOversold > 0 ? c.rsiOversold : 50;
    fire(kOther, s.rsi[i] < line && s.rsi[i] > s.rsi[i - 1] && s.macdLine[i] > s.macdSignal[i] && b.c > b.o,
         s.rsi[i] > 100 - line && s.rsi[i] < s.rsi[i - 1] && s.macdLine[i] < s.macdSignal[i] && b.c < b.o);
  }
  if (c.useAtrBreak && finite(s.atr[i - 1]) && s.atr[i - 1] > 0) {
    const double change = b.c - prev.c;
    fire(kAtrBreak, change > s.atr[i - 1] * c.atrBreakMult, -change > s.atr[i - 1] * c.atrBreakMult);
  }
  if (c.useObv && allFinite({s.obv[i - 1], s.obv[i], s.obvEma[i - 1], s.obvEma[i]}))
    fire(kOther, crossUp(s.obv, s.obvEma, i), crossDown(s.obv, s.obvEma, i));
  if (c.useBos) fire(kBos, s.bos[i] > 0, s.bos[i] < 0);
  if (c.useChoch) fire(kChoch, s.choch[i] > 0, s.choch[i] < 0);
  if (c.useFvg) fire(kOther, s.fvgL[i] != 0, s.fvgS[i] != 0);
  if (c.useBreaker) fire(kOther, s.brL[i] != 0, s.brS[i] != 0);
  if (c.useDiv) fire(kOther, s.divL[i] != 0, s.divS[i] != 0);
  if (c.useSweep) fire(kOther, s.sweepLong[i] != 0, s.sweepShort[i] != 0);
  if (c.useRvol) {
    if (s.rvol[i] >= c.rvolMin) {
      fire(kOther, b.c > prev.h, b.c < prev.l);
    } else {
      longOk = false;  // thin volume vetoes every family on this bar
      shortOk = false;
    }
  }

  bool longTrigger = longFired != 0;
  bool shortTrigger = shortFired != 0;

  // Regime switch: in a trend, reversion-only triggers are cancelled; in a range, trend-only ones.
  if (c.useRegime && finite(s.adx[i])) {
    const bool trending = s.adx[i] >= c.regimeAdx;
    auto cancelled = [trending](unsigned fired) {
      const bool trend = (fired & kTrendGroup) != 0, reversion = (fired & kReversionGroup) != 0;
      return trending ? (reversion && !trend) : (trend && !reversion);
    };
    if (cancelled(longFired)) longTrigger = false;
    if (cancelled(shortFired)) shortTrigger = false;
  }

  bool longCandidate = longTrigger && longOk;
  bool shortCandidate = shortTrigger && shortOk;

  // State confirmation: with several families on, each one's state must agree with the direction.
  if (families > 1 && (longCandidate || shortCandidate)) {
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
