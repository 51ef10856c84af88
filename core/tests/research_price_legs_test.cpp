/*
 * Tests the price-leg finder and the configs built from it. The tests below require findPriceLegs
 * to report only moves of about the given size: between 0.85 and 1.75 times it, reached within 13
 * bars, with a retrace of at most 0.32 times it, no CHOCH strictly inside, and a bar between legs.
 * legConfig turns legs into a strategy, taking direction from the leg counts and the stop from
 * volatility. applyFixed overlays values the user fixed, and priceLegSearch combines both with
 * lock handling. Synthetic ramps make the expected legs exact, while the builtin series checks the
 * rules on real data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/builtin_dataset.h"
#include "core/engine/config.h"
#include "core/indicators/market_structure.h"
#include "core/research/price_legs.h"
#include "engine_fixtures.h"

namespace lodrin {
namespace {

using testing::quietBars;
using testing::setBar;

// Bars rising by `step` per bar from bar 8 on, without wicks against the move.
std::vector<Bar> ramp(std::size_t n, double step, double price = 10000) {
  // The first 8 bars stay flat. From bar 8 each bar opens at its low and closes at its high, one
  // step up, so the ramp never pulls back.
  auto bars = quietBars(n, price);
  double p = price;
  for (std::size_t i = 8; i < n; ++i, p += step) setBar(bars, i, p, p + step, p, p + step);
  return bars;
}

// A minimal leg with only side, start, end and bars set.
PriceLeg leg(const char* side, std::size_t start) {
  PriceLeg l;
  l.side = side, l.start = l.end = start, l.bars = 1;
  return l;
}

TEST(FindPriceLegs, FewerThan30BarsHaveNoLegs) {
  // 29 bars give no legs even though the ramp moves far enough; 30 bars do.
  EXPECT_TRUE(findPriceLegs(ramp(29, 20), 100).empty());
  EXPECT_FALSE(findPriceLegs(ramp(30, 20), 100).empty());
}

TEST(FindPriceLegs, TheSizeMustBeReachedWithin13Bars) {
  // 0.85 × 130 reached exactly on the 13th bar of each start: legs of 13 bars, a bar apart.
  const auto legs = findPriceLegs(ramp(40, 8.5), 130);
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_EQ(legs[0].side, "long");
  EXPECT_EQ(legs[0].start, 8u);
  EXPECT_EQ(legs[0].end, 20u);
  EXPECT_EQ(legs[0].bars, 13);
  EXPECT_EQ(legs[1].start, 22u);
  // Reached only on the 14th bar: never a leg.
  EXPECT_TRUE(findPriceLegs(ramp(40, 110.5 / 14), 130).empty());
}

// Bar 9 drops from the high of 10060 to 10020, a pullback of 40, more than 0.32 × 100 = 32, so no
// leg counts from bar 8. From bar 10, four bars of 25 make a move of exactly 100. The flat bars
// that follow add nothing.
TEST(FindPriceLegs, APullBackAbove32PercentEndsTheLongLegFromThatStart) {
  auto bars = quietBars(40, 10000);
  setBar(bars, 8, 10000, 10060, 10000, 10060);
  setBar(bars, 9, 10060, 10060, 10020, 10020);  // 40 back from the high: more than 32
  double p = 10020;
  for (std::size_t i = 10; i < 14; ++i, p += 25) setBar(bars, i, p, p + 25, p, p + 25);
  for (std::size_t i = 14; i < 40; ++i) setBar(bars, i, p, p + 0.1, p - 0.1, p);
  const auto legs = findPriceLegs(bars, 100);
  ASSERT_EQ(legs.size(), 1u);
  EXPECT_EQ(legs[0].start, 10u);
  EXPECT_EQ(legs[0].end, 13u);
  EXPECT_DOUBLE_EQ(legs[0].move, 100);
  EXPECT_DOUBLE_EQ(legs[0].retrace, 25);
}

// On real bars: every leg within the size limits, without a CHOCH strictly inside, a bar apart.
TEST(FindPriceLegs, LegsOfTheBuiltinSeriesKeepTheRules) {
  const Series all = base4h();
  const std::vector<Bar> bars(all.end() - 3000, all.end());
  std::vector<double> o, h, l, c;
  for (const Bar& b : bars) o.push_back(b.o), h.push_back(b.h), l.push_back(b.l), c.push_back(b.c);
  const auto choch = marketStructure(o, h, l, c, {}, {}, 5).choch;
  // The leg size to search for.
  const double S = 600;
  const auto legs = findPriceLegs(bars, S);
  ASSERT_GT(legs.size(), 20u);
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const PriceLeg& g = legs[i];
    EXPECT_GE(g.move, 0.85 * S);
    EXPECT_LE(g.move, 1.75 * S);
    EXPECT_LE(g.retrace, 0.32 * S);
    EXPECT_EQ(g.bars, static_cast<int>(g.end - g.start + 1));
    EXPECT_LE(g.bars, 13);
    // Only the interior bars are checked, so a CHOCH on the start or end bar is allowed.
    for (std::size_t k = g.start + 1; k < g.end; ++k) EXPECT_EQ(choch[k], 0) << "leg " << i << " bar " << k;
    // Consecutive legs must leave at least one bar between them.
    if (i > 0) EXPECT_GE(g.start, legs[i - 1].end + 2);
    EXPECT_EQ(g.t0, bars[g.start].t);
  }
}

// Six long legs against two short ones allow longs. Per the inline comment, 2 short legs fall
// below max(2, 0.6 × 6 = 3.6), so shorts stay off. The config is named after the leg size and gets
// a cooldown of 1 bar.
TEST(LegConfig, DirectionsFollowTheLegCounts) {
  const auto bars = quietBars(300, 60000);
  std::vector<PriceLeg> legs;
  for (std::size_t i = 0; i < 6; ++i) legs.push_back(leg("long", 40 + i * 20));
  legs.push_back(leg("short", 200));
  legs.push_back(leg("short", 220));
  StrategyConfig c = legConfig(baseConfig(), bars, legs, 600, {});
  EXPECT_TRUE(c.allowLong);
  EXPECT_FALSE(c.allowShort);  // 2 < max(2, 3.6)
  EXPECT_TRUE(c.useSt);  // quiet bars: the Supertrend points up at every start
  if (c.useEma) EXPECT_FALSE(c.emaCrossDown);
  EXPECT_EQ(c.name, "Preissprung 600");
  EXPECT_EQ(c.cooldownBars, 1);

  // A single long leg still allows longs.
  const std::vector<PriceLeg> one{leg("long", 100)};
  c = legConfig(baseConfig(), bars, one, 600, {});
  EXPECT_TRUE(c.allowLong);  // through the second clause
  EXPECT_FALSE(c.allowShort);
}

TEST(LegConfig, TakeProfitFromTheMoveAndStopFromTheVolatility) {
  struct Row {
    double halfRange, leverage;
    bool useAtr;
    double stop;
  };
  // Close 60,000 and amount 600: P = 1 %. A range of 300 is an ATR of 0.5 %, of 120 one of 0.2 %.
  const std::vector<Row> rows{
      {150, 5, true, 0.9},                       // min(round(0.45 × 1 / 0.5, 1), 2) × ATR
      {60, 5, false, 0.45},                      // percent stop 0.45, under the cap
      {60, 125, false, safeStopPct(125)},         // capped for the leverage
  };
  for (const Row& row : rows) {
    auto bars = quietBars(300, 60000);
    // Each bar's range becomes 2 × halfRange around 60,000, which sets the ATR the stop is derived
    // from.
    for (Bar& b : bars) b.h = 60000 + row.halfRange, b.l = 60000 - row.halfRange;
    StrategyConfig cfg = baseConfig();
    cfg.leverage = row.leverage;
    const std::vector<PriceLeg> legs{leg("long", 100), leg("long", 150)};
    const StrategyConfig c = legConfig(cfg, bars, legs, 600, {});
    // The take-profit equals the leg size as a percent of the close: 600 of 60,000 is 1 %.
    EXPECT_EQ(c.tpPct, 1) << row.halfRange;
    EXPECT_EQ(c.useAtr, row.useAtr) << row.halfRange;
    EXPECT_DOUBLE_EQ(c.stopAtr, row.stop) << row.halfRange << " at " << row.leverage << "x";
    EXPECT_EQ(c.trailAtr, 0);
    FixedValues fixed;
    fixed.tpPct = 0.5;
    fixed.slPct = 0.3;
    // With a fixed take-profit and stop supplied, legConfig keeps the incoming config's values for
    // both instead of deriving them.
    const StrategyConfig kept = legConfig(cfg, bars, legs, 600, fixed);
    EXPECT_EQ(kept.tpPct, cfg.tpPct);
    EXPECT_EQ(kept.stopAtr, cfg.stopAtr);
  }
}

TEST(ApplyFixed, ValuesThatPassTheirTestsReplaceTheConfiguration) {
  StrategyConfig cfg = baseConfig();
  cfg.leverage = 40, cfg.tpPct = 1;
  // Empty FixedValues leave the config unchanged.
  EXPECT_EQ(applyFixed(cfg, {}), cfg);

  FixedValues f;
  f.slPct = 3;  // beyond the safe stop of 40x
  // A fixed stop of 3 % at 40x is capped to safeStopPct(40), about 0.885. It becomes a plain
  // percent stop with trailing switched off.
  StrategyConfig c = applyFixed(cfg, f);
  EXPECT_FALSE(c.useAtr);
  EXPECT_DOUBLE_EQ(c.stopAtr, safeStopPct(40));
  EXPECT_NEAR(c.stopAtr, 0.885, 1e-12);
  EXPECT_EQ(c.trailAtr, 0);

  f = {};
  // A fixed capital also turns on sizeByLeverage. A leverage below 1 is ignored, but a take-profit
  // of 0 is applied as given.
  f.capital = 50, f.leverage = 0.5, f.tpPct = 0;
  c = applyFixed(cfg, f);
  EXPECT_EQ(c.capital, 50);
  EXPECT_TRUE(c.sizeByLeverage);
  EXPECT_EQ(c.leverage, 40);  // below 1: not applied
  EXPECT_EQ(c.tpPct, 0);
}

TEST(PriceLegSearch, NoLegsKeepsTheSignalsAndSaysSo) {
  // 25 bars are under the 30 needed for any leg. The search therefore tests only the starting
  // config, keeps its signals, still applies the fixed capital, and explains why in the summary,
  // with the amount written as 1.500.
  const auto bars = quietBars(25, 60000);
  Evaluator ev;
  FixedValues f;
  f.capital = 80;
  const SearchOutcome out = priceLegSearch(baseConfig(), bars, 1500, f, ev);
  EXPECT_EQ(out.summary,
            "Keine sauberen Sprünge von 1.500 USDC ohne Rücksetzer/CHOCH auf 4h in diesem Fenster. Timeframe oder Sprung "
            "anpassen.");
  EXPECT_EQ(out.tested, 1);
  EXPECT_EQ(out.cfg.capital, 80);
  EXPECT_TRUE(out.cfg.useEma);
  EXPECT_FALSE(out.wf.has_value());
}

TEST(PriceLegSearch, FixedValuesStayWithOpenLocksAndRevertWithClosedOnes) {
  const Series all = base4h();
  const std::vector<Bar> bars(all.end() - 1500, all.end());
  FixedValues f;
  f.tpPct = 0.5, f.slPct = 0.3, f.leverage = 20;
  StrategyConfig cfg = baseConfig();
  cfg.tpPct = 2, cfg.stopAtr = 2.5, cfg.useAtr = true;
  cfg.lockTp = cfg.lockStop = cfg.lockLeverage = false;
  Evaluator ev;
  // With locks open, the fixed values replace take-profit, stop (switched to percent) and
  // leverage, and the summary marks each one "(fix)".
  const SearchOutcome open = priceLegSearch(cfg, bars, 600, f, ev);
  EXPECT_EQ(open.cfg.tpPct, 0.5);
  EXPECT_FALSE(open.cfg.useAtr);
  EXPECT_EQ(open.cfg.stopAtr, 0.3);
  EXPECT_EQ(open.cfg.leverage, 20);
  EXPECT_NE(open.summary.find("TP 0.5 % (fix)"), std::string::npos) << open.summary;
  EXPECT_NE(open.summary.find("SL 0.3 % (fix)"), std::string::npos);
  EXPECT_NE(open.summary.find("20x (fix)"), std::string::npos);
  EXPECT_NE(open.summary.find(" saubere Sprünge ("), std::string::npos);

  cfg.lockTp = cfg.lockStop = cfg.lockLeverage = true;
  // With locks closed, the config's own take-profit and ATR stop return, yet the summary still
  // names the fixed values. The fixed values set no capital, so the backtest starts with the
  // config's capital.
  const SearchOutcome closed = priceLegSearch(cfg, bars, 600, f, ev);
  EXPECT_EQ(closed.cfg.tpPct, 2);
  EXPECT_EQ(closed.cfg.stopAtr, 2.5);
  EXPECT_TRUE(closed.cfg.useAtr);
  EXPECT_NE(closed.summary.find("TP 0.5 % (fix)"), std::string::npos) << closed.summary;
  EXPECT_NE(closed.summary.find("SL 0.3 % (fix)"), std::string::npos);
  EXPECT_EQ(closed.result.initial, cfg.capital);
}

}  // namespace
}  // namespace lodrin
