// Accounting of the bar loop checked number by number: the first trades and totals of real runs on
// the built-in 4-hour series (the first trades derived by hand from the bars, every trade list
// and total also reproduced by an independent step-by-step transcription of the rules), and
// hand-built fixtures for the sizing, take-profit, stop-management, partial, funding and
// liquidation arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/data/builtin_dataset.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/engine/position.h"
#include "core/engine/signals.h"
#include "core/tests/engine_fixtures.h"

namespace lodrin {
namespace {

using namespace lodrin::testing;

// ---------------------------------------------------------------------------------------------
// Real data. The run covers the first 13970 bars of the built-in series (2020-01-01 00:00 to
// 2026-05-17 04:00 UTC), so a longer dataset later does not change the figures.

constexpr std::size_t kRealBars = 13970;

std::span<const Bar> realBars() {
  static const Series bars = base4h();
  EXPECT_GE(bars.size(), kRealBars);
  return std::span<const Bar>(bars).first(std::min(bars.size(), kRealBars));
}

struct RealTrade {
  const char* id;
  std::int64_t entryTime, exitTime;
  double entry, exit, notional, pnl, rMultiple;
  int barsHeld;
  const char* reason;
};

struct RealRun {
  const char* name;
  StrategyConfig cfg;
  std::vector<RealTrade> first;  // the first trades, in closing order
  int nTrades;
  double final;
};

// The base record ("V1 EMA-Cross": EMA 21/55 with the 200 trend filter, 2.5 ATR stop, opposite
// exit, 1 % risk at most 5×, fee 0.0432 %, 1 bp slippage).
//  Trade 0: bar 296 (close 10213) crosses fast 9963.88 over slow 9956.18 above the trend EMA
//  9402.26. Bar 297 opens at 10213: entry 10213 × 1.0001 = 10214.0213; ATR[297] = 179.1667 gives
//  the stop 10213 − 2.5 × 179.1667 = 9765.0832 (from the fill before slippage), distance 448.938;
//  100 USDC of risk buys 0.222748 BTC = 2275.15 USDC (the 5× cap would allow 4.895 BTC). Bar 299
//  trades down to 9293.1: stop at 9765.0832 × 0.9999 = 9764.1067, gross −100.2203, fees 0.98287
//  + 0.93958, pnl −102.1400, R −1.0214 after 2 bars.
//  Trade 1: a cross down on bar 402 below the trend EMA; bar 403 opens 8756 → entry 8755.1244,
//  stop 8756 + 2.5 × 120.0776 = 9056.194; risk 1 % of the cash 9896.94 → 0.32872 BTC; the cross
//  back up on bar 497 exits at its close 6463.8 × 1.0001 = 6464.44638 after 94 bars.
//  Trade 2: the funding stamp on the fill bar 532 is not charged; the stop 6124.5 + 2.5 × 183.295
//  is hit on bar 539.
StrategyConfig realBase() { return baseConfig(); }

// The desk's start record on 4-hour bars: long-only EMA 45/110, 5 USDC at 40× fixed margin,
// 0.75 % take-profit, 0.4 % stop, no slippage.
//  Trade 0: the cross on bar 566 fills at the open 6692.2 of bar 567: 200 / 6692.2 BTC; stop
//  6692.2 − 0.4 × 66.922 = 6665.4312 (inside the safe 0.885 %), take-profit 6692.2 × 1.0075 =
//  6742.3915, reached by bar 568's high 6800: pnl 1.5 − 0.0864 − 0.087048 = 1.326552, R over
//  the risk 200 × 0.004 = 0.8 → 1.65819.
//  Trades 1 and 2: stopped 0.4 % below the entry: −0.8 − 0.0864 − 200 × 0.996 × 0.000432.
StrategyConfig realCleared4h() {
  StrategyConfig c = clearedConfig();
  c.timeframe = "4h";
  return c;
}

// The base record with every exit on: 3 ATR stop, 3 % or 4 ATR take-profit, partial 50 % at
// 0.5 %, break-even at 1 %, 1.5 ATR trailing armed at 1 ATR, time stop 30, cooldown 2, side
// factors 1.1 / 0.7.
//  Trade 0 (two records): the same fill as the base run; stop 10213 − 3 × 179.1667 = 9675.50,
//  110 USDC of risk → 0.204258 BTC. Bar 298 reaches 10286 (0.705 % ≥ 0.5 %): half closes at
//  10214.0213 × 1.005 × 0.9999; bar 299 stops the rest at 9675.50 × 0.9999, R over the halved risk.
StrategyConfig realAllExits() {
  StrategyConfig c = baseConfig();
  c.stopAtr = 3;
  c.tpPct = 3;
  c.tpAtr = 4;
  c.trailAtr = 1.5;
  c.trailArmAtr = 1;
  c.useBe = true;
  c.bePct = 1;
  c.usePartial = true;
  c.timeStopBars = 30;
  c.cooldownBars = 2;
  c.longRiskMult = 1.1;
  c.shortRiskMult = 0.7;
  return c;
}

// Heikin-Ashi-only records on 4-hour bars (HA EMA 34 / entry EMA 8, 1.6 % stop clamped to the
// 1.4 % take-profit, cooldown 8), one per entry path; their trade lists and totals agree with an
// independent step-by-step transcription of the rules.
StrategyConfig realHeikinAshi() {
  StrategyConfig c = baseConfig();
  c.useEma = false;
  c.useTrend = false;
  c.useHa = true;
  c.haEmaSignal = 34;
  c.haEmaEntry = 8;
  c.haWaitBars = 8;
  c.haEntryMode = "ema_touch";
  c.useAtr = false;
  c.stopAtr = 1.6;
  c.tpPct = 1.4;
  c.cooldownBars = 8;
  return c;
}

// Fill at the close that trades the entry EMA, any bullish candle with its close beyond the EMA.
StrategyConfig realHaClose() {
  StrategyConfig c = realHeikinAshi();
  c.haNoWickOpen = false;
  c.haFullBody = false;
  c.haEntryMode = "ema_close";
  c.haWaitBars = 12;
  return c;
}

// Next open, only the first valid candle after each break of the signal EMA.
StrategyConfig realHaBreakFirst() {
  StrategyConfig c = realHeikinAshi();
  c.haEntryMode = "next_open";
  c.haWaitBars = 1;
  c.haBreakFirst = true;
  c.haNoWickOpen = false;
  return c;
}

// Touch fills at 40× fixed margin with the EMA 55 of the setup bar as stop, pulled in to the safe
// 0.885 %: trade 1 stops at 8068.7305 × (1 − 0.00885) × 0.9999 = 7996.5225.
StrategyConfig realHaFixedMargin() {
  StrategyConfig c = realHeikinAshi();
  c.capital = 5;
  c.leverage = 40;
  c.sizeByLeverage = true;
  c.haStopEma = 55;
  c.haNoWickOpen = false;
  return c;
}

// The base record behind a daily EMA-50 bias: the warm-up grows to ceil(6 × 58) + 5 = 353 bars
// and the first base trade (a long on bar 297) is filtered out; the short of bar 403 is the same
// trade with 1 % of the full capital.
StrategyConfig realHtfBias() {
  StrategyConfig c = baseConfig();
  c.useHtfBias = true;
  c.htfTimeframe = "1d";
  c.htfEma = 50;
  return c;
}

// Families other than the EMA cross, each reproduced by the same transcription. Donchian 20 with
// the ADX-18 gate and the short slope rule; four families under state confirmation (EMA, MACD,
// RSI 45/55, Donchian; few setups agree); RSI and Donchian 10 under the regime switch; RSI 28/72
// with an ATR take-profit.
StrategyConfig realDonchianAdx() {
  StrategyConfig c = baseConfig();
  c.useEma = false;
  c.useDonchian = true;
  c.useAdx = true;
  c.adxMin = 18;
  c.stopAtr = 3;
  c.shortNeedsDownSlope = true;
  return c;
}

StrategyConfig realFourFamilies() {
  StrategyConfig c = baseConfig();
  c.useTrend = false;
  c.useMacd = true;
  c.useRsi = true;
  c.useDonchian = true;
  c.rsiOversold = 45;
  c.rsiOverbought = 55;
  return c;
}

StrategyConfig realRegime() {
  StrategyConfig c = baseConfig();
  c.useEma = false;
  c.useTrend = false;
  c.useRsi = true;
  c.useDonchian = true;
  c.donchianLen = 10;
  c.useRegime = true;
  c.rsiOversold = 60;
  c.rsiOverbought = 40;
  return c;
}

StrategyConfig realRsiReversion() {
  StrategyConfig c = baseConfig();
  c.useEma = false;
  c.useRsi = true;
  c.rsiOversold = 28;
  c.rsiOverbought = 72;
  c.stopAtr = 2;
  c.tpAtr = 2.5;
  return c;
}

std::vector<RealRun> realRuns() {
  return {
      {"base",
       realBase(),
       {{"1582113600-long-0", 1582113600, 1582142400, 10214.0213, 9764.1066625517797, 2275.1512151057427,
         -102.13995180482922, -1.0213995180482922, 2, "stop"},
        {"1583640000-short-1", 1583640000, 1584993600, 8755.1244000000006, 6464.4463800000003, 2878.0357849316952,
         750.84377402601717, 7.5866266352579288, 94, "signal_exit"},
        {"1585497600-short-2", 1585497600, 1585598400, 6123.8875500000004, 6583.3952894715776, 1419.3807043294312,
         -107.77601146984658, -1.0133983372475153, 7, "stop"}},
       143,
       21621.47347281055},
      {"cleared_4h",
       realCleared4h(),
       {{"1586001600-long-0", 1586001600, 1586016000, 6692.2, 6742.3915000000006, 200, 1.3265520000000244,
         1.6581900000000411, 1, "take_profit"},
        {"1590681600-long-1", 1590681600, 1590696000, 9495, 9457.02, 200, -0.97245439999999084, -1.2155680000000024, 1,
         "stop"},
        {"1592942400-long-2", 1592942400, 1592971200, 9647.1, 9608.5116, 200, -0.97245440000001127, -1.2155679999999969,
         2, "stop"}},
       3,  // then 4.37 USDC no longer carry the margin of 5: the account is exhausted
       4.3747015855053162},
      {"all_exits",
       realAllExits(),
       {{"1582113600-long-p0", 1582113600, 1582128000, 10214.0213, 10264.064897359351, 1043.1731634862208,
         4.2075173376216117, 0.076500315229483834, 1, "partial"},
        {"1582113600-long-1", 1582113600, 1582142400, 10214.0213, 9674.5322550621349, 1043.1731634862208,
         -55.976316240519985, -1.0177512043730905, 2, "stop"},
        {"1583640000-short-p2", 1583640000, 1583654400, 8755.1244000000006, 8712.2199128778011, 844.11506866991101,
         3.4090574797922626, 0.097916820381134792, 1, "partial"},
        {"1583640000-short-3", 1583640000, 1583668800, 8755.1244000000006, 8513.0072285437109, 844.11506866991101,
         22.62421256745651, 0.64982505321888695, 2, "stop"}},
       267,
       9901.2815449534446},
      {"ha_close",
       realHaClose(),
       {{"1578499200-long-0", 1578499200, 1578513600, 7965.8965100000005, 8075.8037388600005, 7092.9078014184124,
         91.691862445389745, 0.91691862445389749, 1, "take_profit"},
        {"1578772800-long-1", 1578772800, 1578801600, 8021.4020600000003, 8132.0751111600011, 7157.9439940649672,
         92.532602209260943, 0.91691862445390504, 2, "take_profit"}},
       914,
       5153.1017979974695},
      {"ha_break_first",
       realHaBreakFirst(),
       {{"1578427200-long-0", 1578427200, 1578441600, 8078.5077700000002, 8189.9687212200006, 7092.9078014184033,
         91.691862445389972, 0.91691862445389971, 1, "take_profit"},
        {"1578686400-long-1", 1578686400, 1578700800, 8063.5062699999999, 8174.7602422199998, 7157.2969591030624,
         92.524237820156941, 0.91691862445389816, 1, "take_profit"}},
       590,
       7643.1610526458471},
      {"ha_fixed_margin",
       realHaFixedMargin(),
       {{"1578715200-long-0", 1578715200, 1578758400, 8049.6294526106722, 8160.6919633243951, 200, 2.5854519757624423,
         1.4607073309392382, 3, "take_profit"},
        {"1578772800-long-1", 1578772800, 1578787200, 8068.730491949128, 7996.5224948726691, 200, -1.9618497964639898,
         -1.1083897155163807, 1, "stop"}},
       1378,
       289.72942522620752},
      {"htf_bias",
       realHtfBias(),
       {{"1583640000-short-0", 1583640000, 1584993600, 8755.1244000000006, 6464.4463800000003, 2908.0061257099364,
         758.66266352579271, 7.5866266352579279, 94, "signal_exit"},
        {"1585497600-short-1", 1585497600, 1585598400, 6123.8875500000004, 6583.3952894715776, 1434.1613834389589,
         -108.89833378716537, -1.0133983372475153, 7, "stop"}},
       100,
       13111.648933741684},
      {"donchian_adx",
       realDonchianAdx(),
       {{"1581004800-long-0", 1581004800, 1581321600, 9801.0800099999997, 9826.4172600000002, 2441.3667971933419,
         4.1992289968758687, 0.041992289968758686, 22, "signal_exit"}},
       264,
       14111.795022047692},
      {"four_families",
       realFourFamilies(),
       {{"1579737600-long-0", 1579737600, 1579752000, 8685.3684499999999, 8583.1416000000008, 2813.4831734826089,
         -35.53126137492319, -0.3553126137492319, 1, "signal_exit"},
        {"1584979200-short-1", 1584979200, 1584993600, 6228.8770500000001, 6464.4463800000003, 781.25223139175296,
         -30.233872348380544, -0.30341680165231055, 1, "signal_exit"}},
       5,
       9957.3622087284821},
      {"regime",
       realRegime(),
       {{"1581595200-short-0", 1581595200, 1581652800, 10163.9835, 10136.91359, 2315.7678456823437, 4.1694648564393182,
         0.041694648564393179, 4, "signal_exit"}},
       38,
       9763.5113889773638},
      {"rsi_reversion",
       realRsiReversion(),
       {{"1584705600-short-0", 1584705600, 1584734400, 6655.9343400000007, 5826.0562597654134, 1000.0401821721815,
         123.87727219200426, 1.2387727219200424, 2, "take_profit"}},
       16,
       10208.311127819585},
  };
}

TEST(EngineAuditRealData, FirstTradesAndTotalsOfTheBuiltInSeries) {
  const auto bars = realBars();
  ASSERT_EQ(bars.size(), kRealBars);
  for (const RealRun& run : realRuns()) {
    SCOPED_TRACE(run.name);
    const BacktestResult r = runBacktest(bars, run.cfg);
    ASSERT_GE(r.trades.size(), run.first.size());
    for (std::size_t k = 0; k < run.first.size(); ++k) {
      const RealTrade& want = run.first[k];
      const Trade& got = r.trades[k];
      SCOPED_TRACE(want.id);
      EXPECT_EQ(got.id, want.id);
      EXPECT_EQ(got.entryTime, want.entryTime);
      EXPECT_EQ(got.exitTime, want.exitTime);
      EXPECT_DOUBLE_EQ(got.entry, want.entry);
      EXPECT_DOUBLE_EQ(got.exit, want.exit);
      EXPECT_DOUBLE_EQ(got.notional, want.notional);
      EXPECT_DOUBLE_EQ(got.margin, want.notional / std::max(1.0, run.cfg.leverage));
      EXPECT_NEAR(got.pnl, want.pnl, 1e-9);
      EXPECT_NEAR(got.rMultiple, want.rMultiple, 1e-9);
      EXPECT_EQ(got.barsHeld, want.barsHeld);
      EXPECT_EQ(got.reason, want.reason);
    }
    EXPECT_EQ(r.nTrades, run.nTrades);
    EXPECT_NEAR(r.final, run.final, 1e-7);
  }
}

// ---------------------------------------------------------------------------------------------
// Hand-built fixtures: emaOnly() (ATR 1, stop 2 units, no slippage, fee 0.0432 %) with a cross on
// the close of bar 40 that fills at the open (100) of bar 41.

constexpr std::size_t kN = 60;
constexpr std::size_t kSignal = 40;
constexpr std::size_t kFill = 41;
constexpr double kFee = 0.000432;

// Series whose fast EMA crosses below the slow one on bar `from` (a short setup there).
PreparedSeries shortSeries(std::size_t from) {
  PreparedSeries s = emaSeries(kN, {{0, from}});
  return s;
}

struct SizingRow {
  const char* name;
  bool isShort;
  void (*tweak)(StrategyConfig&);
  double notional;  // 0: the entry is refused
  double margin;
};

class EngineAuditSizing : public ::testing::TestWithParam<SizingRow> {};

TEST_P(EngineAuditSizing, QuantityCapsAndMode) {
  const auto& row = GetParam();
  auto cfg = emaOnly();
  row.tweak(cfg);
  const auto bars = quietBars(kN);
  const auto r = runWith(bars, cfg, row.isShort ? shortSeries(kSignal) : emaSeries(kN, {{kSignal, kN}}));
  if (row.notional == 0) {
    EXPECT_EQ(r.nTrades, 0);
    return;
  }
  ASSERT_EQ(r.trades.size(), 1u);
  EXPECT_EQ(r.trades[0].entryTime, bars[kFill].t);
  EXPECT_NEAR(r.trades[0].notional, row.notional, 1e-9);
  EXPECT_NEAR(r.trades[0].margin, row.margin, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EngineAuditSizing,
    ::testing::Values(
        // 1 % of 10000 over a stop distance of 2: 50 BTC.
        SizingRow{"risk_mode", false, [](StrategyConfig&) {}, 5000, 1000},
        SizingRow{"long_side_factor", false, [](StrategyConfig& c) { c.longRiskMult = 1.5; }, 7500, 1500},
        SizingRow{"short_side_factor", true, [](StrategyConfig& c) { c.shortRiskMult = 0.5; }, 2500, 500},
        // 100 USDC over 0.1 would be 1000 BTC; 1× caps it at 10000 / 100 = 100 BTC.
        SizingRow{"leverage_cap", false,
                  [](StrategyConfig& c) {
                    c.leverage = 1;
                    c.stopAtr = 0.1;
                  },
                  10000, 10000},
        // A leverage below 1 counts as 1, for the cap and for the margin.
        SizingRow{"leverage_below_one", false,
                  [](StrategyConfig& c) {
                    c.leverage = 0.5;
                    c.stopAtr = 0.5;
                  },
                  10000, 10000},
        // 0.1 USDC of risk buys 5 USDC: raised to the minimum notional min(50, 10 % of the capital).
        SizingRow{"minimum_notional", false, [](StrategyConfig& c) { c.riskPct = 0.001; }, 50, 10},
        SizingRow{"minimum_notional_small_capital", false,
                  [](StrategyConfig& c) {
                    c.capital = 150;
                    c.riskPct = 0.01;
                  },
                  15, 3},
        // A capital of at most 100 sizes by the leverage even without sizeByLeverage.
        SizingRow{"capital_100_is_fixed_margin", false, [](StrategyConfig& c) { c.capital = 100; }, 500, 100},
        SizingRow{"capital_above_100_is_risk_mode", false, [](StrategyConfig& c) { c.capital = 100.5; }, 50.25, 10.05},
        SizingRow{"fixed_margin_ignores_risk", false,
                  [](StrategyConfig& c) {
                    c.sizeByLeverage = true;
                    c.capital = 1000;
                    c.leverage = 3;
                    c.riskPct = 50;
                  },
                  3000, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// The throttle reads the drawdown of the cash from the highest marked equity. The first trade
// marks 10147.84 on bar 42 (close 103), then stops out at 98 on bar 43: cash 10000 − 100 − 2.16 −
// 2.1168 = 9895.7232, a drawdown of 1.0428 % from the capital but 2.4845 % from the marked peak.
// The second trade (cross on bar 45, fill at 100 on bar 46) risks 1 % of that cash, times
// ddRiskMult while throttled.
struct ThrottleRow {
  const char* name;
  double ddThrottle;
  double ddRiskMult;
  bool rallyFirst;  // the first trade marks a peak above the capital before its stop-out
  bool throttled;
};

class EngineAuditThrottle : public ::testing::TestWithParam<ThrottleRow> {};

TEST_P(EngineAuditThrottle, RiskShrinksBeyondTheDrawdownFromThePeak) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  if (row.rallyFirst) setBar(bars, 42, 100, 103.1, 99.9, 103);
  setBar(bars, 43, 100, 100.1, 97, 97.5);
  auto cfg = emaOnly();
  cfg.allowShort = false;
  cfg.ddThrottle = row.ddThrottle;
  cfg.ddRiskMult = row.ddRiskMult;
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, 44}, {45, kN}}));
  ASSERT_EQ(r.trades.size(), 2u);
  EXPECT_EQ(r.trades[0].reason, "stop");
  const double cash = 10000 - 100 - 5000 * kFee - 50 * 98 * kFee;
  const double risk = cash * 0.01 * (row.throttled ? row.ddRiskMult : 1);
  EXPECT_NEAR(r.trades[1].notional, risk / 2 * 100, 1e-9);
  EXPECT_EQ(r.trades[1].entryTime, bars[46].t);
}

INSTANTIATE_TEST_SUITE_P(Rows, EngineAuditThrottle,
                         ::testing::Values(ThrottleRow{"below_the_limit", 1.05, 0.6, false, false},
                                           ThrottleRow{"above_the_limit", 1.0, 0.6, false, true},
                                           ThrottleRow{"off_at_zero", 0, 0.6, false, false},
                                           ThrottleRow{"peak_of_the_marked_equity", 2.0, 0.5, true, true},
                                           ThrottleRow{"peak_still_below_the_limit", 2.5, 0.5, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Take-profit candidates for a fill at 100 (before slippage) with an ATR unit of 2 and swings
// 90 / 100 on the fill bar: the nearest one wins, the extension only beyond the fill.
struct TakeProfitRow {
  const char* name;
  bool isShort;
  double tpPct, tpAtr;
  bool useAtr;
  double fibExt;  // with useFib; 0: off
  double fill;
  std::optional<double> expected;
};

class EngineAuditTakeProfit : public ::testing::TestWithParam<TakeProfitRow> {};

TEST_P(EngineAuditTakeProfit, NearestCandidate) {
  const auto& row = GetParam();
  StrategyConfig cfg;
  cfg.tpPct = row.tpPct;
  cfg.tpAtr = row.tpAtr;
  cfg.useAtr = row.useAtr;
  cfg.useFib = row.fibExt > 0;
  cfg.fibExt = row.fibExt;
  PreparedSeries s;
  s.swingLow.assign(3, 90.0);
  s.swingHigh.assign(3, 100.0);
  const auto tp = takeProfitPrice(cfg, s, row.isShort ? Side::Short : Side::Long, row.fill, 2, 1);
  ASSERT_EQ(tp.has_value(), row.expected.has_value());
  if (tp) {
    EXPECT_DOUBLE_EQ(*tp, *row.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EngineAuditTakeProfit,
    ::testing::Values(TakeProfitRow{"none", false, 0, 0, true, 0, 100, std::nullopt},
                      TakeProfitRow{"percent_long", false, 1, 0, true, 0, 100, 101},
                      TakeProfitRow{"percent_short", true, 1, 0, true, 0, 100, 99},
                      TakeProfitRow{"atr_units", false, 0, 3, true, 0, 100, 106},
                      TakeProfitRow{"atr_field_as_percent_without_atr", false, 0, 3, false, 0, 100, 103},
                      TakeProfitRow{"nearest_long_is_lowest", false, 1, 3, true, 0, 100, 101},
                      TakeProfitRow{"nearest_short_is_highest", true, 5, 0.5, true, 0, 100, 99},
                      TakeProfitRow{"extension_long", false, 5, 0, true, 134, 100, 90 + 1.34 * 10},
                      TakeProfitRow{"extension_short", true, 0, 0, true, 134, 100, 100 - 1.34 * 10},
                      TakeProfitRow{"extension_not_beyond_the_fill", false, 0, 0, true, 134, 104, std::nullopt},
                      TakeProfitRow{"extension_as_fraction", true, 0, 0, true, 0.5, 100, 95},
                      TakeProfitRow{"extension_fraction_behind_a_long", false, 0, 0, true, 0.5, 100, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Stop management on the bar after the fill (entry 100, stop 98 long / 102 short, ATR 1): which
// exits happen and at what level.
struct Exit {
  const char* reason;
  double level;
};

struct ManageRow {
  const char* name;
  bool isShort;
  void (*tweak)(StrategyConfig&);
  double o, h, l, c;
  std::vector<Exit> exits;
};

class EngineAuditManagement : public ::testing::TestWithParam<ManageRow> {};

TEST_P(EngineAuditManagement, PartialBreakEvenTrailingThenOneExit) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  setBar(bars, kFill + 1, row.o, row.h, row.l, row.c);
  auto cfg = emaOnly();
  row.tweak(cfg);
  const auto r = runWith(bars, cfg, row.isShort ? shortSeries(kSignal) : emaSeries(kN, {{kSignal, kN}}));
  ASSERT_GE(r.trades.size(), row.exits.size());
  for (std::size_t k = 0; k < row.exits.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(r.trades[k].reason, row.exits[k].reason);
    EXPECT_DOUBLE_EQ(r.trades[k].exit, row.exits[k].level);
    EXPECT_EQ(r.trades[k].exitTime, bars[kFill + 1].t);
  }
  if (r.trades.size() > row.exits.size()) {
    EXPECT_EQ(r.trades[row.exits.size()].reason, "eod_flatten");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EngineAuditManagement,
    ::testing::Values(
        // Break-even needs a negative early stop test; once armed it can stop out on the same bar.
        ManageRow{"break_even_blocked_by_the_early_stop",
                  false,
                  [](StrategyConfig& c) { c.useBe = true; },
                  100,
                  101,
                  97.5,
                  100.5,
                  {{"stop", 98}}},
        ManageRow{"break_even_stops_out_on_its_own_bar",
                  false,
                  [](StrategyConfig& c) { c.useBe = true; },
                  100,
                  100.5,
                  99.9,
                  100.2,
                  {{"stop", 100}}},
        // Trailing runs even after a positive early test: the stop moves to 103 − 1 and exits there.
        ManageRow{"trailing_after_the_early_stop",
                  false,
                  [](StrategyConfig& c) {
                    c.trailAtr = 1;
                    c.trailArmAtr = 1;
                  },
                  100,
                  103,
                  97.5,
                  102,
                  {{"stop", 102}}},
        ManageRow{"trailing_not_armed_by_the_close",
                  false,
                  [](StrategyConfig& c) {
                    c.trailAtr = 1;
                    c.trailArmAtr = 3;
                  },
                  100,
                  103,
                  97.5,
                  102,
                  {{"stop", 98}}},
        ManageRow{"trailing_short",
                  true,
                  [](StrategyConfig& c) {
                    c.trailAtr = 1;
                    c.trailArmAtr = 1;
                  },
                  100,
                  100.2,
                  97,
                  98,
                  {{"stop", 98}}},
        ManageRow{"partial_blocked_by_the_early_stop",
                  false,
                  [](StrategyConfig& c) { c.usePartial = true; },
                  100,
                  101,
                  97.5,
                  100.5,
                  {{"stop", 98}}},
        ManageRow{"partial_then_break_even_stop",
                  false,
                  [](StrategyConfig& c) {
                    c.usePartial = true;
                    c.useBe = true;
                  },
                  100,
                  100.6,
                  99.95,
                  100.2,
                  {{"partial", 100.5}, {"stop", 100}}},
        ManageRow{"partial_then_take_profit",
                  false,
                  [](StrategyConfig& c) {
                    c.usePartial = true;
                    c.tpPct = 1;
                  },
                  100,
                  101.5,
                  99.9,
                  101,
                  {{"partial", 100.5}, {"take_profit", 101}}},
        ManageRow{"partial_short",
                  true,
                  [](StrategyConfig& c) { c.usePartial = true; },
                  100,
                  100.1,
                  99.4,
                  99.8,
                  {{"partial", 99.5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Partial share: partialPct / 100 above 1, else itself, then clamped to 0.1..0.85. The partial at
// 100.5 and the rest flattened at 100 split the entry fee (2.16) by the share; each R is over its
// share of the initial risk (100).
struct ShareRow {
  double partialPct;
  double share;
};

class EngineAuditPartialShare : public ::testing::TestWithParam<ShareRow> {};

TEST_P(EngineAuditPartialShare, SplitsQuantityFeesAndRisk) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  setBar(bars, kFill + 1, 100, 100.6, 99.9, 100);
  auto cfg = emaOnly();
  cfg.usePartial = true;
  cfg.partialPct = row.partialPct;
  const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, kN}}));
  ASSERT_EQ(r.trades.size(), 2u);
  const double q = 50 * row.share;
  const Trade& part = r.trades[0];
  EXPECT_EQ(part.reason, "partial");
  EXPECT_NEAR(part.notional, q * 100, 1e-9);
  const double partPnl = q * 0.5 - 5000 * kFee * row.share - q * 100.5 * kFee;
  EXPECT_NEAR(part.pnl, partPnl, 1e-9);
  EXPECT_NEAR(part.rMultiple, partPnl / (100 * row.share), 1e-12);
  const Trade& rest = r.trades[1];
  EXPECT_EQ(rest.reason, "eod_flatten");
  EXPECT_NEAR(rest.notional, (50 - q) * 100, 1e-9);
  const double restPnl = -(5000 * kFee * (1 - row.share)) - (50 - q) * 100 * kFee;
  EXPECT_NEAR(rest.pnl, restPnl, 1e-9);
  EXPECT_NEAR(rest.rMultiple, restPnl / (100 * (1 - row.share)), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Rows, EngineAuditPartialShare,
                         ::testing::Values(ShareRow{50, 0.5}, ShareRow{30, 0.3}, ShareRow{90, 0.85}, ShareRow{5, 0.1},
                                           ShareRow{0.3, 0.3}, ShareRow{1, 0.85}),
                         [](const auto& info) {
                           return "pct_" + std::to_string(static_cast<int>(info.param.partialPct * 10));
                         });

// A short round trip with 1 bp slippage: entry 100 × 0.9999, stop 100 + 2 = 102 hit on bar 42
// and filled at 102 × 1.0001; fees on the notional of each fill at its own price; the marked
// equity of an open short is cash + (entry − close) × quantity.
TEST(EngineAuditShort, SlippageFeesAndMarking) {
  auto bars = quietBars(kN);
  bars[kFill].c = 99.5;
  setBar(bars, kFill + 1, 100, 103, 99.9, 101);
  auto cfg = emaOnly();
  cfg.slipBps = 1;
  cfg.allowLong = false;
  const auto r = runWith(bars, cfg, shortSeries(kSignal));
  ASSERT_EQ(r.trades.size(), 1u);
  const Trade& t = r.trades[0];
  const double entry = 100 * (1 - 0.0001);
  const double exit = 102 * (1 + 0.0001);
  const double q = 100 / (102 - entry);
  EXPECT_EQ(t.side, "short");
  EXPECT_EQ(t.reason, "stop");
  EXPECT_DOUBLE_EQ(t.entry, entry);
  EXPECT_DOUBLE_EQ(t.exit, exit);
  EXPECT_NEAR(t.notional, q * entry, 1e-9);
  const double entryFee = q * entry * kFee;
  const double pnl = q * entry * ((entry - exit) / entry) - entryFee - q * exit * kFee;
  EXPECT_NEAR(t.pnl, pnl, 1e-9);
  EXPECT_NEAR(t.rMultiple, pnl / 100, 1e-12);
  EXPECT_NEAR(r.equity[kFill].v, 10000 - entryFee + (entry - 99.5) * q, 1e-9);
  EXPECT_NEAR(r.final, 10000 + pnl, 1e-9);
}

// Funding: a short receives a positive rate; the 7-hour clock runs across trades (a charge in one
// trade delays the next charge in the following one) and never charges the fill bar.
TEST(EngineAuditFunding, ShortSignAndTheClockAcrossTrades) {
  {
    auto bars = quietBars(kN);
    bars[kFill + 2].f = 0.001;
    auto cfg = emaOnly();
    cfg.allowLong = false;
    const auto r = runWith(bars, cfg, shortSeries(kSignal));
    const double q = r.trades.at(0).notional / r.trades.at(0).entry;
    EXPECT_NEAR(r.equity[kFill + 2].v - r.equity[kFill + 1].v, 0.001 * q * 100, 1e-9);
  }
  {
    // 1-hour bars: trade one holds bars 41..42 and pays the stamp of bar 42 before its stop-out;
    // trade two fills on bar 43 (the cross of bar 42's close). Its stamps 3 and 6 hours after the
    // last charge are skipped, the one 7 hours after is charged.
    constexpr std::int64_t hour = 3600;
    auto bars = quietBars(kN, 100, hour);
    setBar(bars, 42, 100, 100.1, 97, 97.5);
    for (std::size_t i : {42u, 45u, 48u, 49u}) bars[i].f = 0.001;
    auto cfg = emaOnly();
    cfg.allowShort = false;
    const auto r = runWith(bars, cfg, emaSeries(kN, {{kSignal, 42}, {43, kN}}));
    ASSERT_EQ(r.trades.size(), 2u);
    EXPECT_EQ(r.trades[0].exitTime, bars[42].t);
    EXPECT_EQ(r.trades[1].entryTime, bars[44].t);
    const double q = r.trades[1].notional / r.trades[1].entry;
    std::vector<std::size_t> charged;
    for (std::size_t i = 45; i < kN; ++i)
      if (r.equity[i].v != r.equity[i - 1].v) charged.push_back(i);
    EXPECT_EQ(charged, (std::vector<std::size_t>{49}));
    EXPECT_NEAR(r.equity[48].v - r.equity[49].v, 0.001 * q * 100, 1e-9);
  }
}

// After a liquidation: no cooldown starts, the liquidation bar's own close is not evaluated (the
// position was still open at that step), the next bar's close is. What is left no longer carries
// an entry (fixed margin: less cash than the margin; risk mode: the floored cash of 0 leaves no
// room for the minimum notional), so the next setup's fill is refused and the account exhausted.
struct LiquidationRow {
  const char* name;
  bool fixedMargin;
  std::vector<Cross> above;  // fast EMA above the slow one; the first range starts at bar 40
  std::size_t trades;
  std::size_t refusedFill;  // bar of the next setup's refused fill; 0 when no setup follows
};

class EngineAuditLiquidation : public ::testing::TestWithParam<LiquidationRow> {};

TEST_P(EngineAuditLiquidation, WhatComesAfter) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.cooldownBars = 5;
  if (row.fixedMargin) {
    cfg.capital = 5;
    cfg.leverage = 40;
    cfg.sizeByLeverage = true;
    setBar(bars, kFill, 100, 100.1, 98, 98.5);  // 1.5 % against at 40×
  } else {
    cfg.riskPct = 100;
    setBar(bars, kFill, 100, 100.1, 79.9, 80);  // equity below 5 % of the capital
  }
  const auto r = runWith(bars, cfg, emaSeries(kN, row.above));
  ASSERT_EQ(r.trades.size(), row.trades);
  EXPECT_EQ(r.trades[0].reason, "liquidation");
  EXPECT_EQ(r.trades[0].exitTime, bars[kFill].t);
  if (row.refusedFill > 0)
    EXPECT_EQ(r.exhaustedAt, std::optional<std::int64_t>(bars[row.refusedFill].t));
  else
    EXPECT_FALSE(r.exhaustedAt);
}

INSTANTIATE_TEST_SUITE_P(Rows, EngineAuditLiquidation,
                         ::testing::Values(
                             // A cross down on the liquidation bar itself (41) would set up a short.
                             LiquidationRow{"fixed_cross_on_the_liquidation_bar", true, {{kSignal, kFill}}, 1, 0},
                             // A cross down on the next bar does, despite the cooldown of 5.
                             LiquidationRow{"fixed_cross_on_the_next_bar", true, {{kSignal, kFill + 1}}, 1, kFill + 2},
                             LiquidationRow{"risk_mode_cash_zero", false, {{kSignal, kFill + 1}}, 1, kFill + 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// State confirmation: an EMA cross up on the close of bar 40 (fast 3 over slow 2, close 100) with
// one more family switched on, whose series (the same value on every bar) keep or drop the long.
// Families marked "(finite)" in the rules only vote with a finite value; the others drop the long
// on a non-finite one; CCI, Stochastic, WaveTrend, ATR break, sweep and relative volume have no
// state test.
using ValueSeries = std::vector<double> PreparedSeries::*;
using FlagSeries = std::vector<std::int8_t> PreparedSeries::*;

struct StateRow {
  const char* name;
  bool StrategyConfig::*family;
  std::vector<std::pair<ValueSeries, double>> values;
  std::vector<std::pair<FlagSeries, int>> flags;
  bool keepsLong;
};

class EngineAuditStateConfirmation : public ::testing::TestWithParam<StateRow> {};

TEST_P(EngineAuditStateConfirmation, SecondFamilyAgreesOrDrops) {
  const auto& row = GetParam();
  const auto bars = quietBars(kN);
  StrategyConfig cfg = emaOnly();
  cfg.*row.family = true;
  PreparedSeries s = emaSeries(kN, {{kSignal, kN}});
  for (const auto& [series, value] : row.values) (s.*series).assign(kN, value);
  for (const auto& [series, value] : row.flags) (s.*series).assign(kN, static_cast<std::int8_t>(value));
  const StrategyConfig normalized = normalizeConfig(cfg);
  HaArming arming;
  const auto setup = evaluateSetup(SignalInputs{bars, normalized, s}, kSignal, arming);
  EXPECT_EQ(setup.has_value() && setup->side == Side::Long, row.keepsLong);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EngineAuditStateConfirmation,
    ::testing::Values(
        StateRow{"macd_above",
                 &StrategyConfig::useMacd,
                 {{&PreparedSeries::macdLine, 1}, {&PreparedSeries::macdSignal, 0}},
                 {},
                 true},
        StateRow{"macd_below",
                 &StrategyConfig::useMacd,
                 {{&PreparedSeries::macdLine, -1}, {&PreparedSeries::macdSignal, 0}},
                 {},
                 false},
        StateRow{"rsi_below_50", &StrategyConfig::useRsi, {{&PreparedSeries::rsi, 40}}, {}, true},
        StateRow{"rsi_at_50", &StrategyConfig::useRsi, {{&PreparedSeries::rsi, 50}}, {}, false},
        StateRow{"donchian_above_mid",
                 &StrategyConfig::useDonchian,
                 {{&PreparedSeries::donchianUpper, 101}, {&PreparedSeries::donchianLower, 97}},
                 {},
                 true},
        StateRow{"donchian_below_mid",
                 &StrategyConfig::useDonchian,
                 {{&PreparedSeries::donchianUpper, 103}, {&PreparedSeries::donchianLower, 99}},
                 {},
                 false},
        StateRow{"ha_bullish",
                 &StrategyConfig::useHa,
                 {{&PreparedSeries::haO, 100},
                  {&PreparedSeries::haC, 101},
                  {&PreparedSeries::haH, 101},
                  {&PreparedSeries::haL, 99},
                  {&PreparedSeries::haSignalEma, kNaN},
                  {&PreparedSeries::haEntryEma, kNaN}},
                 {},
                 true},
        StateRow{"ha_bearish",
                 &StrategyConfig::useHa,
                 {{&PreparedSeries::haO, 101},
                  {&PreparedSeries::haC, 100},
                  {&PreparedSeries::haH, 101},
                  {&PreparedSeries::haL, 99},
                  {&PreparedSeries::haSignalEma, kNaN},
                  {&PreparedSeries::haEntryEma, kNaN}},
                 {},
                 false},
        StateRow{"vwap_below_close", &StrategyConfig::useVwap, {{&PreparedSeries::vwap, 99}}, {}, true},
        StateRow{"vwap_above_close", &StrategyConfig::useVwap, {{&PreparedSeries::vwap, 101}}, {}, false},
        StateRow{"vwap_not_finite", &StrategyConfig::useVwap, {{&PreparedSeries::vwap, kNaN}}, {}, true},
        StateRow{"cvd_above_ema",
                 &StrategyConfig::useCvd,
                 {{&PreparedSeries::cvd, 2}, {&PreparedSeries::cvdEma, 1}},
                 {},
                 true},
        StateRow{"cvd_below_ema",
                 &StrategyConfig::useCvd,
                 {{&PreparedSeries::cvd, 0}, {&PreparedSeries::cvdEma, 1}},
                 {},
                 false},
        StateRow{"cvd_not_finite",
                 &StrategyConfig::useCvd,
                 {{&PreparedSeries::cvd, kNaN}, {&PreparedSeries::cvdEma, 1}},
                 {},
                 true},
        StateRow{"poc_below_close",
                 &StrategyConfig::useVp,
                 {{&PreparedSeries::vpPoc, 99}, {&PreparedSeries::vpVah, kNaN}, {&PreparedSeries::vpVal, kNaN}},
                 {},
                 true},
        StateRow{"poc_above_close",
                 &StrategyConfig::useVp,
                 {{&PreparedSeries::vpPoc, 101}, {&PreparedSeries::vpVah, kNaN}, {&PreparedSeries::vpVal, kNaN}},
                 {},
                 false},
        StateRow{"poc_not_finite",
                 &StrategyConfig::useVp,
                 {{&PreparedSeries::vpPoc, kNaN}, {&PreparedSeries::vpVah, kNaN}, {&PreparedSeries::vpVal, kNaN}},
                 {},
                 true},
        StateRow{"fib_ema_below_close",
                 &StrategyConfig::useFib,
                 {{&PreparedSeries::fibEma, 99}, {&PreparedSeries::swingLow, kNaN}, {&PreparedSeries::swingHigh, kNaN}},
                 {},
                 true},
        StateRow{
            "fib_ema_above_close",
            &StrategyConfig::useFib,
            {{&PreparedSeries::fibEma, 101}, {&PreparedSeries::swingLow, kNaN}, {&PreparedSeries::swingHigh, kNaN}},
            {},
            false},
        StateRow{"pa_no_iqml",
                 &StrategyConfig::usePa,
                 {{&PreparedSeries::paIqml, kNaN}, {&PreparedSeries::paQml, kNaN}},
                 {{&PreparedSeries::paLong, 0}, {&PreparedSeries::paShort, 0}},
                 true},
        StateRow{"pa_iqml_below_close",
                 &StrategyConfig::usePa,
                 {{&PreparedSeries::paIqml, 99}, {&PreparedSeries::paQml, kNaN}},
                 {{&PreparedSeries::paLong, 0}, {&PreparedSeries::paShort, 0}},
                 true},
        StateRow{"pa_iqml_above_close",
                 &StrategyConfig::usePa,
                 {{&PreparedSeries::paIqml, 101}, {&PreparedSeries::paQml, kNaN}},
                 {{&PreparedSeries::paLong, 0}, {&PreparedSeries::paShort, 0}},
                 false},
        StateRow{"supertrend_up", &StrategyConfig::useSt, {}, {{&PreparedSeries::stDir, 1}}, true},
        StateRow{"supertrend_down", &StrategyConfig::useSt, {}, {{&PreparedSeries::stDir, -1}}, false},
        StateRow{"bollinger_below_mid",
                 &StrategyConfig::useBb,
                 {{&PreparedSeries::bbMid, 101}, {&PreparedSeries::bbUpper, kNaN}, {&PreparedSeries::bbLower, kNaN}},
                 {},
                 true},
        StateRow{"bollinger_above_mid",
                 &StrategyConfig::useBb,
                 {{&PreparedSeries::bbMid, 99}, {&PreparedSeries::bbUpper, kNaN}, {&PreparedSeries::bbLower, kNaN}},
                 {},
                 false},
        StateRow{"bollinger_mid_not_finite",
                 &StrategyConfig::useBb,
                 {{&PreparedSeries::bbMid, kNaN}, {&PreparedSeries::bbUpper, kNaN}, {&PreparedSeries::bbLower, kNaN}},
                 {},
                 false},
        StateRow{"price_ema_below_close", &StrategyConfig::usePriceEma, {{&PreparedSeries::priceEma, 99}}, {}, true},
        StateRow{"price_ema_above_close", &StrategyConfig::usePriceEma, {{&PreparedSeries::priceEma, 101}}, {}, false},
        StateRow{"ensemble_at_enter", &StrategyConfig::useEnsemble, {{&PreparedSeries::ensemble, 0.5}}, {}, true},
        StateRow{"ensemble_below_enter", &StrategyConfig::useEnsemble, {{&PreparedSeries::ensemble, 0.4}}, {}, false},
        StateRow{"obv_above_ema",
                 &StrategyConfig::useObv,
                 {{&PreparedSeries::obv, 2}, {&PreparedSeries::obvEma, 1}},
                 {},
                 true},
        StateRow{"obv_below_ema",
                 &StrategyConfig::useObv,
                 {{&PreparedSeries::obv, 0}, {&PreparedSeries::obvEma, 1}},
                 {},
                 false},
        StateRow{
            "bullish_bos", &StrategyConfig::useBos, {}, {{&PreparedSeries::bos, 1}, {&PreparedSeries::choch, 0}}, true},
        StateRow{"bearish_bos",
                 &StrategyConfig::useBos,
                 {},
                 {{&PreparedSeries::bos, -1}, {&PreparedSeries::choch, 0}},
                 false},
        StateRow{"bearish_bos_under_choch",
                 &StrategyConfig::useChoch,
                 {},
                 {{&PreparedSeries::bos, -1}, {&PreparedSeries::choch, 0}},
                 false},
        StateRow{"cci_any", &StrategyConfig::useCci, {{&PreparedSeries::cci, 500}}, {}, true},
        StateRow{"stochastic_any", &StrategyConfig::useStoch, {{&PreparedSeries::stochK, 95}}, {}, true},
        StateRow{"wavetrend_any",
                 &StrategyConfig::useWt,
                 {{&PreparedSeries::wt1, 50}, {&PreparedSeries::wt2, 60}},
                 {},
                 true},
        StateRow{"atr_break_any", &StrategyConfig::useAtrBreak, {}, {}, true},
        StateRow{"sweep_any",
                 &StrategyConfig::useSweep,
                 {},
                 {{&PreparedSeries::sweepLong, 0}, {&PreparedSeries::sweepShort, 0}},
                 true},
        StateRow{"rvol_enough", &StrategyConfig::useRvol, {{&PreparedSeries::rvol, 2}}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The signal exit of every family with an exit rule, on bar 40 after bar 39, for the side held.
// Each row switches one family on (and optionally one switch off) and sets its series (the
// previous value on every bar up to 39, the current one from 40 on) and the two closes.
struct Step {
  ValueSeries series;
  double previous, current;
};
struct FlagStep {
  FlagSeries series;
  int previous, current;
};

struct ExitRow {
  const char* name;
  bool StrategyConfig::*family;
  std::vector<Step> values;
  std::vector<FlagStep> flags;
  double closePrevious, closeCurrent;
  bool StrategyConfig::*switchedOff;
  Side held;
  bool exits;
};

class EngineAuditOppositeSignal : public ::testing::TestWithParam<ExitRow> {};

TEST_P(EngineAuditOppositeSignal, EveryFamilysExitRule) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  for (std::size_t i = 0; i < kN; ++i) bars[i].c = i < kSignal ? row.closePrevious : row.closeCurrent;
  StrategyConfig cfg = emaOnly();
  cfg.useEma = false;
  cfg.oppositeExit = true;
  cfg.*row.family = true;
  if (row.switchedOff) cfg.*row.switchedOff = false;
  PreparedSeries s = emaSeries(kN);
  for (const auto& step : row.values) {
    auto& v = s.*step.series;
    v.assign(kN, step.current);
    std::fill(v.begin(), v.begin() + kSignal, step.previous);
  }
  for (const auto& step : row.flags) {
    auto& v = s.*step.series;
    v.assign(kN, static_cast<std::int8_t>(step.current));
    std::fill(v.begin(), v.begin() + kSignal, static_cast<std::int8_t>(step.previous));
  }
  const StrategyConfig normalized = normalizeConfig(cfg);
  const SignalInputs in{bars, normalized, s};
  EXPECT_EQ(oppositeSignal(in, kSignal, row.held), row.exits);
  EXPECT_FALSE(oppositeSignal(in, 0, row.held));  // never on the first bar
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EngineAuditOppositeSignal,
    ::testing::Values(ExitRow{"macd_down_exits_long",
                              &StrategyConfig::useMacd,
                              {{&PreparedSeries::macdLine, 1, -1}, {&PreparedSeries::macdSignal, 0, 0}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"macd_down_keeps_short",
                              &StrategyConfig::useMacd,
                              {{&PreparedSeries::macdLine, 1, -1}, {&PreparedSeries::macdSignal, 0, 0}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              false},
                      ExitRow{"macd_up_exits_short",
                              &StrategyConfig::useMacd,
                              {{&PreparedSeries::macdLine, -1, 1}, {&PreparedSeries::macdSignal, 0, 0}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"ema_up_exits_short_without_cross_up_entries",
                              &StrategyConfig::useEma,
                              {{&PreparedSeries::emaFast, 1, 3}, {&PreparedSeries::emaSlow, 2, 2}},
                              {},
                              100,
                              100,
                              &StrategyConfig::emaCrossUp,
                              Side::Short,
                              true},
                      ExitRow{"rsi_50_exits_short",
                              &StrategyConfig::useRsi,
                              {{&PreparedSeries::rsi, 50, 50}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"vwap_close_down_exits_long",
                              &StrategyConfig::useVwap,
                              {{&PreparedSeries::vwap, 99, 99}},
                              {},
                              100,
                              98,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"vwap_close_up_exits_short",
                              &StrategyConfig::useVwap,
                              {{&PreparedSeries::vwap, 99, 99}},
                              {},
                              98,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"vwap_previous_not_finite",
                              &StrategyConfig::useVwap,
                              {{&PreparedSeries::vwap, kNaN, 99}},
                              {},
                              100,
                              98,
                              nullptr,
                              Side::Long,
                              false},
                      ExitRow{"cvd_down_exits_long",
                              &StrategyConfig::useCvd,
                              {{&PreparedSeries::cvd, 2, 0}, {&PreparedSeries::cvdEma, 1, 1}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"cvd_up_exits_short",
                              &StrategyConfig::useCvd,
                              {{&PreparedSeries::cvd, 0, 2}, {&PreparedSeries::cvdEma, 1, 1}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"poc_above_exits_long",
                              &StrategyConfig::useVp,
                              {{&PreparedSeries::vpPoc, 101, 101}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"poc_below_exits_short",
                              &StrategyConfig::useVp,
                              {{&PreparedSeries::vpPoc, 99, 99}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"poc_not_finite",
                              &StrategyConfig::useVp,
                              {{&PreparedSeries::vpPoc, kNaN, kNaN}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              false},
                      ExitRow{"fib_ema_close_down_exits_long",
                              &StrategyConfig::useFib,
                              {{&PreparedSeries::fibEma, 99, 99}},
                              {},
                              100,
                              98,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"fib_ema_close_up_exits_short",
                              &StrategyConfig::useFib,
                              {{&PreparedSeries::fibEma, 99, 99}},
                              {},
                              98,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"fib_ema_previous_not_finite",
                              &StrategyConfig::useFib,
                              {{&PreparedSeries::fibEma, kNaN, 99}},
                              {},
                              100,
                              98,
                              nullptr,
                              Side::Long,
                              false},
                      ExitRow{"iqml_above_exits_long",
                              &StrategyConfig::usePa,
                              {{&PreparedSeries::paIqml, 101, 101}, {&PreparedSeries::paQml, kNaN, kNaN}},
                              {{&PreparedSeries::paLong, 0, 0}, {&PreparedSeries::paShort, 0, 0}},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"any_short_code_exits_long",
                              &StrategyConfig::usePa,
                              {{&PreparedSeries::paIqml, kNaN, kNaN}, {&PreparedSeries::paQml, kNaN, kNaN}},
                              {{&PreparedSeries::paLong, 0, 0}, {&PreparedSeries::paShort, 0, 2}},
                              100,
                              100,
                              &StrategyConfig::paFake,
                              Side::Long,
                              true},
                      ExitRow{"qml_below_exits_short",
                              &StrategyConfig::usePa,
                              {{&PreparedSeries::paIqml, kNaN, kNaN}, {&PreparedSeries::paQml, 99, 99}},
                              {{&PreparedSeries::paLong, 0, 0}, {&PreparedSeries::paShort, 0, 0}},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"any_long_code_exits_short",
                              &StrategyConfig::usePa,
                              {{&PreparedSeries::paIqml, kNaN, kNaN}, {&PreparedSeries::paQml, kNaN, kNaN}},
                              {{&PreparedSeries::paLong, 0, 1}, {&PreparedSeries::paShort, 0, 0}},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"supertrend_up_exits_short",
                              &StrategyConfig::useSt,
                              {},
                              {{&PreparedSeries::stDir, 1, 1}},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"ensemble_below_exit_line_exits_long",
                              &StrategyConfig::useEnsemble,
                              {{&PreparedSeries::ensemble, 0.5, 0.4}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"ensemble_above_enter_line_exits_short",
                              &StrategyConfig::useEnsemble,
                              {{&PreparedSeries::ensemble, 0.5, 0.6}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"ensemble_staying_above",
                              &StrategyConfig::useEnsemble,
                              {{&PreparedSeries::ensemble, 0.6, 0.6}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              false},
                      ExitRow{"wavetrend_down_exits_long_any_sign",
                              &StrategyConfig::useWt,
                              {{&PreparedSeries::wt1, -40, -60}, {&PreparedSeries::wt2, -50, -50}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"wavetrend_up_exits_short_any_sign",
                              &StrategyConfig::useWt,
                              {{&PreparedSeries::wt1, 40, 60}, {&PreparedSeries::wt2, 50, 50}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"obv_down_exits_long",
                              &StrategyConfig::useObv,
                              {{&PreparedSeries::obv, 2, 0}, {&PreparedSeries::obvEma, 1, 1}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"obv_up_exits_short",
                              &StrategyConfig::useObv,
                              {{&PreparedSeries::obv, 0, 2}, {&PreparedSeries::obvEma, 1, 1}},
                              {},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"bearish_bos_exits_long",
                              &StrategyConfig::useBos,
                              {},
                              {{&PreparedSeries::bos, 0, -1}, {&PreparedSeries::choch, 0, 0}},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"bullish_choch_exits_short_under_bos",
                              &StrategyConfig::useBos,
                              {},
                              {{&PreparedSeries::bos, 0, 0}, {&PreparedSeries::choch, 0, 1}},
                              100,
                              100,
                              nullptr,
                              Side::Short,
                              true},
                      ExitRow{"bearish_bos_exits_long_under_choch",
                              &StrategyConfig::useChoch,
                              {},
                              {{&PreparedSeries::bos, 0, -1}, {&PreparedSeries::choch, 0, 0}},
                              100,
                              100,
                              nullptr,
                              Side::Long,
                              true},
                      ExitRow{"off_without_opposite_exit",
                              &StrategyConfig::useMacd,
                              {{&PreparedSeries::macdLine, 1, -1}, {&PreparedSeries::macdSignal, 0, 0}},
                              {},
                              100,
                              100,
                              &StrategyConfig::oppositeExit,
                              Side::Long,
                              false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lodrin
