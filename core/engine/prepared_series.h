#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"

namespace lodrin {

// The indicator series one run reads, computed once from the normalised configuration. A series
// whose switch is off stays empty, so memory follows the bars and the switched-on families only.
struct PreparedSeries {
  std::vector<double> emaFast, emaSlow, emaTrend;
  std::vector<double> atr;  // always present
  std::vector<double> adx;
  std::vector<double> rsi;
  std::vector<double> donchianUpper, donchianLower;
  std::vector<double> macdLine, macdSignal, macdHist;
  std::vector<double> haO, haH, haL, haC;
  std::vector<double> haSignalEma, haEntryEma, haStopEma;
  std::vector<double> vwap;
  std::vector<double> cvd, cvdEma;
  std::vector<double> vpPoc, vpVah, vpVal;
  std::vector<double> swingLow, swingHigh, fibEma;
  std::vector<double> paQml, paIqml;
  std::vector<std::int8_t> paLong, paShort;
  std::vector<double> bbMid, bbUpper, bbLower;
  std::vector<std::int8_t> stDir;
  std::vector<double> cci;
  std::vector<double> stochK;
  std::vector<double> wt1, wt2;
  std::vector<double> priceEma;
  std::vector<double> ensemble;
  std::vector<double> obv, obvEma;
  std::vector<std::int8_t> bos, choch, fvgL, fvgS, brL, brS, divL, divS;
  std::vector<std::int8_t> sweepLong, sweepShort;
  std::vector<double> rvol;
  std::vector<std::int8_t> htf;
};

// Series of `cfg` (already normalised) over the bars, each only when a switch needs it.
PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& cfg);

// Where prepareSeries looks up series computed before on the same bars (a search's cache, see
// core/research/series_cache.h). Keys name the function and its exact parameters; a value is
// immutable once kept. Implementations must be safe to call from several threads at once.
class SeriesMemo {
 public:
  virtual ~SeriesMemo() = default;
  // The value kept for these bars (same data and length) under `key`, or null.
  virtual std::shared_ptr<const void> find(std::span<const Bar> bars, const std::string& key) = 0;
  // Keeps `value`, about `bytes` large, for these bars under `key`.
  virtual void keep(std::span<const Bar> bars, const std::string& key, std::shared_ptr<const void> value,
                    std::size_t bytes) = 0;
};

// The same series, looked up in `memo` first (null: computed as above). Equal doubles either way.
PreparedSeries prepareSeries(std::span<const Bar> bars, const StrategyConfig& cfg, SeriesMemo* memo);

// First bar index from which setups are evaluated: the largest warm-up term of the switched-on
// families (warmupTerms, shared with the window lead), at least 30, plus 5. Not a number when a
// needed length is not a number (then no setup is ever evaluated).
double warmupIndex(const StrategyConfig& cfg);

}  // namespace lodrin
