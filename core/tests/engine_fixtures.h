#pragma once
// Hand-built bars and series for the engine tests: quiet bars around 100 and indicator series set
// by hand, so each test controls exactly on which bar a signal fires.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/engine/prepared_series.h"

namespace lodrin::testing {

inline constexpr std::int64_t kStart = 1700006400;  // a 4-hour boundary (2023-11-15 00:00 UTC)
inline constexpr std::int64_t k4h = 14400;
inline const double kNaN = std::nan("");

// n quiet bars: open = close = price, high/low 0.1 away, volume 1, no funding.
inline std::vector<Bar> quietBars(std::size_t n, double price = 100, std::int64_t step = k4h) {
  std::vector<Bar> bars(n);
  for (std::size_t i = 0; i < n; ++i)
    bars[i] = Bar{kStart + static_cast<std::int64_t>(i) * step, price, price + 0.1, price - 0.1, price, 1, 0};
  return bars;
}

inline void setBar(std::vector<Bar>& bars, std::size_t i, double o, double h, double l, double c) {
  bars[i].o = o;
  bars[i].h = h;
  bars[i].l = l;
  bars[i].c = c;
}

// A configuration with only the EMA family on, no trend filter, short lengths (warm-up index 35),
// ATR stops of 2 units, no slippage.
inline StrategyConfig emaOnly() {
  StrategyConfig c;
  c.useTrend = false;
  c.emaFast = 2;
  c.emaSlow = 3;
  c.atrLen = 2;
  c.stopAtr = 2;
  c.slipBps = 0;
  c.oppositeExit = false;
  return c;
}

// Series for emaOnly(): ATR of 1 everywhere, the fast EMA above the slow one on exactly the bars
// in [from, to) of each given range, so crossings happen at each range's ends.
struct Cross {
  std::size_t from, to;
};
inline PreparedSeries emaSeries(std::size_t n, std::vector<Cross> above = {}) {
  PreparedSeries s;
  s.atr.assign(n, 1.0);
  s.emaSlow.assign(n, 2.0);
  s.emaFast.assign(n, 1.0);
  for (const auto& r : above)
    for (std::size_t i = r.from; i < r.to && i < n; ++i) s.emaFast[i] = 3.0;
  return s;
}

// HA series: a candle that is bullish, without a lower wick and wholly above the signal EMA only
// on the bars in `valid`; on every other bar the HA close stays above the EMA but its low does not.
inline PreparedSeries haSeries(std::size_t n, std::initializer_list<std::size_t> valid) {
  PreparedSeries s = emaSeries(n);
  s.haO.assign(n, 100.0);
  s.haC.assign(n, 101.0);
  s.haH.assign(n, 101.0);
  s.haL.assign(n, 94.0);
  for (auto i : valid) s.haL[i] = 100.0;
  s.haSignalEma.assign(n, 95.0);
  s.haEntryEma.assign(n, 98.0);
  return s;
}

inline StrategyConfig haOnly() {
  StrategyConfig c = emaOnly();
  c.useEma = false;
  c.useHa = true;
  c.haEmaSignal = 3;
  c.haEmaEntry = 2;
  return c;
}

inline BacktestResult runWith(const std::vector<Bar>& bars, const StrategyConfig& cfg, const PreparedSeries& s) {
  return runBacktestPrepared(bars, normalizeConfig(cfg), s);
}

}  // namespace lodrin::testing
