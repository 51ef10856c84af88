// End-to-end runs on the built-in 4-hour series. The first trades of each run were re-computed
// independently (EMA, Wilder ATR, sizing and costs by hand in a separate script) and agree.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/data/builtin_dataset.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/json/result_json.h"
#include "core/tests/committed_series.h"

namespace lodrin {
namespace {

struct TradeRow {
  const char* id;
  double entry, exit, pnl;
  int barsHeld;
  const char* reason;
};

void expectFirstTrades(const BacktestResult& r, const std::vector<TradeRow>& rows) {
  ASSERT_GE(r.trades.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Trade& t = r.trades[i];
    const TradeRow& e = rows[i];
    EXPECT_EQ(t.id, e.id);
    EXPECT_NEAR(t.entry, e.entry, 1e-6) << e.id;
    EXPECT_NEAR(t.exit, e.exit, 1e-6) << e.id;
    EXPECT_NEAR(t.pnl, e.pnl, 1e-6) << e.id;
    EXPECT_EQ(t.barsHeld, e.barsHeld) << e.id;
    EXPECT_EQ(t.reason, e.reason) << e.id;
  }
}

TEST(EngineDataset, BaseConfigurationFirstTrades) {
  const auto r = runBacktest(testing::committed4h(), baseConfig());
  // A long stopped out after 2 bars, then shorts under the 200 EMA, the first closed by the
  // opposite EMA cross after 94 bars.
  expectFirstTrades(r, {
                           {"1582113600-long-0", 10214.0213, 9764.10666255178, -102.13995180482922, 2, "stop"},
                           {"1583640000-short-1", 8755.1244, 6464.44638, 750.8437740260172, 94, "signal_exit"},
                           {"1585497600-short-2", 6123.88755, 6583.395289471578, -107.77601146984658, 7, "stop"},
                           {"1585771200-short-3", 6195.58038, 6640.539899079164, -106.72939423151676, 1, "stop"},
                           {"1586764800-short-4", 6694.23051, 7078.192201205284, -105.99788469547619, 18, "stop"},
                       });
  EXPECT_NEAR(r.trades[0].rMultiple, -1.0213995180482922, 1e-9);
}

TEST(EngineDataset, ClearedConfigurationFirstTrades) {
  // Fixed margin 5 × 40: every notional is 200; 0.4 % stop and 0.75 % take-profit from the open.
  // After the two stops the account holds 4.37 USDC, less than the margin of 5: the next setup's
  // fill (1595404800) is refused and nothing trades any more.
  const auto r = runBacktest(testing::committed4h(), clearedConfig());
  expectFirstTrades(r, {
                           {"1586001600-long-0", 6692.2, 6742.3915, 1.326552, 1, "take_profit"},
                           {"1590681600-long-1", 9495.0, 9457.02, -0.9724544, 1, "stop"},
                           {"1592942400-long-2", 9647.1, 9608.5116, -0.9724544, 2, "stop"},
                       });
  EXPECT_EQ(r.trades.size(), 3u);
  EXPECT_EQ(r.exhaustedAt, std::optional<std::int64_t>(1595404800));
  for (const auto& t : r.trades) EXPECT_NEAR(t.notional, 200, 1e-9) << t.id;
}

TEST(EngineDataset, HeikinAshiTouchFirstTrades) {
  // The SCALPING preset's signal part on 4-hour bars: HA marubozu beyond EMA 34, fill at the touch
  // of EMA 8 within 8 bars, percent stop (clamped to the 1.4 % take-profit), cooldown 8 bars.
  StrategyConfig c;
  for (const Preset& p : presets())
    if (p.id == "scalping") c = p.cfg;
  c.timeframe = "4h";
  c.sampleWindow = "all";
  const auto r = runBacktest(testing::committed4h(), c);
  expectFirstTrades(r, {
                           {"1578499200-long-0", 8116.11154717505, 8000.885648351213, -106.78406102695052, 1, "stop"},
                           {"1578686400-long-1", 8004.906332682948, 8115.351788659509, 90.71273950188547, 1, "take_profit"},
                           {"1578715200-long-2", 8049.629452610672, 8160.691963324395, 91.53793793091862, 3, "take_profit"},
                           {"1578844800-long-3", 8109.6806937314595, 8221.571744646892, 92.35910240710217, 8, "take_profit"},
                           {"1579060800-long-4", 8606.30438936253, 8725.047466801845, 93.17948899255741, 1, "take_profit"},
                       });
}

TEST(EngineDataset, DailyEmaBiasFirstTrades) {
  // The base configuration under a daily EMA-50 bias (warm-up 6 × 58 + 5 = 353 bars): the early
  // 2020 long is gone, the shorts under a bearish daily close remain.
  StrategyConfig c = baseConfig();
  c.useHtfBias = true;
  c.htfTimeframe = "1d";
  c.htfMode = "ema";
  c.htfEma = 50;
  const auto r = runBacktest(testing::committed4h(), c);
  expectFirstTrades(r, {
                           {"1583640000-short-0", 8755.1244, 6464.44638, 758.6626635257927, 94, "signal_exit"},
                           {"1585497600-short-1", 6123.88755, 6583.395289471578, -108.89833378716537, 7, "stop"},
                           {"1585771200-short-2", 6195.58038, 6640.539899079164, -107.8408176310871, 1, "stop"},
                           {"1586764800-short-3", 6694.23051, 7078.192201205284, -107.10169054206392, 18, "stop"},
                           {"1587484800-short-4", 6828.11712, 7152.1379793015185, -106.36222384300163, 6, "stop"},
                       });
}

TEST(EngineDataset, DeterministicWithUniqueIdsAndOrderedTrades) {
  StrategyConfig cfg = baseConfig();
  cfg.useMacd = true;
  cfg.useRsi = true;
  cfg.usePartial = true;
  cfg.useBe = true;
  cfg.trailAtr = 1.5;
  cfg.timeStopBars = 30;
  cfg.tpAtr = 4;
  const auto a = runBacktest(testing::committed4h(), cfg);
  const auto b = runBacktest(testing::committed4h(), cfg);
  EXPECT_EQ(a, b);
  std::set<std::string> ids;
  std::int64_t lastExit = 0;
  for (const auto& t : a.trades) {
    EXPECT_TRUE(ids.insert(t.id).second) << t.id;
    EXPECT_GE(t.exitTime, lastExit);
    EXPECT_GE(t.exitTime, t.entryTime);
    lastExit = t.exitTime;
  }
}

// A search's lighter runs skip curves, trade ids or the whole trade list; every figure stays the
// double of the full run.
TEST(EngineDataset, LighterRunsKeepEveryFigure) {
  StrategyConfig managed = baseConfig();
  managed.usePartial = true;
  managed.useBe = true;
  managed.trailAtr = 1.5;
  managed.timeStopBars = 30;
  StrategyConfig scalping;
  for (const Preset& p : presets())
    if (p.id == "scalping") scalping = p.cfg;
  scalping.timeframe = "4h";
  const std::vector<std::pair<const char*, StrategyConfig>> configs = {
      {"base", baseConfig()}, {"cleared", clearedConfig()}, {"managed", managed}, {"scalping", scalping}};
  for (const auto& [name, cfg] : configs) {
    const BacktestResult full = runBacktest(testing::committed4h(), cfg);
    ASSERT_FALSE(full.trades.empty()) << name;

    BacktestResult figures = runBacktest(testing::committed4h(), cfg, kFiguresOnly);
    EXPECT_TRUE(figures.equity.empty() && figures.buyhold.empty() && figures.trades.empty()) << name;
    figures.equity = full.equity;
    figures.buyhold = full.buyhold;
    figures.trades = full.trades;
    EXPECT_EQ(figures, full) << name;

    BacktestResult numbers = runBacktest(testing::committed4h(), cfg, {.curves = true, .trades = TradeDetail::Numbers});
    BacktestResult withoutIds = full;
    for (Trade& t : withoutIds.trades) t.id.clear();
    EXPECT_EQ(numbers, withoutIds) << name;
  }
}

// A held bar whose stop cannot move (no trailing; partial and break-even off or done) takes a short
// way through the loop while it only pays funding and marks. A trailing stop that never arms keeps
// every bar on the full steps: both must give the same result to the last bit, whatever ends the
// stretches (stops, take-profits, time stops, opposite exits, funding, the HA arming beside them).
TEST(EngineDataset, HeldBarsGiveTheSameResultWithoutTheShortWay) {
  struct Row {
    const char* name;
    void (*change)(StrategyConfig&);
    RunOptions options = {};
  };
  const Row rows[] = {
      {"base record", [](StrategyConfig&) {}},
      {"take-profit and cooldown", [](StrategyConfig& c) { c.tpAtr = 3, c.cooldownBars = 3; }},
      {"time stop", [](StrategyConfig& c) { c.timeStopBars = 12; }},
      {"no opposite exit", [](StrategyConfig& c) { c.oppositeExit = false; }},
      {"partial and break-even, steady once done",
       [](StrategyConfig& c) { c.usePartial = true, c.partialAt = 2, c.useBe = true, c.bePct = 1; }},
      {"Heikin-Ashi break first", [](StrategyConfig& c) { c = applyHaPreset(c, haPresets()[0]), c.haBreakFirst = true; }},
      {"fixed margin (ends at its first loss)", [](StrategyConfig& c) { c.capital = 100, c.leverage = 20, c.tpPct = 2; }},
      {"figures only", [](StrategyConfig&) {}, kFiguresOnly},
      {"trading from 2022", [](StrategyConfig&) {}, {.tradeFrom = 1640995200}},
  };
  for (const Row& row : rows) {
    StrategyConfig steady = baseConfig();
    row.change(steady);
    StrategyConfig stepped = steady;
    stepped.trailAtr = 1;
    stepped.trailArmAtr = std::numeric_limits<double>::infinity();
    const BacktestResult a = runBacktest(testing::committed4h(), steady, row.options);
    const BacktestResult b = runBacktest(testing::committed4h(), stepped, row.options);
    EXPECT_GT(a.nTrades, 0) << row.name;
    EXPECT_EQ(resultToJson(a).dump(), resultToJson(b).dump()) << row.name;
  }
}

}  // namespace
}  // namespace lodrin
