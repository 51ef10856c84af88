// The bar loop: fills, exits and their priority, costs, funding, liquidation and the trade records,
// on hand-built bars with hand-set signal series.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/tests/engine_fixtures.h"

namespace lodrin {
namespace {

using namespace lodrin::testing;

// Number of bars in most tests: enough room after the fill at bar 41 for held bars before the
// end-of-data flatten on bar 59.
constexpr std::size_t kN = 60;
constexpr std::size_t kSignal = 40;  // the cross happens on this bar's close
constexpr std::size_t kFill = 41;    // and fills at this bar's open

// Builds the expected trade id from the bar's timestamp (kStart plus bar × k4h, the spacing of the
// quiet series), the side and a counter. For example, idOf(kFill, "long", "0") gives "<time of bar
// 41>-long-0".
std::string idOf(std::size_t bar, const char* side, const std::string& number) {
  return std::to_string(kStart + static_cast<std::int64_t>(bar) * k4h) + "-" + side + "-" + number;
}

// The fill bar's ATR sets the stop. With ATR 2 the stop sits at 96.5, so the low of 97 on bar
// kFill + 1 misses it and the trade runs to the end of the data. With the signal bar's ATR of 1
// the stop would sit at 98.5, and that low would stop the trade out. The expected entry equals the
// open exactly, so emaOnly applies no slippage here.
TEST(EngineLoop, SignalOnCloseFillsAtNextOpenWithTheFillBarsAtr) {
  auto bars = quietBars(kN);
  bars[kFill].o = 100.5;
  auto s = emaSeries(kN, {{kSignal, kN}});
  s.atr[kSignal] = 1;
  s.atr[kFill] = 2;  // stop = 100.5 − 2 × 2 = 96.5, not 98.5
  setBar(bars, kFill + 1, 100, 100.1, 97, 100);
  const auto r = runWith(bars, emaOnly(), s);
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].entryTime, bars[kFill].t);
  EXPECT_DOUBLE_EQ(r.trades[0].entry, 100.5);
  EXPECT_EQ(r.trades[0].reason, "eod_flatten");
  EXPECT_EQ(r.trades[0].id, idOf(kFill, "long", "0"));
}

// One exit case checked on the first bar after the fill, with the reason and level the engine must
// report.
struct ExitRow {
  const char* name;
  bool isShort;
  double o, h, l, c;  // the bar after the fill
  const char* reason;
  double level;       // exit level before slippage
};

class ExitInsideOneBar : public ::testing::TestWithParam<ExitRow> {};

// With 1 bp of slippage, every price moves against the trade: a long enters at 100 × 1.0001 and
// exits at level × 0.9999, and a short does the reverse. The exit price is the level even when the
// bar opens beyond it.
TEST_P(ExitInsideOneBar, StopWinsAndFillsAtTheLevel) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.slipBps = 1;
  cfg.useAtr = true;
  cfg.tpAtr = 3;  // entry 100 (before slippage): stop 98 / 102, take-profit 103 / 97
  PreparedSeries s = emaSeries(kN);
  // The short case steps the fast series down from 3.0 to 1.0 at kSignal. The long case uses
  // emaSeries' range starting at kSignal instead.
  if (row.isShort) {
    s.emaFast.assign(kN, 3.0);
    for (std::size_t i = kSignal; i < kN; ++i) s.emaFast[i] = 1.0;
  } else {
    s = emaSeries(kN, {{kSignal, kN}});
  }
  // The bar after the fill is the first bar whose range is tested against the stop and
  // take-profit.
  setBar(bars, kFill + 1, row.o, row.h, row.l, row.c);
  const auto r = runWith(bars, cfg, s);
  ASSERT_GE(r.trades.size(), 1u);
  const Trade& t = r.trades[0];
  EXPECT_EQ(t.reason, row.reason);
  EXPECT_EQ(t.exitTime, bars[kFill + 1].t);
  const double slip = 0.0001;
  EXPECT_DOUBLE_EQ(t.exit, row.isShort ? row.level * (1 + slip) : row.level * (1 - slip));
  EXPECT_DOUBLE_EQ(t.entry, row.isShort ? 100 * (1 - slip) : 100 * (1 + slip));
}

// In the "both_in_range" rows the bar spans the stop and the take-profit, and the stop wins. In
// the gap rows the open lies beyond a level, yet the fill is still at the level.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExitInsideOneBar,
    ::testing::Values(ExitRow{"long_both_in_range", false, 100, 104, 97, 100, "stop", 98},
                      ExitRow{"long_gap_below_stop", false, 95, 96, 94, 95, "stop", 98},
                      ExitRow{"long_take_profit", false, 100, 103.5, 99, 101, "take_profit", 103},
                      ExitRow{"long_gap_above_tp", false, 105, 106, 104, 105, "take_profit", 103},
                      ExitRow{"short_both_in_range", true, 100, 103, 96, 100, "stop", 102},
                      ExitRow{"short_gap_above_stop", true, 105, 106, 104, 105, "stop", 102},
                      ExitRow{"short_take_profit", true, 100, 101, 96.5, 99, "take_profit", 97}),
    [](const auto& info) { return std::string(info.param.name); });

// The fill bar spans 90 to 110, covering both the stop of 98 and the take-profit of 103. The trade
// still lasts to the end of the data, so the fill bar's high and low are never checked.
TEST(EngineLoop, FillBarRangeIsNeverTestedAgainstStopOrTakeProfit) {
  auto bars = quietBars(kN);
  setBar(bars, kFill, 100, 110, 90, 100);
  auto cfg = emaOnly();
  cfg.tpAtr = 3;
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, "eod_flatten");
}

// The high of 100.6 reaches the partial target at 100.5 on the first held bar. The second bar
// touches it again, but no second partial is taken. The remaining half ends at the end-of-data
// flatten.
TEST(EngineLoop, PartialAtTheTargetOnceThenTheRest) {
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.slipBps = 1;
  cfg.usePartial = true;
  cfg.partialPct = 50;
  cfg.partialAt = 0.5;
  bars[kFill].o = 100 / 1.0001;  // entry after slippage: 100
  setBar(bars, kFill + 1, 100, 100.6, 99.9, 100.2);
  setBar(bars, kFill + 2, 100, 100.7, 99.9, 100.2);  // a second touch takes no second partial
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_EQ(r.trades.size(), 2u);
  const Trade& partial = r.trades[0];
  EXPECT_EQ(partial.reason, "partial");
  // The partial's id carries "p0", while the remainder's id ends in "1".
  EXPECT_EQ(partial.id, idOf(kFill, "long", "p0"));
  EXPECT_NEAR(partial.entry, 100, 1e-9);
  EXPECT_NEAR(partial.exit, 100.5 * 0.9999, 1e-9);
  EXPECT_EQ(partial.exitTime, bars[kFill + 1].t);
  EXPECT_EQ(partial.barsHeld, 1);
  const Trade& rest = r.trades[1];
  EXPECT_EQ(rest.reason, "eod_flatten");
  EXPECT_EQ(rest.id, idOf(kFill, "long", "1"));
  // partialPct 50 splits the notional evenly, so the partial and the remainder carry equal
  // notionals.
  EXPECT_NEAR(rest.notional, partial.notional, 1e-9);  // half and half
}

// A margin of 5 at 40× gives a notional of 200 for every trade. The first trade's take-profit at 1
// % (101) is hit by the high of 101.2. The second trade enters at 101 on bar 48. There its stop is
// pulled in to 0.885 %, which is 100.106, and bar 49's low of 100 reaches it.
TEST(EngineLoop, FixedMarginSizeNeverCompoundsAndTheStopIsPulledIn) {
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.capital = 5;
  cfg.leverage = 40;
  cfg.sizeByLeverage = true;
  cfg.stopAtr = 2;  // 2 % of 100: wider than the safe stop of 0.885 % at 40×
  cfg.allowShort = false;
  cfg.tpPct = 1;
  // Two trades: the first wins (so the account still carries the margin), the second has the same
  // size at another price and stops out at the pulled-in stop.
  setBar(bars, kFill + 1, 100, 101.2, 99.9, 100);
  bars[48].o = 101;
  setBar(bars, 49, 101, 101.1, 100, 100.5);
  // The first cross range runs from kSignal to 45. The fresh cross at 47 fills at bar 48's open.
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, 45}, {47, kN}}));
  ASSERT_EQ(r.trades.size(), 2u);
  EXPECT_EQ(r.trades[0].reason, "take_profit");
  EXPECT_EQ(r.trades[1].reason, "stop");
  EXPECT_NEAR(r.trades[1].exit, 101 * (1 - 0.00885), 1e-9);
  // The win does not grow the size: both trades keep a notional of 200 and a margin of 5.
  for (const auto& t : r.trades) {
    EXPECT_NEAR(t.notional, 200, 1e-9) << t.id;
    EXPECT_NEAR(t.margin, 5, 1e-9) << t.id;
  }
}

// An isolated account never loses more than it holds: in fixed-margin mode a position opens only
// while the cash covers its margin, and once it does not, the run trades no more.
struct RuinRow {
  // A ruin case: fixedMargin picks 5 × 40 fixed-margin sizing or risk sizing, and the remaining
  // fields hold the expected trade count, the exhaustion and the final equity.
  const char* name;
  bool fixedMargin;
  Bar afterFill;   // bar kFill + 1
  double fillClose;
  std::size_t trades;
  bool exhausted;  // at the second setup's fill (bar 48)
  double final;    // NaN: only checked to be above zero
};

class AccountRuin : public ::testing::TestWithParam<RuinRow> {};

TEST_P(AccountRuin, NoEntryWithoutMarginAndTheCurveStaysAboveZero) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  bars[kFill].c = row.fillClose;
  // Replaces bar kFill + 1 with the row's prices but keeps its timestamp.
  bars[kFill + 1] = {bars[kFill + 1].t, row.afterFill.o, row.afterFill.h, row.afterFill.l, row.afterFill.c, 1, 0};
  auto cfg = emaOnly();
  cfg.allowShort = false;
  if (row.fixedMargin) {
    cfg.capital = 5;
    cfg.leverage = 40;
    cfg.sizeByLeverage = true;
    cfg.tpPct = 1;
  } else {
    cfg.riskPct = 100;  // capped by 5× leverage: 500 BTC
    cfg.stopAtr = 30;   // a stop 30 % away loses more than the account holds
  }
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, 45}, {47, kN}}));
  // exhaustedAt is set only when a later setup is refused; here that is the second setup's fill at
  // bar 48.
  EXPECT_EQ(r.trades.size(), row.trades);
  EXPECT_EQ(r.exhaustedAt.has_value(), row.exhausted);
  if (row.exhausted) EXPECT_EQ(*r.exhaustedAt, bars[48].t);
  if (std::isnan(row.final)) {
    EXPECT_GT(r.final, 0);
  } else {
    EXPECT_NEAR(r.final, row.final, 1e-9);
  }
  // The equity curve never goes below zero, and the drawdown never goes past −100 %.
  for (const auto& p : r.equity) EXPECT_GE(p.v, 0) << p.t;
  EXPECT_GE(r.maxDd, -1);
}

// In the first row, the low of 99 stops the trade out and leaves less than the margin of 5, so bar
// 48 is refused. In the second row the trade wins and both trades happen. In the third, a fill-bar
// close of 50 liquidates down to zero. In the last, the low of 69 passes the stop at 70 and the
// loss would exceed the cash.
INSTANTIATE_TEST_SUITE_P(
    Rows, AccountRuin,
    ::testing::Values(
        RuinRow{"fixed_loss_leaves_less_than_the_margin", true, {0, 100, 100.1, 99, 99.5}, 100, 1, true, kNaN},
        RuinRow{"fixed_win_keeps_trading", true, {0, 100, 101.2, 99.9, 100}, 100, 2, false, kNaN},
        RuinRow{"fixed_gap_liquidation_ends_at_zero", true, {0, 100, 100.1, 99.9, 100}, 50, 1, true, 0},
        RuinRow{"risk_stop_beyond_the_cash_ends_at_zero", false, {0, 100, 100.1, 69, 100}, 100, 1, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Leverage 1 on a capital of 10000 gives a notional of 10000. The quantity is 10000 / 100.01 =
// 99.99 BTC. The entry fee is 10000 × 0.000432 = 4.32. Slippage costs 0.01 per BTC on each side.
// The exit fee is charged on the exit price of 99.99. A flat market is not in profit, so the time
// stop of 1 bar closes the trade.
TEST(EngineLoop, FlatRoundTripLosesBothFeesAndBothSlippages) {
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.capital = 10000;
  cfg.leverage = 1;
  cfg.sizeByLeverage = true;
  cfg.feePct = 0.0432;
  cfg.slipBps = 1;
  cfg.timeStopBars = 1;
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_GE(r.trades.size(), 1u);
  const Trade& t = r.trades[0];
  EXPECT_EQ(t.reason, "time_stop");
  EXPECT_NEAR(t.notional, 10000, 1e-9);
  // −0.02 × 99.99 BTC of slippage, 4.32 entry fee, 99.99 × 99.99 × 0.000432 exit fee.
  EXPECT_NEAR(t.pnl, -10.6389, 1e-4);
}

// One time-stop case: a per-bar drift of the closes and the expected exit reason and hold length.
struct TimeStopRow {
  const char* name;
  double drift;  // close change per bar after the fill
  const char* reason;
  int barsHeld;
};

class TimeStop : public ::testing::TestWithParam<TimeStopRow> {};

// From the fill on, each close is 100 + drift × (bars since the fill). After 10 bars a flat or
// losing trade is closed by the time stop. A winning trade is held instead, from bar 41 to bar 59,
// which is 18 bars.
TEST_P(TimeStop, ClosesOnlyWhenNotInProfit) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  for (std::size_t i = kFill; i < kN; ++i) {
    const double c = 100 + row.drift * static_cast<double>(i - kFill);
    setBar(bars, i, i == kFill ? 100 : c, c + 0.1, c - 0.1, c);
  }
  auto cfg = emaOnly();
  cfg.timeStopBars = 10;
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_GE(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, row.reason);
  EXPECT_EQ(r.trades[0].barsHeld, row.barsHeld);
}

INSTANTIATE_TEST_SUITE_P(Rows, TimeStop,
                         ::testing::Values(TimeStopRow{"flat", 0, "time_stop", 10},
                                           TimeStopRow{"losing", -0.01, "time_stop", 10},
                                           TimeStopRow{"winning", 0.05, "eod_flatten", 18}),
                         [](const auto& info) { return std::string(info.param.name); });

// One cooldown case: when the second cross comes relative to the stop-out bar, and whether it may
// trade.
struct CooldownRow {
  std::size_t crossAfterStop;  // bars after the stop-out bar of the second cross up
  bool trades;
};

class Cooldown : public ::testing::TestWithParam<CooldownRow> {};

// The low of 97 on bar kFill + 2 hits the stop at 98. With a cooldown of 3, crosses 0 to 2 bars
// later are ignored. A cross 3 or more bars later trades, and it fills at the next bar's open.
TEST_P(Cooldown, StopOutBlocksSetupsForCooldownBars) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  const std::size_t stopBar = kFill + 2;
  setBar(bars, stopBar, 100, 100.1, 97, 97.5);
  auto cfg = emaOnly();
  cfg.cooldownBars = 3;
  cfg.allowShort = false;
  const std::size_t cross = stopBar + row.crossAfterStop;
  // The first range ends at cross − 1 and a new one starts at cross, which makes a fresh cross on
  // that bar.
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, cross - 1}, {cross, kN}}));
  ASSERT_GE(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, "stop");
  EXPECT_EQ(r.trades.size(), row.trades ? 2u : 1u);
  if (row.trades) {
    EXPECT_EQ(r.trades[1].entryTime, bars[cross + 1].t);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Cooldown,
                         ::testing::Values(CooldownRow{0, false}, CooldownRow{1, false}, CooldownRow{2, false},
                                           CooldownRow{3, true}, CooldownRow{4, true}),
                         [](const auto& info) { return "cross_" + std::to_string(info.param.crossAfterStop) + "_after"; });

// The high of 104 reaches the take-profit at 103. The new cross on that same bar fills at the next
// open, despite cooldownBars 3.
TEST(EngineLoop, TakeProfitStartsNoCooldown) {
  auto bars = quietBars(kN);
  const std::size_t exitBar = kFill + 2;
  setBar(bars, exitBar, 100, 104, 99.9, 100);
  auto cfg = emaOnly();
  cfg.tpAtr = 3;
  cfg.cooldownBars = 3;
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, exitBar - 1}, {exitBar, kN}}));
  ASSERT_EQ(r.trades.size(), 2u);
  EXPECT_EQ(r.trades[0].reason, "take_profit");
  EXPECT_EQ(r.trades[1].entryTime, bars[exitBar + 1].t);  // the exit bar's own close sets up again
}

// One funding case: step is the bar spacing in seconds, stamped lists the bars carrying a rate,
// and charges is the expected number of charges.
struct FundingRow {
  const char* name;
  std::int64_t step;
  std::vector<std::size_t> stamped;  // bars carrying a funding rate
  int charges;
};

class Funding : public ::testing::TestWithParam<FundingRow> {};

// 140 bars, so the 5-minute rows reach bar 42 + 84.
TEST_P(Funding, ChargedAtMostOncePerSevenHours) {
  const auto& row = GetParam();
  constexpr std::size_t n = 140;
  auto bars = quietBars(n, 100, row.step);
  for (auto i : row.stamped) bars[i].f = 0.001;
  const auto r = runWith(bars, emaOnly(), emaSeries(n, {{kSignal, n}}));
  // A flat market: every fall of the equity after the fill is one funding charge.
  ASSERT_EQ(r.equity.size(), n);
  // Each charge is the rate × the quantity × the close of 100.
  const double quantity = r.trades.at(0).notional / r.trades.at(0).entry;
  int charges = 0;
  // The check starts after the fill bar, because the fill bar's own funding is never charged.
  for (std::size_t i = kFill + 1; i < n; ++i) {
    const double step = r.equity[i - 1].v - r.equity[i].v;
    if (step != 0) {
      EXPECT_NEAR(step, 0.001 * quantity * 100, 1e-9);
      ++charges;
    }
  }
  EXPECT_EQ(charges, row.charges);
}

// With 4-hour bars, stamps two bars apart (8 h) are each charged. On 5-minute bars, 84 bars is
// 25200 s, exactly 7 h, so both stamps are charged. At 83 bars the gap is under 7 h, so only the
// first stamp is charged.
INSTANTIATE_TEST_SUITE_P(
    Rows, Funding,
    ::testing::Values(FundingRow{"every_8h", k4h, {42, 44, 46, 48}, 4},
                      FundingRow{"consecutive_5m", 300, {42, 43, 44, 45}, 1},
                      FundingRow{"5m_7h_apart", 300, {42, 42 + 84}, 2},
                      FundingRow{"5m_under_7h_apart", 300, {42, 42 + 83}, 1},
                      FundingRow{"on_the_fill_bar", k4h, {kFill}, 0},
                      FundingRow{"no_position", k4h, {10, 20, 30}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The funding on the stop-out bar is charged at that bar's close of 97.5, not at the exit price of
// 98. It changes the final equity but leaves the trade's pnl unchanged.
TEST(EngineLoop, FundingOnTheExitBarIsCharged) {
  auto bars = quietBars(kN);
  setBar(bars, kFill + 2, 100, 100.1, 97, 97.5);  // stop-out bar
  bars[kFill + 2].f = 0.001;
  auto cfg = emaOnly();
  cfg.allowShort = false;
  const auto withFunding = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  bars[kFill + 2].f = 0;
  const auto without = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  const double quantity = without.trades.at(0).notional / without.trades.at(0).entry;
  EXPECT_NEAR(without.final - withFunding.final, 0.001 * quantity * 97.5, 1e-9);
  EXPECT_EQ(withFunding.trades[0].pnl, without.trades[0].pnl);  // funding is not part of pnl
}

// riskPct 100 is capped by 5× leverage to a notional of 50000 (500 BTC). A close of 80 on the fill
// bar liquidates the trade there, and the equity ends at exactly 0.
TEST(EngineLoop, RiskModeLiquidatesAtFivePercentOfCapitalOnTheFillBar) {
  auto bars = quietBars(kN);
  setBar(bars, kFill, 100, 100.1, 79.9, 80);  // not tested against the stop on the fill bar
  auto cfg = emaOnly();
  cfg.riskPct = 100;  // capped by 5× leverage: 500 BTC
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_GE(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, "liquidation");
  EXPECT_EQ(r.trades[0].exitTime, bars[kFill].t);
  EXPECT_NEAR(r.trades[0].notional, 50000, 1e-6);
  EXPECT_EQ(r.equity[kFill].v, 0);  // the cash never goes below zero at a liquidation
  EXPECT_EQ(r.final, 0);
}

// A stop at 70 sizes the trade at 333 BTC. The close of 71.2 is about 9600 down, so the trade is
// liquidated at that close, even though the low of 71 never reaches the stop. Nothing changes the
// equity after that bar.
TEST(EngineLoop, RiskModeLiquidatesOnAHeldBarWhoseLowStaysAboveTheStop) {
  auto bars = quietBars(kN);
  setBar(bars, kFill + 2, 100, 100.1, 71, 71.2);  // the stop sits at 70
  auto cfg = emaOnly();
  cfg.riskPct = 100;
  cfg.stopAtr = 30;  // 333 BTC: at the stop the account would lose all of its 10,000
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_GE(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, "liquidation");
  EXPECT_EQ(r.trades[0].exitTime, bars[kFill + 2].t);
  EXPECT_EQ(r.trades[0].barsHeld, 2);
  EXPECT_EQ(r.trades[0].exit, 71.2);
  EXPECT_EQ(r.equity[kFill + 2].v, r.final);
}

// Liquidation at 1.265 % below 100 is 98.735. A close of 98.73 passes it and 98.74 does not. The
// low of 98.7 is in both cases, so only the close decides.
TEST(EngineLoop, FixedMarginLiquidatesBeyondTheLeveragesDistance) {
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.capital = 5;
  cfg.leverage = 40;
  cfg.sizeByLeverage = true;
  cfg.allowShort = false;
  // 40×: liquidation at 1.265 % against the entry, tested on the fill bar's close.
  setBar(bars, kFill, 100, 100.1, 98.7, 98.73);
  auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_GE(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, "liquidation");
  setBar(bars, kFill, 100, 100.1, 98.7, 98.74);
  r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  EXPECT_EQ(r.trades.at(0).reason, "eod_flatten");  // 1.26 % against: not liquidated
}

// The flatten's trade pays 5 bp of slippage and the exit fee. The final equity is marked at the
// close of 101 without them, so it exceeds 10000 + pnl.
TEST(EngineLoop, EndOfDataFlattenKeepsTheLastMarkedEquity) {
  auto bars = quietBars(kN);
  bars[kN - 1].c = 101;
  auto cfg = emaOnly();
  cfg.slipBps = 5;
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_EQ(r.trades.size(), 1u);
  const Trade& t = r.trades[0];
  EXPECT_EQ(t.reason, "eod_flatten");
  EXPECT_EQ(t.exitTime, bars[kN - 1].t);
  EXPECT_DOUBLE_EQ(t.exit, 101 * (1 - 0.0005));
  // Final equity: marked at the close without the flatten's fee and slippage.
  const double quantity = t.notional / t.entry;
  const double entryFee = t.notional * 0.000432;
  EXPECT_NEAR(r.final, 10000 - entryFee + (101 - t.entry) * quantity, 1e-9);
  EXPECT_GT(r.final, 10000 + t.pnl);
}

// bePct 0.4 arms at 100.4, which the high of 100.5 reaches, and the stop then moves to the entry
// of 100. The next bar's low of 99.95 hits it, and the reason stays "stop".
TEST(EngineLoop, BreakEvenAndTrailingMoveTheStopAndStillReportStop) {
  {
    auto bars = quietBars(kN);
    auto cfg = emaOnly();
    cfg.useBe = true;
    cfg.bePct = 0.4;
    setBar(bars, kFill + 1, 100, 100.5, 100.05, 100.2);  // arms break-even
    setBar(bars, kFill + 2, 100.1, 100.2, 99.95, 100);  // back to the entry
    const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
    ASSERT_EQ(r.trades.size(), 1u);
    EXPECT_EQ(r.trades[0].reason, "stop");
    EXPECT_DOUBLE_EQ(r.trades[0].exit, 100);
    EXPECT_EQ(r.trades[0].exitTime, bars[kFill + 2].t);
  }
  {
    auto bars = quietBars(kN);
    auto cfg = emaOnly();
    cfg.trailAtr = 1;
    cfg.trailArmAtr = 1;
    setBar(bars, kFill + 1, 101.3, 102, 101.2, 101.5);  // profit 1.5 ≥ 1 unit: stop to 102 − 1
    setBar(bars, kFill + 2, 101.5, 101.6, 100.9, 101);
    const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
    ASSERT_EQ(r.trades.size(), 1u);
    EXPECT_EQ(r.trades[0].reason, "stop");
    EXPECT_DOUBLE_EQ(r.trades[0].exit, 101);
    EXPECT_EQ(r.trades[0].exitTime, bars[kFill + 2].t);
  }
}

// The single range ends at 45, so the fast series falls back on bar 45. The trade exits at that
// bar's close of 100.05. allowShort is false, so no short opens in its place.
TEST(EngineLoop, OppositeSignalExitsAtTheClose) {
  auto bars = quietBars(kN);
  bars[45].c = 100.05;
  auto cfg = emaOnly();
  cfg.oppositeExit = true;
  cfg.allowShort = false;
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, 45}}));
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, "signal_exit");
  EXPECT_EQ(r.trades[0].exitTime, bars[45].t);
  EXPECT_DOUBLE_EQ(r.trades[0].exit, 100.05);
}

// The stop at 98 is hit by the low of 97 on bar kFill + 3, three bars after the entry. Leverage 10
// sets the margin to 5000 / 10 = 500. rMultiple divides pnl by the 100 at risk.
TEST(EngineLoop, TradeRecordFields) {
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.leverage = 10;
  setBar(bars, kFill + 3, 100, 100.1, 97, 97.5);
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_EQ(r.trades.size(), 1u);
  const Trade& t = r.trades[0];
  // Risk mode: 1 % of 10000 over a stop distance of 2 → 50 BTC at 100.
  EXPECT_EQ(t.side, "long");
  EXPECT_DOUBLE_EQ(t.notional, 5000);
  EXPECT_DOUBLE_EQ(t.margin, 500);
  EXPECT_EQ(t.barsHeld, 3);
  const double fees = 5000 * 0.000432 + 50 * 98 * 0.000432;
  EXPECT_NEAR(t.pnl, -100 - fees, 1e-9);
  EXPECT_NEAR(t.rMultiple, t.pnl / 100, 1e-12);
}

// One Heikin-Ashi fill case: the entry mode, a bar placed after the setup, an optional close dip
// and stop EMA, and the expected entry.
struct HaFillRow {
  const char* name;
  const char* mode;
  std::size_t offset;     // bars after the setup bar of the bar below
  double o, h, l, c;
  std::size_t dipOffset;  // bar whose HA close falls below the signal EMA (0: none)
  double stopEma;         // HA stop EMA value (0: none)
  double entry;           // expected entry, 0 for no trade
};

class HaFill : public ::testing::TestWithParam<HaFillRow> {};

// ema_touch fills at the entry EMA of 98 when a low reaches it within 12 bars after the setup, or
// at the open if the bar opens below it. An HA close of 94, below the signal EMA of 95, before the
// touch discards the setup. ema_close fills at a close below 98. next_open fills at the open. A
// stop EMA above the fill price gives no trade.
TEST_P(HaFill, WaitsForTheEntryEma) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  setBar(bars, kSignal + row.offset, row.o, row.h, row.l, row.c);
  auto cfg = haOnly();
  cfg.haEntryMode = row.mode;
  cfg.haWaitBars = 12;
  auto s = haSeries(kN, {kSignal});  // signal EMA 95, entry EMA 98
  if (row.dipOffset) s.haC[kSignal + row.dipOffset] = 94;
  if (row.stopEma > 0) {
    cfg.haStopEma = 5;
    s.haStopEma.assign(kN, row.stopEma);
  }
  const auto r = runWith(bars, cfg, s);
  // Rows with an expected entry of 0 expect no trades at all.
  if (row.entry == 0) {
    EXPECT_EQ(r.nTrades, 0);
    return;
  }
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].entryTime, bars[kSignal + row.offset].t);
  EXPECT_DOUBLE_EQ(r.trades[0].entry, row.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HaFill,
    ::testing::Values(HaFillRow{"touch_first_bar", "ema_touch", 1, 100, 100.1, 97.5, 100, 0, 0, 98},
                      HaFillRow{"touch_last_waiting_bar", "ema_touch", 12, 100, 100.1, 97.5, 100, 0, 0, 98},
                      HaFillRow{"touch_after_expiry", "ema_touch", 13, 100, 100.1, 97.5, 100, 0, 0, 0},
                      HaFillRow{"open_below_the_ema", "ema_touch", 3, 97, 99, 96.5, 98.5, 0, 0, 97},
                      HaFillRow{"ha_close_against_discards", "ema_touch", 4, 100, 100.1, 97.5, 100, 2, 0, 0},
                      HaFillRow{"close_mode", "ema_close", 2, 99, 99.5, 97, 97.9, 0, 0, 97.9},
                      HaFillRow{"close_mode_needs_close_below", "ema_close", 2, 99, 99.5, 97, 98.1, 0, 0, 0},
                      HaFillRow{"next_open_mode", "next_open", 1, 100.2, 100.3, 100.1, 100.2, 0, 0, 100.2},
                      HaFillRow{"unknown_mode_never_fills", "limit", 1, 100, 100.1, 97.5, 100, 0, 0, 0},
                      HaFillRow{"stop_ema_below_fill", "ema_touch", 1, 100, 100.1, 97.5, 100, 0, 97, 98},
                      HaFillRow{"stop_ema_above_fill", "ema_touch", 1, 100, 100.1, 97.5, 100, 0, 99, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The stop EMA's value on the setup bar (97) is used, not the later 99. The low of 96.9 on bar
// kSignal + 3 reaches it, and the trade exits at 97.
TEST(EngineLoop, HaStopEmaIsTheStop) {
  auto bars = quietBars(kN);
  setBar(bars, kSignal + 1, 100, 100.1, 97.5, 100);  // fills at 98
  setBar(bars, kSignal + 3, 99, 99.1, 96.9, 97);
  auto cfg = haOnly();
  cfg.haStopEma = 5;
  auto s = haSeries(kN, {kSignal});
  s.haStopEma.assign(kN, 99.0);
  s.haStopEma[kSignal] = 97.0;  // the value at the setup bar counts
  const auto r = runWith(bars, cfg, s);
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].reason, "stop");
  EXPECT_DOUBLE_EQ(r.trades[0].exit, 97);
}

// A trend EMA of 50 keeps the price of 100 above it. A cross on bar 204 falls inside the base
// configuration's warm-up and gives no trade. A cross on 205 fills at bar 206's open.
TEST(EngineLoop, FirstPossibleSetupBarOfTheBaseConfigurationIs205) {
  StrategyConfig cfg;  // the base configuration
  cfg.slipBps = 0;
  constexpr std::size_t n = 260;
  for (std::size_t cross : {204u, 205u}) {
    auto bars = quietBars(n);
    auto s = emaSeries(n, {{cross, n}});
    s.emaTrend.assign(n, 50.0);
    const auto r = runWith(bars, cfg, s);
    ASSERT_EQ(r.trades.size(), cross == 205 ? 1u : 0u) << cross;
    if (cross == 205) {
      EXPECT_EQ(r.trades[0].entryTime, bars[206].t);
    }
  }
}

// No bars give no trades and a final equity equal to the starting capital of 10000. Three bars
// still give one equity point each.
TEST(EngineLoop, EmptyAndTinyInputsRunWithoutTrades) {
  const std::vector<Bar> none;
  auto r = runBacktest(none, StrategyConfig{});
  EXPECT_EQ(r.nTrades, 0);
  EXPECT_EQ(r.final, 10000);
  auto bars = quietBars(3);
  r = runBacktest(bars, StrategyConfig{});
  EXPECT_EQ(r.nTrades, 0);
  EXPECT_EQ(r.equity.size(), 3u);
}

TEST(EngineLoop, NonFinitePricesNeverThrow) {
  auto bars = quietBars(kN);
  setBar(bars, kFill, kNaN, kNaN, kNaN, kNaN);
  setBar(bars, kFill + 5, 100, std::numeric_limits<double>::infinity(), kNaN, kNaN);
  const auto r = runWith(bars, emaOnly(), emaSeries(kN, {{kSignal, kN}}));
  EXPECT_EQ(r.nTrades, 0);  // the NaN open gives no ATR unit: the entry is skipped
  EXPECT_NO_THROW(runBacktest(bars, StrategyConfig{}));
}

}  // namespace
}  // namespace lodrin
