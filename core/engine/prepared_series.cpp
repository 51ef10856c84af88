#include "core/engine/prepared_series.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>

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
#include "core/text/exact_number.h"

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

// Looks series up in the caller's memo (a search's cache) under "function|param|param…", with the
// parameters written exactly, and computes only what is missing. Without a memo it only computes.
class Memo {
 public:
  Memo(SeriesMemo* memo, std::span<const Bar> bars) : memo_(memo), bars_(bars) {}

  // Shared value; `perBar` is its size in bytes per bar (for the memo's byte budget).
  template <class T, class F>
  std::shared_ptr<const T> shared(std::string_view fn, std::initializer_list<double> params, std::size_t perBar,
                                  F&& compute) const {
    if (!memo_) return std::make_shared<const T>(compute());
    const std::string k = key(fn, params);
    if (auto hit = memo_->find(bars_, k)) return std::static_pointer_cast<const T>(hit);
    auto made = std::make_shared<const T>(compute());
    memo_->keep(bars_, k, made, perBar * bars_.size());
    return made;
  }

  // Own copy of the value (moved out of the computation when there is no memo).
  template <class T, class F>
  T value(std::string_view fn, std::initializer_list<double> params, std::size_t perBar, F&& compute) const {
    if (!memo_) return compute();
    return *shared<T>(fn, params, perBar, std::forward<F>(compute));
  }

 private:
  static std::string key(std::string_view fn, std::initializer_list<double> params) {
    std::string k(fn);
    for (double p : params) k += '|' + exactKey(p);
    return k;
  }

  SeriesMemo* memo_;
  std::span<const Bar> bars_;
};

using Doubles = std::vector<double>;
using Flags = std::vector<std::int8_t>;
constexpr std::size_t kD = sizeof(double);

}  // namespace

PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& c) {
  return prepareSeries(bars, c, nullptr);
}

PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& c, SeriesMemo* memo) {
  PreparedSeries s;
  const Memo m(memo, bars);
  const bool needOpen = c.useHa || c.useCvd || c.usePa || needsStructure(c);
  const bool needVolume = c.useVwap || c.useCvd || c.useVp || c.useObv || c.useRvol;
  const bool needTime = c.useVwap || c.useVp;
  const auto cols = m.shared<Columns>("columns", {double(needOpen), double(needVolume), double(needTime)}, 6 * kD,
                                      [&] { return columns(bars, needOpen, needVolume, needTime); });
  // Named references, not a structured binding: the lambdas below capture them.
  const auto &open = cols->open, &high = cols->high, &low = cols->low, &close = cols->close, &volume = cols->volume;
  const auto& time = cols->time;

  // EMAs of the close are shared between families (an EMA 21 is the same series for every reader).
  auto emaOf = [&](double n) { return m.value<Doubles>("ema", {n}, kD, [&] { return ema(close, n); }); };

  if (c.useEma || c.useTrend) s.emaFast = emaOf(std::max(2.0, c.emaFast));
  if (c.useEma) s.emaSlow = emaOf(std::max(3.0, c.emaSlow));
  if (c.useTrend) s.emaTrend = emaOf(std::max(5.0, c.emaTrend));
  const double atrLen = std::max(2.0, c.atrLen);
  s.atr = m.value<Doubles>("atr", {atrLen}, kD, [&] { return atr(high, low, close, atrLen); });
  if (c.useAdx || c.useRegime) {
    const double len = std::max(2.0, orDefault(c.adxLen, 14));
    s.adx = m.value<Doubles>("adx", {len}, kD, [&] { return adx(high, low, close, len); });
  }
  // RSI and MACD also feed the divergence detector, which reads them from the cache-shared values.
  if (c.useRsi || c.usePullback || c.useDiv) {
    const double len = std::max(2.0, orDefault(c.rsiLen, 14));
    s.rsi = m.value<Doubles>("rsi", {len}, kD, [&] { return rsi(close, len); });
  }
  if (c.useDonchian) {
    const double len = std::max(2.0, c.donchianLen);
    s.donchianUpper = m.value<Doubles>("highest", {len}, kD, [&] { return highest(high, len); });
    s.donchianLower = m.value<Doubles>("lowest", {len}, kD, [&] { return lowest(low, len); });
  }
  if (c.useMacd || c.usePullback || c.useDiv) {
    const double f = orDefault(c.macdFast, 12), sl = orDefault(c.macdSlow, 26), sg = orDefault(c.macdSignal, 9);
    auto md = m.value<Macd>("macd", {f, sl, sg}, 3 * kD, [&] { return macd(close, f, sl, sg); });
    s.macdLine = std::move(md.line);
    s.macdSignal = std::move(md.signal);
    s.macdHist = std::move(md.hist);
  }
  if (c.useHa) {
    auto ha = m.value<HeikinAshi>("heikinAshi", {}, 4 * kD, [&] { return heikinAshi(open, high, low, close); });
    s.haO = std::move(ha.o);
    s.haH = std::move(ha.h);
    s.haL = std::move(ha.l);
    s.haC = std::move(ha.c);
    s.haSignalEma = emaOf(std::max(2.0, c.haEmaSignal));
    s.haEntryEma = emaOf(std::max(2.0, c.haEmaEntry == 0 ? c.haEmaSignal : c.haEmaEntry));
    if (c.haStopEma > 1) s.haStopEma = emaOf(std::max(2.0, c.haStopEma));
  }
  if (c.useVwap)
    s.vwap = m.value<Doubles>("vwap", {c.vwapLen}, kD, [&] { return vwap(time, high, low, close, volume, c.vwapLen); });
  if (c.useCvd) {
    const double len = std::max(2.0, c.cvdEma);
    auto cv = m.value<std::pair<Doubles, Doubles>>("cvd", {len}, 2 * kD, [&] {
      auto line = cvd(open, high, low, close, volume).cvd;
      auto smooth = ema(line, len);
      return std::pair{std::move(line), std::move(smooth)};
    });
    s.cvd = std::move(cv.first);
    s.cvdEma = std::move(cv.second);
  }
  if (c.useVp) {
    auto vp = m.value<ProfileSeries>("volumeProfile", {c.vpLookback, c.vpValueArea}, 3 * kD, [&] {
      return volumeProfileSeries(time, high, low, close, volume, c.vpLookback, c.vpValueArea / 100);
    });
    s.vpPoc = std::move(vp.poc);
    s.vpVah = std::move(vp.vah);
    s.vpVal = std::move(vp.val);
  }
  if (c.useFib) {
    auto sw = m.value<SwingSeries>("swings", {c.fibSwing}, 2 * kD, [&] { return swings(high, low, c.fibSwing); });
    s.swingLow = std::move(sw.swingLow);
    s.swingHigh = std::move(sw.swingHigh);
    s.fibEma = emaOf(std::max(2.0, c.fibEma));
  }
  if (c.usePa) {
    auto pa = m.value<PriceActionSignals>("priceAction", {c.paSwing, c.paTol}, 2 * kD + 2, [&] {
      return priceAction(open, high, low, close, c.paSwing, c.paTol);
    });
    s.paQml = std::move(pa.qml);
    s.paIqml = std::move(pa.iqml);
    s.paLong = std::move(pa.longSig);
    s.paShort = std::move(pa.shortSig);
  }
  if (c.useBb) {
    const double len = std::max(5.0, c.bbLen);
    auto bb = m.value<Bollinger>("bollinger", {len, c.bbStd}, 3 * kD, [&] { return bollinger(close, len, c.bbStd); });
    s.bbMid = std::move(bb.mid);
    s.bbUpper = std::move(bb.upper);
    s.bbLower = std::move(bb.lower);
  }
  if (c.useSt)
    s.stDir = m.value<Flags>("supertrend", {c.stPeriod, c.stMult}, 1,
                             [&] { return supertrend(high, low, close, c.stPeriod, c.stMult).dir; });
  if (c.useCci) {
    const double len = std::max(5.0, c.cciLen);
    s.cci = m.value<Doubles>("cci", {len}, kD, [&] { return cci(high, low, close, len); });
  }
  if (c.useStoch) {
    const double len = std::max(5.0, c.stochLen);
    s.stochK = m.value<Doubles>("stochastic", {len}, kD, [&] { return stochastic(high, low, close, len).k; });
  }
  if (c.useWt) {
    auto wt = m.value<WaveTrend>("waveTrend", {}, 2 * kD, [&] { return waveTrend(high, low, close); });
    s.wt1 = std::move(wt.wt1);
    s.wt2 = std::move(wt.wt2);
  }
  if (c.usePriceEma) s.priceEma = emaOf(std::max(5.0, c.priceEmaLen));
  if (c.useEnsemble)
    s.ensemble = m.value<Doubles>("emaEnsemble", {}, kD, [&] { return emaEnsembleShare(close, kEmaEnsembleLengths); });
  if (c.useObv) {
    auto ob = m.value<std::pair<Doubles, Doubles>>("obv", {}, 2 * kD, [&] {
      auto line = obv(close, volume);
      auto smooth = ema(line, 20);
      return std::pair{std::move(line), std::move(smooth)};
    });
    s.obv = std::move(ob.first);
    s.obvEma = std::move(ob.second);
  }
  if (needsStructure(c)) {
    // The divergence part reads RSI and MACD histogram, so their lengths belong to the key.
    const double rl = s.rsi.empty() ? 0 : std::max(2.0, orDefault(c.rsiLen, 14));
    const double mf = orDefault(c.macdFast, 12), ms_ = orDefault(c.macdSlow, 26), mg = orDefault(c.macdSignal, 9);
    const bool withMacd = !s.macdHist.empty();
    auto ms = m.value<StructureSignals>("marketStructure", {rl, withMacd ? mf : 0, withMacd ? ms_ : 0, withMacd ? mg : 0},
                                        8, [&] { return marketStructure(open, high, low, close, s.rsi, s.macdHist, 5); });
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
    auto sw = m.value<SweepSignals>("liquiditySweep", {c.sweepTol}, 2,
                                    [&] { return liquiditySweep(high, low, close, c.sweepTol); });
    s.sweepLong = std::move(sw.long_);
    s.sweepShort = std::move(sw.short_);
  }
  if (c.useRvol)
    s.rvol = m.value<Doubles>("relativeVolume", {c.rvolLen}, kD, [&] { return relativeVolume(volume, c.rvolLen); });
  if (c.useHtfBias) {
    const std::string fn = "htfBias|" + c.timeframe + "|" + c.htfTimeframe + "|" + c.htfMode;
    s.htf = m.value<Flags>(fn, {c.htfEma}, 1,
                           [&] { return htfBias(bars, c.timeframe, c.htfTimeframe, c.htfMode, c.htfEma); });
  }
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
