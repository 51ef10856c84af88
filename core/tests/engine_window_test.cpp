// A windowed run trades and measures only inside its window: the engine's first tradable time, the
// window lead for every family, and the figures and buy-and-hold from the window's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/data/base_series.h"
#include "core/data/window.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/engine/prepared_series.h"
#include "core/tests/engine_fixtures.h"

namespace lodrin {
namespace {

using testing::Cross;
using testing::emaOnly;
using testing::emaSeries;
using testing::quietBars;

constexpr double kSecondsPerYear = 31557600.0;

std::size_t firstAtOrAfter(std::span<const Bar> bars, std::int64_t t) {
  return static_cast<std::size_t>(
      std::find_if(bars.begin(), bars.end(), [&](const Bar& b) { return b.t >= t; }) - bars.begin());
}

RunOptions from(std::int64_t t) {
  RunOptions o;
  o.tradeFrom = t;
  return o;
}

// CAGR over the span from the first measured bar to the last, as the result reads it.
double cagrFrom(const BacktestResult& r, std::int64_t start, std::int64_t last) {
  const double years = std::max((static_cast<double>(last) - static_cast<double>(start)) / kSecondsPerYear, 1e-6);
  return std::pow(std::max(r.final / r.initial, 1e-9), 1 / years) - 1;
}

// Rising bars (close 100 + 0.1 i) with the fast EMA crossing above the slow one on bars 10, 40 and
// 70; the warm-up index is 35. Longs only, and the first long never stops out: a run holds exactly
// one trade.
TEST(EngineWindow, TradesAndMeasuresFromTheFirstTradableTime) {
  std::vector<Bar> bars = quietBars(100);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double p = 100 + 0.1 * static_cast<double>(i);
    testing::setBar(bars, i, p, p + 0.05, p - 0.05, p);
  }
  const PreparedSeries series = emaSeries(bars.size(), {Cross{10, 20}, Cross{40, 50}, Cross{70, 80}});
  StrategyConfig longs = emaOnly();
  longs.allowShort = false;  // the crosses back down open nothing
  const StrategyConfig cfg = normalizeConfig(longs);
  const auto t = [&](std::size_t i) { return bars[i].t; };
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* name;
    std::int64_t tradeFrom;
    std::size_t start;      // first measured bar
    std::size_t holdBase;   // bar whose close buy-and-hold buys at
    std::size_t entry;      // entry bar of the one trade
  };
  const std::vector<Case> cases = {
      {"default: every bar, setups from the warm-up index", kNone, 0, 35, 41},
      {"window inside the warm-up: the warm-up still rules setups", t(30), 30, 35, 41},
      {"window starting on a setup bar: that bar is tradable", t(40), 40, 40, 41},
      {"window starting one bar after a setup: the next one", t(41), 41, 41, 71},
      {"a time between two bars starts at the next bar", t(45) - 1, 45, 45, 71},
  };
  const BacktestResult plain = testing::runWith(bars, cfg, series);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BacktestResult r = runBacktestPrepared(bars, cfg, series, from(c.tradeFrom));
    ASSERT_EQ(r.trades.size(), 1u);
    EXPECT_EQ(r.trades[0].entryTime, t(c.entry));
    ASSERT_FALSE(r.equity.empty());
    EXPECT_EQ(r.equity.front(), (EquityPoint{t(c.start), cfg.capital}));
    EXPECT_EQ(r.equity.size(), bars.size() - c.start);
    ASSERT_FALSE(r.buyhold.empty());
    EXPECT_EQ(r.buyhold.front(), (EquityPoint{t(c.start), cfg.capital}));
    const double base = bars[c.holdBase].c;
    EXPECT_DOUBLE_EQ(r.buyhold.back().v, cfg.capital + (bars.back().c - base) * (cfg.capital / base));
    EXPECT_DOUBLE_EQ(r.cagr, cagrFrom(r, t(c.start), bars.back().t));
  }
  // The first bar's own time is the default, bit for bit.
  EXPECT_EQ(runBacktestPrepared(bars, cfg, series, from(t(0))), plain);
  EXPECT_EQ(runBacktestPrepared(bars, cfg, series, from(kNone)), plain);

  // A first tradable time after the last bar: nothing trades, nothing is measured.
  const BacktestResult late = runBacktestPrepared(bars, cfg, series, from(bars.back().t + 1));
  EXPECT_TRUE(late.trades.empty());
  EXPECT_TRUE(late.equity.empty());
  EXPECT_EQ(late.final, cfg.capital);
  EXPECT_EQ(late.totalReturn, 0);
}

const Series& baseSeries(const std::string& timeframe) {
  static const Series h4 = barsForTimeframe("4h");
  static const Series m15 = barsForTimeframe("15m");
  static const Series m5 = barsForTimeframe("5m");
  return timeframe == "5m" ? m5 : timeframe == "15m" ? m15 : h4;
}

std::int64_t utcDayStart(std::int64_t t) { return t - ((t % 86400) + 86400) % 86400; }

// Windows × families on the built-in data, cut as the desk and the command-line tool cut them.
TEST(EngineWindow, WindowedRunsTradeOnlyInsideTheWindow) {
  struct Case {
    const char* name;
    std::string timeframe, window;
    std::function<void(StrategyConfig&)> family;
    bool session;   // a session VWAP or profile: the lead must hold the window's first UTC day
    int minTrades;  // a short window that must trade
  };
  const auto base = [](StrategyConfig&) {};
  const auto vwap = [](StrategyConfig& c) { c.useVwap = true; c.vwapLen = 0; };
  const auto vp = [](StrategyConfig& c) { c.useVp = true; c.vpLookback = 0; };
  const auto ensemble = [](StrategyConfig& c) { c.useEma = false; c.useTrend = false; c.useEnsemble = true; };
  const auto htf = [](StrategyConfig& c) { c.useHtfBias = true; c.htfTimeframe = "4h"; c.htfEma = 50; };
  const std::vector<Case> cases = {
      {"4h base, one week", "4h", "1w", base, false, 0},
      {"4h base, one month", "4h", "1m", base, false, 1},
      {"4h base, one year", "4h", "1y", base, false, 1},
      {"4h ensemble, one week", "4h", "1w", ensemble, false, 0},
      {"4h ensemble, one month", "4h", "1m", ensemble, false, 0},
      {"4h ensemble, one year", "4h", "1y", ensemble, false, 1},
      {"15m session VWAP, one month", "15m", "1m", vwap, true, 1},
      {"15m HTF bias, one month", "15m", "1m", htf, false, 1},
      {"5m session VWAP, one week", "5m", "1w", vwap, true, 1},
      {"5m session VWAP, one month", "5m", "1m", vwap, true, 1},
      {"5m session profile, one week", "5m", "1w", vp, true, 1},
      {"5m session profile, one month", "5m", "1m", vp, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrategyConfig cfg = baseConfig();
    cfg.timeframe = c.timeframe;
    cfg.sampleWindow = c.window;
    c.family(cfg);
    const WindowedBars w = windowBars(baseSeries(c.timeframe), cfg);
    const std::size_t s = firstAtOrAfter(w.bars, w.from);
    ASSERT_LT(s, w.bars.size());
    // The lead is long enough: the window's first bar is the first the engine may trade on.
    EXPECT_GE(static_cast<double>(s), std::ceil(warmupIndex(normalizeConfig(cfg))));
    if (c.session) EXPECT_LE(w.bars.front().t, utcDayStart(w.from));

    const BacktestResult r = runBacktest(w.bars, cfg, from(w.from));
    EXPECT_GE(r.nTrades, c.minTrades);
    for (const Trade& t : r.trades) EXPECT_GE(t.entryTime, w.from) << t.id;
    ASSERT_FALSE(r.equity.empty());
    EXPECT_EQ(r.equity.front(), (EquityPoint{w.bars[s].t, cfg.capital}));
    ASSERT_FALSE(r.buyhold.empty());
    EXPECT_EQ(r.buyhold.front(), (EquityPoint{w.bars[s].t, cfg.capital}));
    EXPECT_DOUBLE_EQ(r.cagr, cagrFrom(r, w.bars[s].t, w.bars.back().t));
    // The figures-only run measures the same window.
    const BacktestResult figures = runBacktest(w.bars, cfg, RunOptions{false, TradeDetail::None, w.from});
    EXPECT_EQ(figures.final, r.final);
    EXPECT_EQ(figures.sharpe, r.sharpe);
    EXPECT_EQ(figures.maxDd, r.maxDd);
  }
}

}  // namespace
}  // namespace lodrin
