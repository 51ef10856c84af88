#include "core/engine/prepared_series.h"

#include <algorithm>
#include <cmath>

#include "core/data/warmup.h"
#include "core/engine/htf_bias.h"
#include "core/engine/signal_families.h"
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

}  // namespace

PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& c) {
  PreparedSeries s;
  const unsigned need = preparedNeeds(c);
  const auto needs = [need](unsigned bits) { return (need & bits) != 0; };
  const bool needOpen = needs(kNeedHa | kNeedCvd | kNeedPa | kNeedStructure);
  const bool needVolume = needs(kNeedVwap | kNeedCvd | kNeedVp | kNeedObv | kNeedRvol);
  const bool needTime = needs(kNeedVwap | kNeedVp);
  const Columns cols = columns(bars, needOpen, needVolume, needTime);
  const auto& [open, high, low, close, volume, time] = cols;

  if (needs(kNeedEmaFast)) s.emaFast = ema(close, std::max(2.0, c.emaFast));
  if (needs(kNeedEmaSlow)) s.emaSlow = ema(close, std::max(3.0, c.emaSlow));
  if (needs(kNeedEmaTrend)) s.emaTrend = ema(close, std::max(5.0, c.emaTrend));
  s.atr = atr(high, low, close, std::max(2.0, c.atrLen));
  if (needs(kNeedAdx)) s.adx = adx(high, low, close, std::max(2.0, orDefault(c.adxLen, 14)));
  if (needs(kNeedRsi))
    s.rsi = rsi(close, std::max(2.0, orDefault(c.rsiLen, 14)));
  if (needs(kNeedDonchian)) {
    s.donchianUpper = highest(high, std::max(2.0, c.donchianLen));
    s.donchianLower = lowest(low, std::max(2.0, c.donchianLen));
  }
  if (needs(kNeedMacd)) {
    auto m = macd(close, orDefault(c.macdFast, 12), orDefault(c.macdSlow, 26), orDefault(c.macdSignal, 9));
    s.macdLine = std::move(m.line);
    s.macdSignal = std::move(m.signal);
    s.macdHist = std::move(m.hist);
  }
  if (needs(kNeedHa)) {
    auto ha = heikinAshi(open, high, low, close);
    s.haO = std::move(ha.o);
    s.haH = std::move(ha.h);
    s.haL = std::move(ha.l);
    s.haC = std::move(ha.c);
    s.haSignalEma = ema(close, std::max(2.0, c.haEmaSignal));
    s.haEntryEma = ema(close, std::max(2.0, c.haEmaEntry == 0 ? c.haEmaSignal : c.haEmaEntry));
    if (c.haStopEma > 1) s.haStopEma = ema(close, std::max(2.0, c.haStopEma));
  }
  if (needs(kNeedVwap)) s.vwap = vwap(time, high, low, close, volume, c.vwapLen);
  if (needs(kNeedCvd)) {
    s.cvd = cvd(open, high, low, close, volume).cvd;
    s.cvdEma = ema(s.cvd, std::max(2.0, c.cvdEma));
  }
  if (needs(kNeedVp)) {
    auto vp = volumeProfileSeries(time, high, low, close, volume, c.vpLookback, c.vpValueArea / 100);
    s.vpPoc = std::move(vp.poc);
    s.vpVah = std::move(vp.vah);
    s.vpVal = std::move(vp.val);
  }
  if (needs(kNeedFib)) {
    auto sw = swings(high, low, c.fibSwing);
    s.swingLow = std::move(sw.swingLow);
    s.swingHigh = std::move(sw.swingHigh);
    s.fibEma = ema(close, std::max(2.0, c.fibEma));
  }
  if (needs(kNeedPa)) {
    auto pa = priceAction(open, high, low, close, c.paSwing, c.paTol);
    s.paQml = std::move(pa.qml);
    s.paIqml = std::move(pa.iqml);
    s.paLong = std::move(pa.longSig);
    s.paShort = std::move(pa.shortSig);
  }
  if (needs(kNeedBb)) {
    auto bb = bollinger(close, std::max(5.0, c.bbLen), c.bbStd);
    s.bbMid = std::move(bb.mid);
    s.bbUpper = std::move(bb.upper);
    s.bbLower = std::move(bb.lower);
  }
  if (needs(kNeedSt)) s.stDir = supertrend(high, low, close, c.stPeriod, c.stMult).dir;
  if (needs(kNeedCci)) s.cci = cci(high, low, close, std::max(5.0, c.cciLen));
  if (needs(kNeedStoch)) s.stochK = stochastic(high, low, close, std::max(5.0, c.stochLen)).k;
  if (needs(kNeedWt)) {
    auto wt = waveTrend(high, low, close);
    s.wt1 = std::move(wt.wt1);
    s.wt2 = std::move(wt.wt2);
  }
  if (needs(kNeedPriceEma)) s.priceEma = ema(close, std::max(5.0, c.priceEmaLen));
  if (needs(kNeedEnsemble)) s.ensemble = emaEnsembleShare(close, kEmaEnsembleLengths);
  if (needs(kNeedObv)) {
    s.obv = obv(close, volume);
    s.obvEma = ema(s.obv, 20);
  }
  if (needs(kNeedStructure)) {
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
  if (needs(kNeedSweep)) {
    auto sw = liquiditySweep(high, low, close, c.sweepTol);
    s.sweepLong = std::move(sw.long_);
    s.sweepShort = std::move(sw.short_);
  }
  if (needs(kNeedRvol)) s.rvol = relativeVolume(volume, c.rvolLen);
  if (needs(kNeedHtf)) s.htf = htfBias(bars, c.timeframe, c.htfTimeframe, c.htfMode, c.htfEma);
  return s;
}

double warmupIndex(const StrategyConfig& c) { return warmupLength(c, MissingTerm::Spoils); }

}  // namespace lodrin
