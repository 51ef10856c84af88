#include "core/engine/prepared_series.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "core/data/warmup.h"
#include "core/engine/htf_bias.h"
#include "core/indicators/detail/recurrences.h"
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
#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

// A length field that reads as "x or fallback": 0 and not-a-number count as missing.
double orDefault(double x, double fallback) { return (std::isnan(x) || x == 0) ? fallback : x; }

// The price and volume columns of the bars, each copied out on its first use only: a run whose
// families all read the fused close pass needs none of them.
class Columns {
 public:
  explicit Columns(std::span<const Bar> bars) : bars_(bars) {}
  std::span<const double> open() { return column(open_, &Bar::o); }
  std::span<const double> high() { return column(high_, &Bar::h); }
  std::span<const double> low() { return column(low_, &Bar::l); }
  std::span<const double> close() { return column(close_, &Bar::c); }
  std::span<const double> volume() { return column(volume_, &Bar::v); }
  std::span<const std::int64_t> time() {
    if (time_.size() != bars_.size()) {
      time_.resize(bars_.size());
      for (std::size_t i = 0; i < bars_.size(); ++i) time_[i] = bars_[i].t;
    }
    return time_;
  }

 private:
  std::span<const double> column(std::vector<double>& values, double Bar::*field) {
    if (values.size() != bars_.size()) {
      values.resize(bars_.size());
      for (std::size_t i = 0; i < bars_.size(); ++i) values[i] = bars_[i].*field;
    }
    return values;
  }

  std::span<const Bar> bars_;
  std::vector<double> open_, high_, low_, close_, volume_;
  std::vector<std::int64_t> time_;
};

// One EMA of the close the run needs: its length and where it goes.
struct CloseEma {
  double length;
  std::vector<double>* out;
};

// K EMAs of the close and, with `atrOut`, the ATR in one pass over the bars. The recurrences of
// ema() and atr() step side by side (their latencies overlap instead of adding up), so each series
// is the very one those functions give.
template <std::size_t K>
void closePass(std::span<const Bar> bars, const CloseEma* emas, double atrLength, std::vector<double>* atrOut) {
  const std::size_t n = bars.size();
  std::array<price_detail::EmaStep, K> steps{[&]<std::size_t... J>(std::index_sequence<J...>) {
    return std::array<price_detail::EmaStep, K>{price_detail::EmaStep(emas[J].length)...};
  }(std::make_index_sequence<K>())};
  std::array<double*, K> out;
  for (std::size_t j = 0; j < K; ++j) {
    emas[j].out->resize(n);
    out[j] = emas[j].out->data();
  }
  price_detail::RmaStep smooth(atLeast(atrLength, 2.0));
  double* atr = nullptr;
  if (atrOut) {
    atrOut->resize(n);
    atr = atrOut->data();
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Bar& b = bars[i];
    for (std::size_t j = 0; j < K; ++j) out[j][i] = steps[j](b.c);
    if (atr) atr[i] = smooth(price_detail::trueRangeAt(b.h, b.l, i > 0 ? bars[i - 1].c : 0.0, i == 0));
  }
}

// The EMAs of the close, up to four per pass, the first pass also stepping the ATR.
void closeSeries(std::span<const Bar> bars, std::span<const CloseEma> emas, double atrLength,
                 std::vector<double>& atrOut) {
  std::vector<double>* atr = &atrOut;
  std::size_t done = 0;
  do {
    const CloseEma* at = emas.data() + done;
    switch (std::min<std::size_t>(4, emas.size() - done)) {
      case 0: closePass<0>(bars, at, atrLength, atr); break;
      case 1: closePass<1>(bars, at, atrLength, atr); break;
      case 2: closePass<2>(bars, at, atrLength, atr); break;
      case 3: closePass<3>(bars, at, atrLength, atr); break;
      default: closePass<4>(bars, at, atrLength, atr); break;
    }
    done += std::min<std::size_t>(4, emas.size() - done);
    atr = nullptr;
  } while (done < emas.size());
}

}  // namespace

PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& c) {
  PreparedSeries s;
  const unsigned need = preparedNeeds(c);
  const auto needs = [need](unsigned bits) { return (need & bits) != 0; };
  Columns col(bars);

  // The ATR and every EMA of the close, in as few passes over the bars as possible.
  std::vector<CloseEma> closeEmas;
  if (needs(kNeedEmaFast)) closeEmas.push_back({std::max(2.0, c.emaFast), &s.emaFast});
  if (needs(kNeedEmaSlow)) closeEmas.push_back({std::max(3.0, c.emaSlow), &s.emaSlow});
  if (needs(kNeedEmaTrend)) closeEmas.push_back({std::max(5.0, c.emaTrend), &s.emaTrend});
  if (needs(kNeedHa)) {
    closeEmas.push_back({std::max(2.0, c.haEmaSignal), &s.haSignalEma});
    closeEmas.push_back({std::max(2.0, c.haEmaEntry == 0 ? c.haEmaSignal : c.haEmaEntry), &s.haEntryEma});
    if (c.haStopEma > 1) closeEmas.push_back({std::max(2.0, c.haStopEma), &s.haStopEma});
  }
  if (needs(kNeedFib)) closeEmas.push_back({std::max(2.0, c.fibEma), &s.fibEma});
  if (needs(kNeedPriceEma)) closeEmas.push_back({std::max(5.0, c.priceEmaLen), &s.priceEma});
  closeSeries(bars, closeEmas, std::max(2.0, c.atrLen), s.atr);
  if (needs(kNeedAdx)) s.adx = adx(col.high(), col.low(), col.close(), std::max(2.0, orDefault(c.adxLen, 14)));
  if (needs(kNeedRsi))
    s.rsi = rsi(col.close(), std::max(2.0, orDefault(c.rsiLen, 14)));
  if (needs(kNeedDonchian)) {
    s.donchianUpper = highest(col.high(), std::max(2.0, c.donchianLen));
    s.donchianLower = lowest(col.low(), std::max(2.0, c.donchianLen));
  }
  if (needs(kNeedMacd)) {
    auto m = macd(col.close(), orDefault(c.macdFast, 12), orDefault(c.macdSlow, 26), orDefault(c.macdSignal, 9));
    s.macdLine = std::move(m.line);
    s.macdSignal = std::move(m.signal);
    s.macdHist = std::move(m.hist);
  }
  if (needs(kNeedHa)) {
    auto ha = heikinAshi(col.open(), col.high(), col.low(), col.close());
    s.haO = std::move(ha.o);
    s.haH = std::move(ha.h);
    s.haL = std::move(ha.l);
    s.haC = std::move(ha.c);
  }
  if (needs(kNeedVwap)) s.vwap = vwap(col.time(), col.high(), col.low(), col.close(), col.volume(), c.vwapLen);
  if (needs(kNeedCvd)) {
    s.cvd = cvd(col.open(), col.high(), col.low(), col.close(), col.volume()).cvd;
    s.cvdEma = ema(s.cvd, std::max(2.0, c.cvdEma));
  }
  if (needs(kNeedVp)) {
    auto vp = volumeProfileSeries(col.time(), col.high(), col.low(), col.close(), col.volume(), c.vpLookback, c.vpValueArea / 100);
    s.vpPoc = std::move(vp.poc);
    s.vpVah = std::move(vp.vah);
    s.vpVal = std::move(vp.val);
  }
  if (needs(kNeedFib)) {
    auto sw = swings(col.high(), col.low(), c.fibSwing);
    s.swingLow = std::move(sw.swingLow);
    s.swingHigh = std::move(sw.swingHigh);
  }
  if (needs(kNeedPa)) {
    auto pa = priceAction(col.open(), col.high(), col.low(), col.close(), c.paSwing, c.paTol);
    s.paQml = std::move(pa.qml);
    s.paIqml = std::move(pa.iqml);
    s.paLong = std::move(pa.longSig);
    s.paShort = std::move(pa.shortSig);
  }
  if (needs(kNeedBb)) {
    auto bb = bollinger(col.close(), std::max(5.0, c.bbLen), c.bbStd);
    s.bbMid = std::move(bb.mid);
    s.bbUpper = std::move(bb.upper);
    s.bbLower = std::move(bb.lower);
  }
  if (needs(kNeedSt)) s.stDir = supertrend(col.high(), col.low(), col.close(), c.stPeriod, c.stMult).dir;
  if (needs(kNeedCci)) s.cci = cci(col.high(), col.low(), col.close(), std::max(5.0, c.cciLen));
  if (needs(kNeedStoch)) s.stochK = stochastic(col.high(), col.low(), col.close(), std::max(5.0, c.stochLen)).k;
  if (needs(kNeedWt)) {
    auto wt = waveTrend(col.high(), col.low(), col.close());
    s.wt1 = std::move(wt.wt1);
    s.wt2 = std::move(wt.wt2);
  }
  if (needs(kNeedEnsemble)) s.ensemble = emaEnsembleShare(col.close(), kEmaEnsembleLengths);
  if (needs(kNeedObv)) {
    s.obv = obv(col.close(), col.volume());
    s.obvEma = ema(s.obv, 20);
  }
  if (needs(kNeedStructure)) {
    auto ms = marketStructure(col.open(), col.high(), col.low(), col.close(), s.rsi, s.macdHist, 5);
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
    auto sw = liquiditySweep(col.high(), col.low(), col.close(), c.sweepTol);
    s.sweepLong = std::move(sw.long_);
    s.sweepShort = std::move(sw.short_);
  }
  if (needs(kNeedRvol)) s.rvol = relativeVolume(col.volume(), c.rvolLen);
  if (needs(kNeedHtf)) s.htf = htfBias(bars, c.timeframe, c.htfTimeframe, c.htfMode, c.htfEma);
  return s;
}

double warmupIndex(const StrategyConfig& c) { return warmupLength(c, MissingTerm::Spoils); }

}  // namespace lodrin
