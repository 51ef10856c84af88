#include "core/engine/prepared_series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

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
#include "core/indicators/pivots.h"
#include "core/indicators/price_action.h"
#include "core/indicators/swings.h"
#include "core/indicators/trend.h"
#include "core/indicators/volatility.h"
#include "core/indicators/volume.h"
#include "core/indicators/volume_profile.h"
#include "core/indicators/window_length.h"
#include "core/text/exact_number.h"

namespace lodrin {
namespace {

// A length field that reads as "x or fallback": 0 and not-a-number count as missing.
double orDefault(double x, double fallback) { return (std::isnan(x) || x == 0) ? fallback : x; }

// A column of the bars, allocated without the zero fill of a vector: every value is written at once.
template <class T>
struct BarColumn {
  std::unique_ptr<T[]> values;
  std::size_t n = 0;
  void allocate(std::size_t size) {
    values.reset(new T[size]);
    n = size;
  }
  std::span<const T> span() const { return {values.get(), n}; }
};

// The price and volume columns the switched-on families read, taken from the bars in one pass.
struct Columns {
  BarColumn<double> open, high, low, close, volume;
  BarColumn<std::int64_t> time;
};

// One pass over the bars per set of wanted columns, without a test per bar.
template <bool Open, bool Volume, bool Time>
void fillColumns(std::span<const Bar> bars, Columns& c) {
  double *h = c.high.values.get(), *l = c.low.values.get(), *cl = c.close.values.get();
  double *o = c.open.values.get(), *v = c.volume.values.get();
  std::int64_t* t = c.time.values.get();
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    h[i] = b.h;
    l[i] = b.l;
    cl[i] = b.c;
    if constexpr (Open) o[i] = b.o;
    if constexpr (Volume) v[i] = b.v;
    if constexpr (Time) t[i] = b.t;
  }
}

Columns columns(std::span<const Bar> bars, bool needOpen, bool needVolume, bool needTime) {
  const std::size_t n = bars.size();
  Columns c;
  c.high.allocate(n);
  c.low.allocate(n);
  c.close.allocate(n);
  if (needOpen) c.open.allocate(n);
  if (needVolume) c.volume.allocate(n);
  if (needTime) c.time.allocate(n);
  switch (needOpen * 4 + needVolume * 2 + needTime) {
    case 0: fillColumns<false, false, false>(bars, c); break;
    case 1: fillColumns<false, false, true>(bars, c); break;
    case 2: fillColumns<false, true, false>(bars, c); break;
    case 3: fillColumns<false, true, true>(bars, c); break;
    case 4: fillColumns<true, false, false>(bars, c); break;
    case 5: fillColumns<true, false, true>(bars, c); break;
    case 6: fillColumns<true, true, false>(bars, c); break;
    default: fillColumns<true, true, true>(bars, c); break;
  }
  return c;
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

  // The value kept under this key, or null (always null without a memo).
  template <class T>
  std::shared_ptr<const T> find(std::string_view fn, std::initializer_list<double> params) const {
    if (!memo_) return nullptr;
    return std::static_pointer_cast<const T>(memo_->find(bars_, key(fn, params)));
  }
  // Keeps a copy of a value computed elsewhere (nothing without a memo).
  template <class T>
  void keep(std::string_view fn, std::initializer_list<double> params, std::size_t perBar, const T& value) const {
    if (memo_) memo_->keep(bars_, key(fn, params), std::make_shared<const T>(value), perBar * bars_.size());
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
  // The outputs grow one block at a time inside their reserved size: the zeros a resize writes
  // then land in a block that is in cache and is overwritten at once, instead of a pass of their
  // own over every output (on the 5-minute series that pass moved as many bytes as the bars).
  std::array<double*, K> out;
  for (std::size_t j = 0; j < K; ++j) {
    emas[j].out->clear();
    emas[j].out->reserve(n);
    out[j] = emas[j].out->data();
  }
  price_detail::RmaStep smooth(atLeast(atrLength, 2.0));
  double* atr = nullptr;
  if (atrOut) {
    atrOut->clear();
    atrOut->reserve(n);
    atr = atrOut->data();
  }
  constexpr std::size_t kBlock = 512;
  for (std::size_t from = 0; from < n; from += kBlock) {
    const std::size_t to = std::min(n, from + kBlock);
    for (std::size_t j = 0; j < K; ++j) emas[j].out->resize(to);
    if (atrOut) atrOut->resize(to);
    for (std::size_t i = from; i < to; ++i) {
      const Bar& b = bars[i];
      for (std::size_t j = 0; j < K; ++j) out[j][i] = steps[j](b.c);
      if (atr) atr[i] = smooth(price_detail::trueRangeAt(b.h, b.l, i > 0 ? bars[i - 1].c : 0.0, i == 0));
    }
  }
}

// The EMAs of the close, up to eight per pass (every close EMA a run can read), the first pass
// also stepping the ATR when wanted.
void closeSeries(std::span<const Bar> bars, std::span<const CloseEma> emas, double atrLength,
                 std::vector<double>& atrOut, bool withAtr) {
  if (emas.empty() && !withAtr) return;
  std::vector<double>* atr = withAtr ? &atrOut : nullptr;
  constexpr std::size_t kPerPass = 8;
  std::size_t done = 0;
  do {
    const CloseEma* at = emas.data() + done;
    const std::size_t count = std::min(kPerPass, emas.size() - done);
    switch (count) {
      case 0: closePass<0>(bars, at, atrLength, atr); break;
      case 1: closePass<1>(bars, at, atrLength, atr); break;
      case 2: closePass<2>(bars, at, atrLength, atr); break;
      case 3: closePass<3>(bars, at, atrLength, atr); break;
      case 4: closePass<4>(bars, at, atrLength, atr); break;
      case 5: closePass<5>(bars, at, atrLength, atr); break;
      case 6: closePass<6>(bars, at, atrLength, atr); break;
      case 7: closePass<7>(bars, at, atrLength, atr); break;
      default: closePass<kPerPass>(bars, at, atrLength, atr); break;
    }
    done += count;
    atr = nullptr;
  } while (done < emas.size());
}

using Doubles = std::vector<double>;
using Flags = std::vector<std::int8_t>;
constexpr std::size_t kD = sizeof(double);

// The ATR and the EMAs of the close a run reads: taken from the memo where it holds them, the rest
// computed together in one pass over the bars and then kept.
class CloseSeriesRequest {
 public:
  explicit CloseSeriesRequest(const Memo& memo) : memo_(memo) {}
  void ema(double length, Doubles& out) {
    if (!take("ema", length, out)) emas_.push_back({length, &out});
  }
  void atr(double length, Doubles& out) {
    atrLength_ = length;
    atrOut_ = &out;
    if (take("atr", length, out)) atrOut_ = nullptr;
  }
  void compute(std::span<const Bar> bars) {
    // Two readers of one length (a fast EMA equal to the HA signal EMA) share one computation.
    std::vector<CloseEma> missing;
    auto computed = [&](double length) {
      return std::find_if(missing.begin(), missing.end(), [&](const CloseEma& x) { return x.length == length; });
    };
    for (const CloseEma& e : emas_)
      if (computed(e.length) == missing.end()) missing.push_back(e);
    Doubles unused;
    closeSeries(bars, missing, atrLength_, atrOut_ ? *atrOut_ : unused, atrOut_ != nullptr);
    for (const CloseEma& e : emas_)
      if (const auto first = computed(e.length); first->out != e.out) *e.out = *first->out;
    for (const CloseEma& e : missing) memo_.keep("ema", {e.length}, kD, *e.out);
    if (atrOut_) memo_.keep("atr", {atrLength_}, kD, *atrOut_);
  }

 private:
  bool take(std::string_view fn, double length, Doubles& out) const {
    const auto hit = memo_.find<Doubles>(fn, {length});
    if (hit) out = *hit;
    return hit != nullptr;
  }

  const Memo& memo_;
  std::vector<CloseEma> emas_;
  double atrLength_ = 2;
  Doubles* atrOut_ = nullptr;
};

}  // namespace

PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& c) {
  return prepareSeries(bars, c, nullptr);
}

PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& c, SeriesMemo* memo) {
  PreparedSeries s;
  const Memo m(memo, bars);
  const unsigned need = preparedNeeds(c);
  const auto needs = [need](unsigned bits) { return (need & bits) != 0; };
  const bool needOpen = needs(kNeedHa | kNeedCvd | kNeedPa | kNeedStructure);
  const bool needVolume = needs(kNeedVwap | kNeedCvd | kNeedVp | kNeedObv | kNeedRvol);
  const bool needTime = needs(kNeedVwap | kNeedVp);
  // The ATR and every EMA of the close come from the bars in one pass; the columns only when another
  // family reads them (the base record needs none).
  const bool needColumns = (need & ~(kNeedEmaFast | kNeedEmaSlow | kNeedEmaTrend | kNeedPriceEma | kNeedHtf)) != 0;
  const auto cols =
      needColumns ? m.shared<Columns>("columns", {double(needOpen), double(needVolume), double(needTime)}, 6 * kD,
                                      [&] { return columns(bars, needOpen, needVolume, needTime); })
                  : std::make_shared<const Columns>();
  // Named views, not a structured binding: the lambdas below capture them.
  const std::span<const double> open = cols->open.span(), high = cols->high.span(), low = cols->low.span(),
                                close = cols->close.span(), volume = cols->volume.span();
  const std::span<const std::int64_t> time = cols->time.span();

  // EMAs of the close are shared between families (an EMA 21 is the same series for every reader).
  // Pivot flags by strength: Fibonacci swings, price action and market structure read the same
  // pivots when their strengths agree (5 by default), so each strength is found once per run.
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> pivotsByStrength;
  pivotsByStrength.reserve(3);
  const auto pivots = [&](double strength) -> std::span<const std::uint8_t> {
    const std::size_t sw = windowLength(strength, 2);
    for (const auto& [k, flags] : pivotsByStrength)
      if (k == sw) return flags;
    return pivotsByStrength.emplace_back(sw, detail::pivotFlags(high, low, sw)).second;
  };

  CloseSeriesRequest closing(m);
  if (needs(kNeedEmaFast)) closing.ema(std::max(2.0, c.emaFast), s.emaFast);
  if (needs(kNeedEmaSlow)) closing.ema(std::max(3.0, c.emaSlow), s.emaSlow);
  if (needs(kNeedEmaTrend)) closing.ema(std::max(5.0, c.emaTrend), s.emaTrend);
  if (needs(kNeedHa)) {
    closing.ema(std::max(2.0, c.haEmaSignal), s.haSignalEma);
    closing.ema(std::max(2.0, c.haEmaEntry == 0 ? c.haEmaSignal : c.haEmaEntry), s.haEntryEma);
    if (c.haStopEma > 1) closing.ema(std::max(2.0, c.haStopEma), s.haStopEma);
  }
  if (needs(kNeedFib)) closing.ema(std::max(2.0, c.fibEma), s.fibEma);
  if (needs(kNeedPriceEma)) closing.ema(std::max(5.0, c.priceEmaLen), s.priceEma);
  closing.atr(std::max(2.0, c.atrLen), s.atr);
  closing.compute(bars);
  if (needs(kNeedAdx)) {
    const double len = std::max(2.0, orDefault(c.adxLen, 14));
    s.adx = m.value<Doubles>("adx", {len}, kD, [&] { return adx(high, low, close, len); });
  }
  // RSI and MACD also feed the divergence detector, which reads them from the cache-shared values.
  if (needs(kNeedRsi)) {
    const double len = std::max(2.0, orDefault(c.rsiLen, 14));
    s.rsi = m.value<Doubles>("rsi", {len}, kD, [&] { return rsi(close, len); });
  }
  if (needs(kNeedDonchian)) {
    const double len = std::max(2.0, c.donchianLen);
    s.donchianUpper = m.value<Doubles>("highest", {len}, kD, [&] { return highest(high, len); });
    s.donchianLower = m.value<Doubles>("lowest", {len}, kD, [&] { return lowest(low, len); });
  }
  if (needs(kNeedMacd)) {
    const double f = orDefault(c.macdFast, 12), sl = orDefault(c.macdSlow, 26), sg = orDefault(c.macdSignal, 9);
    auto md = m.value<Macd>("macd", {f, sl, sg}, 3 * kD, [&] { return macd(close, f, sl, sg); });
    s.macdLine = std::move(md.line);
    s.macdSignal = std::move(md.signal);
    s.macdHist = std::move(md.hist);
  }
  if (needs(kNeedHa)) {
    auto ha = m.value<HeikinAshi>("heikinAshi", {}, 4 * kD, [&] { return heikinAshi(open, high, low, close); });
    s.haO = std::move(ha.o);
    s.haH = std::move(ha.h);
    s.haL = std::move(ha.l);
    s.haC = std::move(ha.c);
  }
  if (needs(kNeedVwap))
    s.vwap = m.value<Doubles>("vwap", {c.vwapLen}, kD, [&] { return vwap(time, high, low, close, volume, c.vwapLen); });
  if (needs(kNeedCvd)) {
    const double len = std::max(2.0, c.cvdEma);
    auto cv = m.value<std::pair<Doubles, Doubles>>("cvd", {len}, 2 * kD, [&] {
      auto line = cvd(open, high, low, close, volume).cvd;
      auto smooth = ema(line, len);
      return std::pair{std::move(line), std::move(smooth)};
    });
    s.cvd = std::move(cv.first);
    s.cvdEma = std::move(cv.second);
  }
  if (needs(kNeedVp)) {
    auto vp = m.value<ProfileSeries>("volumeProfile", {c.vpLookback, c.vpValueArea}, 3 * kD, [&] {
      return volumeProfileSeries(time, high, low, close, volume, c.vpLookback, c.vpValueArea / 100);
    });
    s.vpPoc = std::move(vp.poc);
    s.vpVah = std::move(vp.vah);
    s.vpVal = std::move(vp.val);
  }
  if (needs(kNeedFib)) {
    auto sw = m.value<SwingSeries>("swings", {c.fibSwing}, 2 * kD, [&] { return swings(high, low, c.fibSwing, pivots(c.fibSwing)); });
    s.swingLow = std::move(sw.swingLow);
    s.swingHigh = std::move(sw.swingHigh);
  }
  if (needs(kNeedPa)) {
    auto pa = m.value<PriceActionSignals>("priceAction", {c.paSwing, c.paTol}, 2 * kD + 3, [&] {
      return priceActionLevels(open, high, low, close, c.paSwing, c.paTol, pivots(c.paSwing));
    });
    s.paQml = std::move(pa.qml);
    s.paIqml = std::move(pa.iqml);
    s.paLong = std::move(pa.longSig);
    s.paShort = std::move(pa.shortSig);
  }
  if (needs(kNeedBb)) {
    const double len = std::max(5.0, c.bbLen);
    auto bb = m.value<Bollinger>("bollinger", {len, c.bbStd}, 3 * kD, [&] { return bollinger(close, len, c.bbStd); });
    s.bbMid = std::move(bb.mid);
    s.bbUpper = std::move(bb.upper);
    s.bbLower = std::move(bb.lower);
  }
  if (needs(kNeedSt))
    s.stDir = m.value<Flags>("supertrend", {c.stPeriod, c.stMult}, 1,
                             [&] { return supertrend(high, low, close, c.stPeriod, c.stMult).dir; });
  if (needs(kNeedCci)) {
    const double len = std::max(5.0, c.cciLen);
    s.cci = m.value<Doubles>("cci", {len}, kD, [&] { return cci(high, low, close, len); });
  }
  if (needs(kNeedStoch)) {
    const double len = std::max(5.0, c.stochLen);
    s.stochK = m.value<Doubles>("stochastic", {len}, kD, [&] { return stochastic(high, low, close, len).k; });
  }
  if (needs(kNeedWt)) {
    auto wt = m.value<WaveTrend>("waveTrend", {}, 2 * kD, [&] { return waveTrend(high, low, close); });
    s.wt1 = std::move(wt.wt1);
    s.wt2 = std::move(wt.wt2);
  }
  if (needs(kNeedEnsemble))
    s.ensemble = m.value<Doubles>("emaEnsemble", {}, kD, [&] { return emaEnsembleShare(close, kEmaEnsembleLengths); });
  if (needs(kNeedObv)) {
    auto ob = m.value<std::pair<Doubles, Doubles>>("obv", {}, 2 * kD, [&] {
      auto line = obv(close, volume);
      auto smooth = ema(line, 20);
      return std::pair{std::move(line), std::move(smooth)};
    });
    s.obv = std::move(ob.first);
    s.obvEma = std::move(ob.second);
  }
  if (needs(kNeedStructure)) {
    // The divergence part reads RSI and MACD histogram, so their lengths belong to the key.
    const double rl = s.rsi.empty() ? 0 : std::max(2.0, orDefault(c.rsiLen, 14));
    const double mf = orDefault(c.macdFast, 12), ms_ = orDefault(c.macdSlow, 26), mg = orDefault(c.macdSignal, 9);
    const bool withMacd = !s.macdHist.empty();
    auto ms = m.value<StructureSignals>("marketStructure", {rl, withMacd ? mf : 0, withMacd ? ms_ : 0, withMacd ? mg : 0},
                                        8, [&] { return marketStructure(open, high, low, close, s.rsi, s.macdHist, 5, pivots(5)); });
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
    auto sw = m.value<SweepSignals>("liquiditySweep", {c.sweepTol}, 2,
                                    [&] { return liquiditySweep(high, low, close, c.sweepTol); });
    s.sweepLong = std::move(sw.long_);
    s.sweepShort = std::move(sw.short_);
  }
  if (needs(kNeedRvol))
    s.rvol = m.value<Doubles>("relativeVolume", {c.rvolLen}, kD, [&] { return relativeVolume(volume, c.rvolLen); });
  if (needs(kNeedHtf)) {
    const std::string fn = "htfBias|" + c.timeframe + "|" + c.htfTimeframe + "|" + c.htfMode;
    s.htf = m.value<Flags>(fn, {c.htfEma}, 1,
                           [&] { return htfBias(bars, c.timeframe, c.htfTimeframe, c.htfMode, c.htfEma); });
  }
  return s;
}

double warmupIndex(const StrategyConfig& c) { return warmupLength(c, MissingTerm::Spoils); }

}  // namespace lodrin
