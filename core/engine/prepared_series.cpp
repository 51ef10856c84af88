#include "core/engine/prepared_series.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/engine/htf_bias.h"
#include "core/indicators/extremes.h"
#include "core/indicators/heikin_ashi.h"
#include "core/indicators/liquidity_sweep.h"
#include "core/indicators/market_structure.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/on_balance_volume.h"
#include "core/indicators/oscillators.h"
#include "core/indicators/price_action.h"
#include "core/indicators/swings.h"
#include "core/indicators/trend.h"
#include "core/indicators/volatility.h"
#include "core/indicators/volume.h"
#include "core/indicators/volume_profile.h"

namespace lodrin {
namespace {

// A length field that reads as "x or fallback": 0 and not-a-number count as missing.
double orDefault(double x, double fallback) { return (std::isnan(x) || x == 0) ? fallback : x; }

// The price and volume columns the switched-on families read, taken from the bars in one pass.
struct Columns {
  std::vector<double> open, high, low, close, volume;
  std::vector<std::int64_t> time;
};

Columns columns(std::span<const Bar> bars, bool needOpen, bool needVolume, bool needTime) {
  const std::size_t n = bars.size();
  Columns c;
  c.high.resize(n);
  c.low.resize(n);
  c.close.resize(n);
  if (needOpen) c.open.resize(n);
  if (needVolume) c.volume.resize(n);
  if (needTime) c.time.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Bar& b = bars[i];
    c.high[i] = b.h;
    c.low[i] = b.l;
    c.close[i] = b.c;
    if (needOpen) c.open[i] = b.o;
    if (needVolume) c.volume[i] = b.v;
    if (needTime) c.time[i] = b.t;
  }
  return c;
}

// Largest term; a term that is not a number makes the whole maximum not a number.
double maxOrNan(std::initializer_list<double> terms) {
  double best = -std::numeric_limits<double>::infinity();
  for (double x : terms) {
    if (std::isnan(x)) return x;
    best = std::max(best, x);
  }
  return best;
}

bool needsStructure(const StrategyConfig& c) {
  return c.useBos || c.useChoch || c.useFvg || c.useBreaker || c.useDiv;
}

}  // namespace

PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& c) {
  PreparedSeries s;
  const bool needOpen = c.useHa || c.useCvd || c.usePa || needsStructure(c);
  const bool needVolume = c.useVwap || c.useCvd || c.useVp || c.useObv || c.useRvol;
  const bool needTime = c.useVwap || c.useVp;
  const Columns cols = columns(bars, needOpen, needVolume, needTime);
  const auto& [open, high, low, close, volume, time] = cols;

  if (c.useEma || c.useTrend) s.emaFast = ema(close, std::max(2.0, c.emaFast));
  if (c.useEma) s.emaSlow = ema(close, std::max(3.0, c.emaSlow));
  if (c.useTrend) s.emaTrend = ema(close, std::max(5.0, c.emaTrend));
  s.atr = atr(high, low, close, std::max(2.0, c.atrLen));
  if (c.useAdx || c.useRegime) s.adx = adx(high, low, close, std::max(2.0, orDefault(c.adxLen, 14)));
  if (c.useRsi || c.usePullback || c.useDiv)
    s.rsi = rsi(close, std::max(2.0, orDefault(c.rsiLen, 14)));
  if (c.useDonchian) {
    s.donchianUpper = highest(high, std::max(2.0, c.donchianLen));
    s.donchianLower = lowest(low, std::max(2.0, c.donchianLen));
  }
  if (c.useMacd || c.usePullback || c.useDiv) {
    auto m = macd(close, orDefault(c.macdFast, 12), orDefault(c.macdSlow, 26), orDefault(c.macdSignal, 9));
    s.macdLine = std::move(m.line);
    s.macdSignal = std::move(m.signal);
    s.macdHist = std::move(m.hist);
  }
  if (c.useHa) {
    auto ha = heikinAshi(open, high, low, close);
    s.haO = std::move(ha.o);
    s.haH = std::move(ha.h);
    s.haL = std::move(ha.l);
    s.haC = std::move(ha.c);
    s.haSignalEma = ema(close, std::max(2.0, c.haEmaSignal));
    s.haEntryEma = ema(close, std::max(2.0, c.haEmaEntry == 0 ? c.haEmaSignal : c.haEmaEntry));
    if (c.haStopEma > 1) s.haStopEma = ema(close, std::max(2.0, c.haStopEma));
  }
  if (c.useVwap) s.vwap = vwap(time, high, low, close, volume, c.vwapLen);
  if (c.useCvd) {
    s.cvd = cvd(open, high, low, close, volume).cvd;
    s.cvdEma = ema(s.cvd, std::max(2.0, c.cvdEma));
  }
  if (c.useVp) {
    auto vp = volumeProfileSeries(time, high, low, close, volume, c.vpLookback, c.vpValueArea / 100);
    s.vpPoc = std::move(vp.poc);
    s.vpVah = std::move(vp.vah);
    s.vpVal = std::move(vp.val);
  }
  if (c.useFib) {
    auto sw = swings(high, low, c.fibSwing);
    s.swingLow = std::move(sw.swingLow);
    s.swingHigh = std::move(sw.swingHigh);
    s.fibEma = ema(close, std::max(2.0, c.fibEma));
  }
  if (c.usePa) {
    auto pa = priceAction(open, high, low, close, c.paSwing, c.paTol);
    s.paQml = std::move(pa.qml);
    s.paIqml = std::move(pa.iqml);
    s.paLong = std::move(pa.longSig);
    s.paShort = std::move(pa.shortSig);
  }
  if (c.useBb) {
    auto bb = bollinger(close, std::max(5.0, c.bbLen), c.bbStd);
    s.bbMid = std::move(bb.mid);
    s.bbUpper = std::move(bb.upper);
    s.bbLower = std::move(bb.lower);
  }
  if (c.useSt) s.stDir = supertrend(high, low, close, c.stPeriod, c.stMult).dir;
  if (c.useCci) s.cci = cci(high, low, close, std::max(5.0, c.cciLen));
  if (c.useStoch) s.stochK = stochastic(high, low, close, std::max(5.0, c.stochLen)).k;
  if (c.useWt) {
    auto wt = waveTrend(high, low, close);
    s.wt1 = std::move(wt.wt1);
    s.wt2 = std::move(wt.wt2);
  }
  if (c.usePriceEma) s.priceEma = ema(close, std::max(5.0, c.priceEmaLen));
  if (c.useEnsemble) s.ensemble = emaEnsembleShare(close, kEmaEnsembleLengths);
  if (c.useObv) {
    s.obv = obv(close, volume);
    s.obvEma = ema(s.obv, 20);
  }
  if (needsStructure(c)) {
    auto ms = marketStructure(open, high, low, close, s.rsi, s.macdHist, 5);
    s.bos = std::move(ms.bos);
    s.choch = std::move(ms.choch);
    s.fvgL = std::move(ms.fvgL);
    s.fvgS = std::move(ms.fvgS);
    s.brL = std::move(ms.brL);
    s.brS = std::move(ms.brS);
    s.divL = std::move(ms.divL);
    s.divS = std::move(ms.divS);
  }
  if (c.useSweep) {
    auto sw = liquiditySweep(high, low, close, c.sweepTol);
    s.sweepLong = std::move(sw.long_);
    s.sweepShort = std::move(sw.short_);
  }
  if (c.useRvol) s.rvol = relativeVolume(volume, c.rvolLen);
  if (c.useHtfBias) s.htf = htfBias(bars, c.timeframe, c.htfTimeframe, c.htfMode, c.htfEma);
  return s;
}

double warmupIndex(const StrategyConfig& c) {
  auto on = [](bool sw, double term) { return sw ? term : 0.0; };
  const bool structure = needsStructure(c);
  const double w = maxOrNan({
      on(c.useTrend, c.emaTrend),
      on(c.useEma, c.emaSlow),
      on(c.useAdx, 2 * c.adxLen),
      on(c.useDonchian, c.donchianLen),
      on(c.useRsi, c.rsiLen),
      on(c.useMacd, c.macdSlow + c.macdSignal),
      on(c.useAtr, c.atrLen),
      on(c.useHa, maxOrNan({c.haEmaSignal, c.haEmaEntry, c.haStopEma})),
      on(c.useVwap, c.vwapLen > 1 ? c.vwapLen : 96),
      on(c.useCvd, c.cvdEma),
      on(c.useVp, c.vpLookback > 1 ? c.vpLookback : 96),
      on(c.useFib, maxOrNan({3 * c.fibSwing, c.fibEma})),
      on(c.usePa, maxOrNan({3 * c.paSwing, 24})),
      on(c.useBb, c.bbLen),
      on(c.useSt, 2 * c.stPeriod),
      on(c.useCci, c.cciLen),
      on(c.useStoch, c.stochLen),
      on(c.useWt, 40),
      on(c.usePriceEma, c.priceEmaLen),
      on(c.useEnsemble, 1200),
      on(c.useObv, 30),
      on(structure, 24),
      on(c.useSweep, 12),
      on(c.useRvol, c.rvolLen),
      on(c.useRegime, c.adxLen > 2 ? 2 * c.adxLen : 28),
      on(c.useHtfBias, static_cast<double>(htfWarmup(c.timeframe, c.htfTimeframe, c.htfEma))),
      30.0,
  });
  return w + 5;
}

}  // namespace lodrin
