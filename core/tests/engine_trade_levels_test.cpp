/*
 * Runs full backtests on the last 3000 bars of the built-in 4h series and checks that tradeLevels,
 * fed the same normalized config, prepared series and trade records, returns one level entry per
 * trade. It also checks that the stops and take-profits it reports are the prices those exits
 * filled at once slippage is taken out. Two configurations are tried: a plain ATR target, and one
 * with partial closes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/data/builtin_dataset.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/engine/trade_levels.h"

namespace lodrin {
namespace {

// Stops and take-profits read back from the records are the prices the exits filled at.
TEST(TradeLevels, MatchTheExitsTheyCaused) {
  const Series all = base4h();
  // A span over the final 3000 bars of the series; the Series must outlive it, which holds because
  // `all` lives for the whole test.
  const std::span<const Bar> bars(all.end() - 3000, all.end());
  struct Row {
    const char* name;
    double tpAtr;
    bool partial;
  };
  for (const Row& row : {Row{"stop and ATR target", 3.0, false}, Row{"with partial closes", 4.0, true}}) {
    StrategyConfig cfg = baseConfig();
    cfg.trailAtr = 0;
    cfg.useBe = false;
    cfg.tpAtr = row.tpAtr;
    cfg.usePartial = row.partial;
    cfg.partialAt = 1.5;
    cfg.partialPct = 50;
    cfg.slipBps = 2;
    const StrategyConfig normalized = normalizeConfig(cfg);
    const PreparedSeries series = prepareSeries(bars, normalized);
    const BacktestResult result = runBacktestPrepared(bars, normalized, series);
    const auto levels = tradeLevels(bars, normalized, series, result.trades);
    ASSERT_EQ(levels.size(), result.trades.size());
    int stops = 0, targets = 0, partials = 0;
    // slipBps is in basis points, so 2 bps becomes 0.0002.
    const double slip = normalized.slipBps / 10000;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const Trade& t = result.trades[i];
      const bool isLong = t.side == "long";
      // The test takes a long exit to fill at level × (1 − slip) and a short at level × (1 +
      // slip), so dividing undoes it: a long stop at 100 fills at 99.98, and 99.98 / 0.9998 gives
      // back 100.
      const double unslipped = isLong ? t.exit / (1 - slip) : t.exit / (1 + slip);
      // Stop exits are only compared when a stop level was reported for that trade.
      if (t.reason == "stop" && levels[i].stop) {
        EXPECT_NEAR(*levels[i].stop, unslipped, unslipped * 1e-9) << row.name << " trade " << t.id;
        ++stops;
      }
      if (t.reason == "take_profit") {
        ASSERT_TRUE(levels[i].takeProfit) << row.name << " trade " << t.id;
        EXPECT_NEAR(*levels[i].takeProfit, unslipped, unslipped * 1e-12) << row.name << " trade " << t.id;
        ++targets;
      }
      // A partial close is followed by the record for the rest of the same position, and both must
      // report the same stop.
      if (t.reason == "partial") {
        ASSERT_LT(i + 1, levels.size());
        ASSERT_TRUE(levels[i].stop && levels[i + 1].stop);
        EXPECT_NEAR(*levels[i].stop, *levels[i + 1].stop, t.entry * 1e-9) << row.name << ": one position, one stop";
        ++partials;
      }
      // Any reported stop lies on the losing side of the entry: below it for longs, above it for
      // shorts.
      if (levels[i].stop) {
        EXPECT_TRUE(isLong ? *levels[i].stop < t.entry : *levels[i].stop > t.entry) << t.id;
      }
    }
    // Each row must produce at least one stop exit and one target exit, so neither comparison
    // passes vacuously.
    EXPECT_GT(stops, 0) << row.name;
    EXPECT_GT(targets, 0) << row.name;
    if (row.partial) {
      EXPECT_GT(partials, 0);
    }
  }
}

}  // namespace
}  // namespace lodrin
