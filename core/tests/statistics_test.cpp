/*
 * Tests the statistics layer behind a backtest result. It covers thinning long curves to a point
 * limit, the buy-and-hold line with funding, and summarizeRun's curve and trade figures. It also
 * covers the equity-curve recorder, percentile, win streaks and rounding, and the Monte Carlo
 * spread with its seed, verdict and blurb. Small builders create trades at kT0, trades four hours
 * apart, flat-priced bars from given times, closes and funding, and hourly bars. Several figures
 * are pinned to a JavaScript reference, so rounding and the 32-bit seed arithmetic must match it
 * bit for bit.
 */
#include "core/engine/statistics.h"
#include "core/text/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace lodrin {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kT0 = 1704067200;  // 2024-01-01 00:00 UTC

// The id joins the entry time and the side, and the exit falls one hour after the entry.
Trade trade(double pnl, std::string side = "long", double r = 0, std::int64_t entryTime = kT0) {
  Trade t;
  t.id = std::to_string(entryTime) + "-" + side;
  t.side = std::move(side);
  t.entryTime = entryTime;
  t.exitTime = entryTime + 3600;
  t.pnl = pnl;
  t.rMultiple = r;
  return t;
}

// Spaces trades four hours apart, so each one gets its own entry time.
std::vector<Trade> tradesOf(const std::vector<double>& pnls) {
  std::vector<Trade> out;
  for (std::size_t i = 0; i < pnls.size(); ++i)
    out.push_back(trade(pnls[i], "long", 0, kT0 + static_cast<std::int64_t>(i) * 14400));
  return out;
}

// Open, high, low and close all equal the given close. A bar without a given close uses 100, and
// missing funding is 0.
std::vector<Bar> barsAt(const std::vector<std::int64_t>& times, const std::vector<double>& closes = {},
                        const std::vector<double>& funding = {}) {
  std::vector<Bar> bars;
  for (std::size_t i = 0; i < times.size(); ++i) {
    Bar b;
    b.t = times[i];
    b.c = b.o = b.h = b.l = i < closes.size() ? closes[i] : 100;
    b.f = i < funding.size() ? funding[i] : 0;
    bars.push_back(b);
  }
  return bars;
}

std::vector<Bar> hourlyBars(std::size_t n) {
  std::vector<std::int64_t> times;
  for (std::size_t i = 0; i < n; ++i) times.push_back(kT0 + static_cast<std::int64_t>(i) * 3600);
  return barsAt(times);
}

StrategyConfig capitalConfig(double capital) {
  StrategyConfig cfg;
  cfg.capital = capital;
  return cfg;
}

// ---------------------------------------------------------------------------------------------
// downsampleCurve

TEST(DownsampleCurve, KeepsEveryBarUpToTheLimitAndExactlyTheLimitBeyond) {
  struct Row {
    std::size_t count, limit, expectedSize;
  };
  // Up to the limit every bar is kept; beyond it exactly limit points remain. Rows with one or
  // more bars also check that the first and the last bar survive, with the last value intact.
  for (const Row& row : std::vector<Row>{{0, 1800, 0}, {1, 1800, 1}, {1800, 1800, 1800},
                                         {1801, 1800, 1800}, {5000, 1800, 1800}, {7, 3, 3}}) {
    const auto bars = hourlyBars(row.count);
    std::vector<double> values(row.count);
    std::iota(values.begin(), values.end(), 0.0);
    const auto points = downsampleCurve(bars, values, row.limit);
    ASSERT_EQ(points.size(), row.expectedSize) << row.count << " bars, limit " << row.limit;
    // An empty curve has no front or back to compare.
    if (row.count == 0) continue;
    EXPECT_EQ(points.front().t, bars.front().t);
    EXPECT_EQ(points.back().t, bars.back().t);
    EXPECT_EQ(points.back().v, static_cast<double>(row.count - 1));
  }
}

TEST(DownsampleCurve, PicksRoundedIndexesWithHalvesUp) {
  struct Row {
    std::size_t count, limit;
    std::vector<double> indexes;
  };
  // Point k is taken at k × (count − 1) / (limit − 1), rounded half up; six bars at limit 3 give
  // positions 0, 2.5 and 5.
  for (const Row& row : std::vector<Row>{
           {6, 3, {0, 3, 5}},          // 2.5 rounds up to 3
           {10, 4, {0, 3, 6, 9}},
           {8, 5, {0, 2, 4, 5, 7}},    // 1.75, 3.5, 5.25
       }) {
    const auto bars = hourlyBars(row.count);
    std::vector<double> values(row.count);
    std::iota(values.begin(), values.end(), 0.0);
    std::vector<double> picked;
    for (const auto& p : downsampleCurve(bars, values, row.limit)) picked.push_back(p.v);
    EXPECT_EQ(picked, row.indexes) << row.count << " bars, limit " << row.limit;
  }
}

TEST(CurvePoints, StepsToTheRoundedEvenSpreadOnLongCurves) {
  // Point k of a thinned curve is k × (count − 1) / (limit − 1) rounded half up, here worked out
  // exactly in integers for the series lengths the desk runs on.
  struct Row {
    std::size_t count, limit;
  };
  for (const Row& row : std::vector<Row>{{13970, 1800}, {329948, 1800}, {109984, 1800}, {1801, 1800},
                                         {3599, 1800}, {3601, 1800}, {1000000, 7}, {5, 2}, {9, 1}}) {
    // CurvePoints walks the chosen indexes in order: total() is the point count, index() the
    // current bar, and next() moves to the following point.
    CurvePoints points(row.count, row.limit);
    ASSERT_EQ(points.total(), row.limit) << row.count;
    // A limit of 1 is guarded by setting steps to 1 and the exact value to 0, so a nine-bar curve
    // thinned to one point keeps bar 0.
    const std::size_t span = row.count - 1, steps = row.limit > 1 ? row.limit - 1 : 1;
    for (std::size_t k = 0; k < points.total(); ++k, points.next()) {
      const std::size_t exact = row.limit > 1 ? k * span : 0;
      // Integer half-up rounding adds one when twice the remainder reaches the divisor. For
      // example, eight bars at limit 5, point 1: 7 / 4 is 1 remainder 3, and 6 ≥ 4, so the index
      // is 2.
      const std::size_t expected = exact / steps + (2 * (exact % steps) >= steps);
      ASSERT_EQ(points.index(), expected) << row.count << " bars, limit " << row.limit << ", point " << k;
    }
  }
}

TEST(DownsampleCurve, PairsBarsAndValuesByIndexAndStopsAtTheShorterList) {
  const auto bars = hourlyBars(4);
  const std::vector<double> values{10, 11, 12};
  // With four bars and three values the points stop at three, pairing bar i with value i.
  const auto points = downsampleCurve(bars, values);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[2], (EquityPoint{bars[2].t, 12}));
}

// ---------------------------------------------------------------------------------------------
// buyAndHold

TEST(BuyAndHold, FlatBeforeTheWarmupThenHoldsTheCapitalInCoins) {
  const auto bars = barsAt({kT0, kT0 + 3600, kT0 + 7200, kT0 + 10800}, {50, 100, 120, 80});
  // The third argument is the entry bar, so bar 0's close of 50 never sets the coin count.
  const auto values = buyAndHold(capitalConfig(1000), bars, 1);
  // H = 1000 / 100 = 10 coins from bar 1 on.
  EXPECT_EQ(values, (std::vector<double>{1000, 1000, 1200, 800}));
}

TEST(BuyAndHold, WarmupBeyondTheDataStartsAtTheLastBar) {
  const auto bars = barsAt({kT0, kT0 + 3600}, {100, 200});
  // A warm-up past the data buys at the last bar, so 500 stays flat. A negative warm-up buys at
  // bar 0: 5 coins at 100, which bar 1 turns into 1000 at 200.
  EXPECT_EQ(buyAndHold(capitalConfig(500), bars, 50), (std::vector<double>{500, 500}));
  EXPECT_EQ(buyAndHold(capitalConfig(500), bars, -3), (std::vector<double>{500, 1000}));
  EXPECT_TRUE(buyAndHold(capitalConfig(500), {}, 0).empty());
}

TEST(BuyAndHold, PaysFundingAsALongOncePerSevenHours) {
  // Hourly bars, funding stamps at hours 0, 1 (too close), 8 (charged), 9 (too close), 16 (charged).
  std::vector<std::int64_t> times;
  std::vector<double> closes, funding;
  for (int h = 0; h <= 16; ++h) {
    times.push_back(kT0 + h * 3600);
    closes.push_back(100);
    funding.push_back((h == 0 || h == 1 || h == 8 || h == 9 || h == 16) ? 0.001 : 0);
  }
  funding[16] = -0.002;  // a negative rate is an income for the long
  // Funding on the entry bar itself is charged, so the value reads 999 from hour 0.
  const auto values = buyAndHold(capitalConfig(1000), barsAt(times, closes, funding), 0);
  // H = 10; each charge 0.001 × 10 × 100 = 1.
  EXPECT_DOUBLE_EQ(values[0], 999);
  EXPECT_DOUBLE_EQ(values[1], 999);
  EXPECT_DOUBLE_EQ(values[7], 999);
  // Hour 8 lies eight hours after the hour-0 charge, past the seven-hour gap, so a second unit is
  // paid; hour 1 was within the gap and skipped.
  EXPECT_DOUBLE_EQ(values[8], 998);
  EXPECT_DOUBLE_EQ(values[9], 998);
  // The negative rate gives −0.002 × 10 × 100 = −2 paid, that is 2 received, which lifts 998 back
  // to 1000.
  EXPECT_DOUBLE_EQ(values[16], 1000);
}

TEST(BuyAndHold, IgnoresNonFiniteFundingAndFundingBeforeTheStart) {
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  const auto bars = barsAt({kT0, kT0 + 30000, kT0 + 60000}, {100, 100, 110}, {0.01, nan, 0.001});
  // Entry is bar 1 at 100, which buys ten coins. Bar 0's funding precedes the entry and bar 1's is
  // NaN, so only bar 2's rate, 30,000 s later, is charged.
  const auto values = buyAndHold(capitalConfig(1000), bars, 1);
  EXPECT_EQ(values[0], 1000);
  EXPECT_EQ(values[1], 1000);
  EXPECT_DOUBLE_EQ(values[2], 1000 + 10 * 10 - 0.001 * 10 * 110);
}

TEST(BuyAndHold, UnusableStartPriceGivesAFlatLine) {
  const auto bars = barsAt({kT0, kT0 + 3600}, {0, 100});
  // A start close of 0 cannot buy coins, so the line stays at the capital instead of dividing by
  // zero.
  EXPECT_EQ(buyAndHold(capitalConfig(1000), bars, 0), (std::vector<double>{1000, 1000}));
}

// ---------------------------------------------------------------------------------------------
// summarizeRun: curve statistics

TEST(SummarizeRun, EmptyRunStartsAndEndsAtTheCapital) {
  // Empty bars, curves and trades still report the capital as both initial and final value.
  const auto r = summarizeRun(capitalConfig(750), {}, {}, {}, {});
  EXPECT_EQ(r.initial, 750);
  EXPECT_EQ(r.final, 750);
  EXPECT_EQ(r.totalReturn, 0);
  EXPECT_EQ(r.maxDd, 0);
  EXPECT_EQ(r.sharpe, 0);
  EXPECT_EQ(r.calmar, 0);
  EXPECT_TRUE(r.equity.empty());
}

TEST(SummarizeRun, OneYearDoublingHasCagrOne) {
  const auto bars = barsAt({kT0, kT0 + 31557600});
  const std::vector<double> equity{1000, 2000};
  const auto r = summarizeRun(capitalConfig(1000), bars, equity, equity, {});
  EXPECT_EQ(r.final, 2000);
  EXPECT_EQ(r.totalReturn, 1);
  EXPECT_DOUBLE_EQ(r.cagr, 1);
}

TEST(SummarizeRun, CagrOfHalfAYearAndOfATotalLoss) {
  struct Row {
    double spanSeconds, final, expectedCagr;
  };
  // CAGR is (final / start)^(1 / years) − 1. Half a year to 1.1 gives 1.1² − 1 = 0.21, and two
  // years to a quarter gives 0.25^0.5 − 1 = −0.5.
  for (const Row& row : std::vector<Row>{
           {31557600.0 / 2, 1100, 1.1 * 1.1 - 1},
           {2 * 31557600.0, 250, 0.5 - 1},
           {31557600.0, 0, 0.000000001 - 1},   // the ratio is floored at 1e-9
           {0, 1000, 0},                        // zero span: years floored, ratio 1
       }) {
    const auto bars = barsAt({kT0, kT0 + static_cast<std::int64_t>(row.spanSeconds)});
    const std::vector<double> equity{1000, row.final};
    const auto r = summarizeRun(capitalConfig(1000), bars, equity, equity, {});
    EXPECT_NEAR(r.cagr, row.expectedCagr, 1e-12) << row.spanSeconds << " s to " << row.final;
  }
}

TEST(SummarizeRun, SpanOfTimesAtTheIntegerEndsIsComputedWithoutOverflow) {
  // Subtracting these two extreme times directly would overflow a 64-bit integer; the test only
  // requires a span large enough to keep CAGR positive.
  const auto bars = barsAt({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()});
  const std::vector<double> equity{1000, 2000};
  const auto r = summarizeRun(capitalConfig(1000), bars, equity, equity, {});
  EXPECT_EQ(r.totalReturn, 1);
  EXPECT_GT(r.cagr, 0);
}

// A stretch of one value recorded at once keeps every figure of recording it bar by bar: the
// drawdown, the day values (stretches across midnight, starting on a day's first bar or later)
// and the chart points inside it.
TEST(EquityCurve, AStretchOfOneValueRecordsAsItsBars) {
  const auto bars = hourlyBars(100);  // four days and four hours
  struct Stretch {
    std::size_t first, last;
    double value;
  };
  // The last index is exclusive, and each change of value sits on a one-bar stretch, such as bar 5
  // to 104 or bar 30 to 90, so both ways of feeding see the same steps.
  const std::vector<Stretch> stretches{{0, 5, 100},    {5, 6, 104},    {6, 30, 104}, {30, 31, 90},
                                       {31, 48, 90},   {48, 49, 95},   {49, 80, 95}, {80, 81, 70},
                                       {81, 100, 70}};
  // Both recorders get the same bars, the same flag and a 12-point limit; only the way values are
  // fed differs.
  EquityCurve byBar(bars, true, 12), byStretch(bars, true, 12);
  for (const Stretch& s : stretches) {
    for (std::size_t i = s.first; i < s.last; ++i) byBar.record(i, s.value);
    byStretch.recordSame(s.first, s.last, s.value);
  }
  EXPECT_EQ(byStretch.first(), byBar.first());
  EXPECT_EQ(byStretch.last(), byBar.last());
  EXPECT_EQ(byStretch.maxDrawdown(), byBar.maxDrawdown());
  EXPECT_EQ(byStretch.dailySharpe(), byBar.dailySharpe());
  // A non-zero Sharpe keeps the equality above from passing on two zero results.
  EXPECT_NE(byBar.dailySharpe(), 0);
  EXPECT_EQ(byStretch.takePoints(), byBar.takePoints());
}

TEST(SummarizeRun, MaxDrawdownAndCalmar) {
  struct Row {
    std::vector<double> equity;
    double expectedDd;
  };
  for (const Row& row : std::vector<Row>{
           {{100, 110, 120}, 0},
           {{100, 80, 120, 90}, -0.25},          // 120 → 90 is deeper than 100 → 80
           {{100, 120, 60, 150, 135}, -0.5},
           {{100, 80, 90, 70, 95}, -0.3},      // a rebound without a new peak, then a lower low
           {{100, 80, 200, 190, 150}, -0.25},  // under the new peak 150 counts, though above 80
           {{100, 100, 100}, 0},
       }) {
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < row.equity.size(); ++i) times.push_back(kT0 + static_cast<std::int64_t>(i) * kDay);
    // Bars one day apart, with the capital at the first equity value of 100.
    const auto r = summarizeRun(capitalConfig(100), barsAt(times), row.equity, row.equity, {});
    EXPECT_DOUBLE_EQ(r.maxDd, row.expectedDd);
    // Calmar is CAGR divided by the size of the drawdown, and 0 when there is no drawdown.
    if (row.expectedDd < 0)
      EXPECT_DOUBLE_EQ(r.calmar, r.cagr / -row.expectedDd);
    else
      EXPECT_EQ(r.calmar, 0);
  }
}

TEST(SummarizeRun, SharpeOfDailyReturns) {
  // Daily values 100, 110, 99: returns +0.1 and −0.1; mean 0 → Sharpe 0.
  // Daily values 100, 200, 400, 800 → equal returns, deviation 0 → Sharpe 0.
  // Daily values 100, 102, 101.98, 104.0196 → returns 0.02, −0.0001..., 0.02.
  struct Row {
    std::vector<double> equity;
    double expected;
  };
  const double r1 = 0.02, r2 = 101.98 / 102 - 1, r3 = 104.0196 / 101.98 - 1;
  const double mean = (r1 + r2 + r3) / 3;
  // Population deviation divides by the count, and the ratio is annualised by √365.
  const double sd =
      std::sqrt(((r1 - mean) * (r1 - mean) + (r2 - mean) * (r2 - mean) + (r3 - mean) * (r3 - mean)) / 3);
  for (const Row& row : std::vector<Row>{
           {{100, 110, 99}, 0},
           {{100, 200, 400, 800}, 0},
           {{100, 102, 101.98, 104.0196}, mean / sd * std::sqrt(365.0)},
           {{100}, 0},
       }) {
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < row.equity.size(); ++i) times.push_back(kT0 + static_cast<std::int64_t>(i) * kDay);
    const auto r = summarizeRun(capitalConfig(100), barsAt(times), row.equity, row.equity, {});
    EXPECT_NEAR(r.sharpe, row.expected, 1e-9);
  }
}

TEST(SummarizeRun, SharpeUsesTheLastBarOfEachDayAndSkipsMissingDays) {
  // Day 0: 100 then 50 (the later counts), day 1: 55, day 3 (day 2 absent): 60.5, day 4: 60.5.
  const auto bars = barsAt({kT0, kT0 + 3600, kT0 + kDay + 10, kT0 + 3 * kDay, kT0 + 4 * kDay + 86399});
  const std::vector<double> equity{100, 50, 55, 60.5, 60.5};
  const auto r = summarizeRun(capitalConfig(100), bars, equity, equity, {});
  // Returns 0.1, 0.1 and 0 (the flat day counts; the absent day 2 does not).
  const std::vector<double> returns{55.0 / 50 - 1, 60.5 / 55 - 1, 0};
  const double mean = (returns[0] + returns[1] + returns[2]) / 3;
  double sq = 0;
  for (double x : returns) sq += (x - mean) * (x - mean);
  // The step from day 1 to day 3 counts as one return across the gap, never two.
  EXPECT_NEAR(r.sharpe, mean / std::sqrt(sq / 3) * std::sqrt(365.0), 1e-12);
}

TEST(SummarizeRun, SharpeSkipsReturnsFromANonPositiveDay) {
  // 100 → 0 (return −1), 0 → 50 (skipped: earlier value 0), 50 → 55 (0.1).
  const auto bars = barsAt({kT0, kT0 + kDay, kT0 + 2 * kDay, kT0 + 3 * kDay});
  const std::vector<double> equity{100, 0, 50, 55};
  const auto r = summarizeRun(capitalConfig(100), bars, equity, equity, {});
  // Only two returns remain, −1 and 0.1, so the mean is −0.45.
  const double mean = (-1 + 0.1) / 2;
  const double sd = std::sqrt(((-1 - mean) * (-1 - mean) + (0.1 - mean) * (0.1 - mean)) / 2);
  EXPECT_NEAR(r.sharpe, mean / sd * std::sqrt(365.0), 1e-12);
}

TEST(SummarizeRun, FlatCurveWithAWarmupLead) {
  const auto bars = hourlyBars(200);
  const std::vector<double> equity(200, 1000);
  // Two hundred hourly bars at a constant 1000 give zero for every figure and, being under the
  // 1,800-point limit, keep every bar.
  const auto r = summarizeRun(capitalConfig(1000), bars, equity, equity, {});
  EXPECT_EQ(r.final, 1000);
  EXPECT_EQ(r.totalReturn, 0);
  EXPECT_EQ(r.cagr, 0);
  EXPECT_EQ(r.maxDd, 0);
  EXPECT_EQ(r.sharpe, 0);
  EXPECT_EQ(r.equity.size(), 200u);
  EXPECT_EQ(r.buyhold.size(), 200u);
}

TEST(SummarizeRun, NonPositiveStartEquityGuardsTheRatios) {
  const auto bars = barsAt({kT0, kT0 + kDay});
  const std::vector<double> equity{0, 10};
  // With start equity 0 each ratio would divide by zero, so return, CAGR and drawdown stay 0 even
  // though equity rises to 10.
  const auto r = summarizeRun(capitalConfig(0), bars, equity, equity, {});
  EXPECT_EQ(r.totalReturn, 0);
  EXPECT_EQ(r.cagr, 0);
  EXPECT_EQ(r.maxDd, 0);
}

TEST(SummarizeRun, ThinsLongCurvesButNeverTheTrades) {
  const auto bars = hourlyBars(5000);
  std::vector<double> equity(5000);
  std::iota(equity.begin(), equity.end(), 1000.0);
  std::vector<Trade> trades;
  for (int i = 0; i < 2500; ++i) trades.push_back(trade(1));
  // 5,000 points thin to 1,800 while all 2,500 trades are kept. The final value is the last raw
  // value, 1000 + 4999, which is also the last kept point.
  const auto r = summarizeRun(capitalConfig(1000), bars, equity, equity, trades);
  EXPECT_EQ(r.equity.size(), 1800u);
  EXPECT_EQ(r.buyhold.size(), 1800u);
  EXPECT_EQ(r.trades.size(), 2500u);
  EXPECT_EQ(r.final, 5999);
  EXPECT_EQ(r.equity.back(), (EquityPoint{bars.back().t, 5999}));
}

// ---------------------------------------------------------------------------------------------
// summarizeRun: trade statistics

struct TradeRow {
  const char* label;
  std::vector<Trade> trades;
  int nWins, nLosses;
  double winRate, profitFactor, avgR;
};

TEST(SummarizeRun, TradeStatisticsAndTheProfitFactorRule) {
  // A zero pnl counts as a loss. The profit factor is 99 when wins come without loss sum, 0
  // without wins, and otherwise gross wins over gross losses: (30 + 15) / (10 + 5) = 3. avgR is
  // the plain mean of the R multiples.
  const std::vector<TradeRow> rows{
      {"no trades", {}, 0, 0, 0, 0, 0},
      {"only winners", {trade(10, "long", 1), trade(5, "short", 0.5)}, 2, 0, 1, 99, 0.75},
      {"winner and a zero", {trade(10, "long", 1), trade(0, "long", 0)}, 1, 1, 0.5, 99, 0.5},
      {"only losers", {trade(-10, "long", -1), trade(-5, "short", -0.5)}, 0, 2, 0, 0, -0.75},
      {"only zeros", {trade(0), trade(0)}, 0, 2, 0, 0, 0},
      {"mixed", {trade(30, "long", 3), trade(-10, "short", -1), trade(-5, "long", -0.5), trade(15, "short", 1.5)},
       2, 2, 0.5, 45.0 / 15.0, 0.75},
  };
  const auto bars = barsAt({kT0, kT0 + kDay});
  const std::vector<double> equity{1000, 1000};
  for (const auto& row : rows) {
    const auto r = summarizeRun(capitalConfig(1000), bars, equity, equity, row.trades);
    EXPECT_EQ(r.nTrades, static_cast<int>(row.trades.size())) << row.label;
    EXPECT_EQ(r.nWins, row.nWins) << row.label;
    EXPECT_EQ(r.nLosses, row.nLosses) << row.label;
    EXPECT_DOUBLE_EQ(r.winRate, row.winRate) << row.label;
    EXPECT_DOUBLE_EQ(r.profitFactor, row.profitFactor) << row.label;
    EXPECT_DOUBLE_EQ(r.avgR, row.avgR) << row.label;
    // The trade list passes through unchanged and in order.
    EXPECT_EQ(r.trades, row.trades) << row.label;
  }
}

TEST(SummarizeRun, SideSumsCountPartialsAsTrades) {
  std::vector<Trade> trades{trade(12.5, "long"), trade(-4, "short"), trade(3, "long"), trade(7, "short")};
  trades[2].reason = "partial";
  const auto bars = barsAt({kT0});
  const std::vector<double> equity{1000};
  // A trade marked as a partial close still counts in the side counts and sums: longs 12.5 + 3,
  // shorts −4 + 7.
  const auto r = summarizeRun(capitalConfig(1000), bars, equity, equity, trades);
  EXPECT_EQ(r.longN, 2);
  EXPECT_EQ(r.shortN, 2);
  EXPECT_DOUBLE_EQ(r.longPnl, 15.5);
  EXPECT_DOUBLE_EQ(r.shortPnl, 3);
  EXPECT_EQ(r.nTrades, 4);
}

TEST(SummarizeRun, CarriesNameAndCapital) {
  StrategyConfig cfg = capitalConfig(5);
  cfg.name = "Test Ä";
  const auto bars = barsAt({kT0});
  const std::vector<double> equity{5.5};
  const auto r = summarizeRun(cfg, bars, equity, equity, {});
  EXPECT_EQ(r.name, "Test Ä");
  EXPECT_EQ(r.initial, 5);
  EXPECT_EQ(r.final, 5.5);
  EXPECT_EQ(r.totalReturn, 0);  // measured against the first equity value
}

// ---------------------------------------------------------------------------------------------
// percentile, longestWinStreak, roundHalfUp

TEST(Percentile, LinearInterpolationTable) {
  struct Row {
    std::vector<double> sorted;
    double q, expected;
  };
  // Values are interpolated at position q × (n − 1): {10, 20} at 0.05 gives 10.5, and {−5, −1} at
  // 0.25 gives −4. An empty list gives 0, q outside [0, 1] is clamped, and a NaN q acts like 0.
  for (const Row& row : std::vector<Row>{
           {{}, 0.5, 0},
           {{7}, 0.05, 7},
           {{1, 2, 3, 4, 5}, 0.5, 3},
           {{1, 2, 3, 4}, 0.5, 2.5},
           {{10, 20}, 0.05, 10.5},
           {{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 0.95, 950},
           {{1, 2, 3}, -1, 1},   // clamped
           {{1, 2, 3}, 2, 3},    // clamped
           {{1, 2, 3}, std::numeric_limits<double>::quiet_NaN(), 1},
           {{-5, -1}, 0.25, -4},
       }) {
    EXPECT_DOUBLE_EQ(percentile(row.sorted, row.q), row.expected) << "q " << row.q;
  }
}

TEST(LongestWinStreak, Table) {
  struct Row {
    std::vector<double> pnls;
    int expected;
  };
  // A win is a pnl above 0, and any zero or negative pnl ends the current run.
  for (const Row& row : std::vector<Row>{
           {{}, 0},
           {{-1, 0, -3}, 0},
           {{5, 3, -1, 2, 2, 2, 0}, 3},
           {{1, 1, 0, 1}, 2},             // a zero breaks the run
           {{-1, 4, 4, 4, 4}, 4},         // a run at the end counts
           {{0.01}, 1},
       }) {
    EXPECT_EQ(longestWinStreak(tradesOf(row.pnls)), row.expected);
  }
}

TEST(RoundHalfUp, MatchesJavaScriptMathRound) {
  struct Row {
    double x, expected;
  };
  // Halves round toward +∞, so −2.5 gives −2. The largest double below 0.5 must give 0, although
  // adding 0.5 to it would round the sum up to 1. 2^52 + 1 must stay unchanged, although adding
  // 0.5 would already round it.
  for (const Row& row : std::vector<Row>{{2.5, 3}, {-2.5, -2}, {-2.6, -3}, {0.49999999999999994, 0},
                                         {1234.5, 1235}, {-0.5, 0}, {4503599627370497.0, 4503599627370497.0}}) {
    EXPECT_EQ(roundHalfUp(row.x), row.expected) << row.x;
  }
}

// ---------------------------------------------------------------------------------------------
// Monte Carlo

TEST(Mulberry32, MatchesTheReferenceSequence) {
  // First outputs for two seeds, as produced by the generator in 32-bit JavaScript arithmetic.
  Mulberry32 one(1);
  for (std::uint32_t expected : {2693262067u, 11749833u, 2265367787u, 4213581821u}) EXPECT_EQ(one.nextUint(), expected);
  Mulberry32 high(0x80000000u);
  for (std::uint32_t expected : {3524353788u, 1924613307u, 3365584844u, 2199219949u})
    EXPECT_EQ(high.nextUint(), expected);
  Mulberry32 again(1);
  // next() divides a 32-bit output by 2^32, which yields a value in [0, 1).
  EXPECT_DOUBLE_EQ(again.next(), 2693262067.0 / 4294967296.0);
}

TEST(MonteCarloSeed, WrapsEveryTermToThirtyTwoBits) {
  struct Row {
    std::int64_t firstEntry;
    std::size_t n;
    double final;
    std::uint32_t expected;
  };
  for (const Row& row : std::vector<Row>{
           {-5, 7, -12.345, 1401181954u},                       // negative terms, halves up
           {1700000000, 6, 123456789012.345, 2748384469u},      // cents beyond 32 bits
       }) {
    BacktestResult r;
    r.final = row.final;
    for (std::size_t i = 0; i < row.n; ++i) r.trades.push_back(trade(1, "long", 0, row.firstEntry));
    // Each term is reduced to 32 bits, so negative entry times, cents beyond 32 bits and a final
    // that is not a whole cent all give one fixed value.
    EXPECT_EQ(monteCarloSeed(r), row.expected);
  }
}

TEST(MonteCarloSeed, ZeroBecomesOne) {
  BacktestResult r;
  r.trades = {trade(1, "long", 0, 0)};
  r.trades.front().entryTime = 2654435761;  // cancels n × 2654435761 for n = 1
  r.final = 0;
  // With the final at 0 the terms cancel to a raw seed of 0, and the function returns 1 instead.
  EXPECT_EQ(monteCarloSeed(r), 1u);
}

// The final value is the capital plus every pnl, with trades four hours apart from kT0.
BacktestResult resultOf(const std::vector<double>& pnls, double capital) {
  BacktestResult r;
  r.initial = capital;
  r.trades = tradesOf(pnls);
  r.final = capital;
  for (double p : pnls) r.final += p;
  return r;
}

TEST(MonteCarlo, NoneBelowSixTradesOrWithNonFiniteResults) {
  const auto cfg = capitalConfig(1000);
  // Without a result below six trades or with any non-finite pnl; six finite trades are enough.
  EXPECT_FALSE(monteCarlo(cfg, resultOf({1, 2, 3, 4, 5}, 1000)).has_value());
  EXPECT_FALSE(monteCarlo(cfg, resultOf({}, 1000)).has_value());
  EXPECT_TRUE(monteCarlo(cfg, resultOf({1, 2, 3, 4, 5, 6}, 1000)).has_value());
  auto poisoned = resultOf({1, 2, 3, 4, 5, 6}, 1000);
  poisoned.trades[3].pnl = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(monteCarlo(cfg, poisoned).has_value());
}

// What the desk and the command line call: none only for too few trades; a path count outside the
// bound and every other failure say why.
TEST(MonteCarlo, CheckedNamesTheCauseOfAFailure) {
  const auto cfg = capitalConfig(1000);
  auto poisoned = resultOf({1, 2, 3, 4, 5, 6}, 1000);
  poisoned.trades[3].pnl = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    BacktestResult result;
    int paths;
    const char* error;  // nullptr: no exception
    bool spread;
  };
  // Five trades give an empty result without throwing. A path count outside 1 to
  // kMaxMonteCarloPaths, or a non-finite pnl, throws with a German message naming the cause.
  const std::vector<Row> rows = {
      {"five_trades", resultOf({1, 2, 3, 4, 5}, 1000), 2000, nullptr, false},
      {"six_trades", resultOf({1, 2, 3, 4, 5, 6}, 1000), 2000, nullptr, true},
      {"one_path", resultOf({1, 2, 3, 4, 5, 6}, 1000), 1, nullptr, true},
      {"upper_bound", resultOf({1, 2, 3, 4, 5, 6}, 1000), kMaxMonteCarloPaths, nullptr, true},
      {"zero_paths", resultOf({1, 2, 3, 4, 5, 6}, 1000), 0, "zwischen 1 und 100000", false},
      {"above_the_bound", resultOf({1, 2, 3, 4, 5, 6}, 1000), kMaxMonteCarloPaths + 1, "zwischen 1 und 100000", false},
      {"non_finite_trade", poisoned, 2000, "Trade-Ergebnis ist keine endliche Zahl", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.error) {
      try {
        monteCarloChecked(cfg, row.result, row.paths);
        ADD_FAILURE() << "no exception";
      } catch (const std::exception& e) {
        // Only a part of the message is matched, not the whole text.
        EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << e.what();
      }
    } else {
      EXPECT_EQ(monteCarloChecked(cfg, row.result, row.paths).has_value(), row.spread);
    }
  }
}

TEST(MonteCarlo, MatchesTheReferenceFigures) {
  // Golden figures from an independent evaluation of the same rules in JavaScript arithmetic.
  const std::vector<double> pnls{120.5, -80.25, 45, -30, 210.75, -95.5, 15, -60, 88.8, -12.3};
  auto r = resultOf(pnls, 10000);
  // Entry times are reset to four-hour steps from a fixed start, because the seed below depends on
  // them.
  for (std::size_t i = 0; i < pnls.size(); ++i) r.trades[i].entryTime = 1700000000 + static_cast<std::int64_t>(i) * 14400;
  EXPECT_EQ(monteCarloSeed(r), 1266065602u);
  const auto mc = monteCarlo(capitalConfig(10000), r, 2000);
  ASSERT_TRUE(mc.has_value());
  EXPECT_EQ(mc->nPaths, 2000);
  // Exact equality, not a tolerance: every step must follow the reference arithmetic bit for bit.
  EXPECT_EQ(mc->pProfit, 0.7584615384615384);
  EXPECT_EQ(mc->pRuin, 0);
  EXPECT_EQ(mc->medianFinal, 10198.775000000001);
  EXPECT_EQ(mc->p5Final, 9750.287500000004);
  EXPECT_EQ(mc->medianDd, -0.016378276152905047);
  // Ten trades give ten checkpoints, one after each trade.
  ASSERT_EQ(mc->band.size(), 10u);
  EXPECT_EQ(mc->band[0], (MonteCarloBandPoint{1, 9904.5, 10015, 10210.75}));
  EXPECT_EQ(mc->band[9], (MonteCarloBandPoint{10, 9750.287500000004, 10198.775000000001, 10723.235000000002}));
  ASSERT_EQ(mc->hist.size(), 12u);
  EXPECT_EQ(mc->hist[0].mid, 9471.4);
  EXPECT_EQ(mc->hist[0].share, 0.01);
  EXPECT_EQ(mc->hist[5].mid, 10197.9);
  EXPECT_EQ(mc->hist[5].share, 0.2053846153846154);
  EXPECT_EQ(mc->verdict, "robust");  // pProfit ≥ 0.7, no ruin, 5 % band above 8,500
}

TEST(MonteCarlo, SameResultSameSpreadDifferentTradesDifferentSeed) {
  const auto cfg = capitalConfig(1000);
  const auto r = resultOf({40, -25, 18, -30, 55, -12, 9, 22, -41, 16, 3, -7}, 1000);
  const auto a = monteCarlo(cfg, r);
  const auto b = monteCarlo(cfg, r);
  ASSERT_TRUE(a && b);
  // One result always gives the same spread, because the seed is derived from the result itself.
  EXPECT_EQ(*a, *b);

  auto shifted = r;
  for (auto& t : shifted.trades) t.entryTime += 3600;
  // Shifting entry times, adding a trade or adding one cent to the final value each changes the
  // seed.
  EXPECT_NE(monteCarloSeed(shifted), monteCarloSeed(r));
  auto longer = resultOf({40, -25, 18, -30, 55, -12, 9, 22, -41, 16, 3, -7, 0}, 1000);
  EXPECT_NE(monteCarloSeed(longer), monteCarloSeed(r));
  auto richer = r;
  richer.final += 0.01;
  EXPECT_NE(monteCarloSeed(richer), monteCarloSeed(r));
  const auto c = monteCarlo(cfg, shifted);
  ASSERT_TRUE(c);
  // A different seed draws different paths, which shows in the median.
  EXPECT_NE(a->medianFinal, c->medianFinal);
}

TEST(MonteCarlo, PathCountsSplitBetweenBootstrapAndShuffle) {
  struct Row {
    int paths, expected;
  };
  // Requests of 1,000, 2,000 and 4,000 paths are kept as asked, while 100 and 0 both yield 600.
  for (const Row& row : std::vector<Row>{{2000, 2000}, {4000, 4000}, {100, 600}, {1000, 1000}, {0, 600}}) {
    const auto mc = monteCarlo(capitalConfig(100), resultOf({1, -1, 2, -2, 3, -3}, 100), row.paths);
    ASSERT_TRUE(mc);
    EXPECT_EQ(mc->nPaths, row.expected) << row.paths;
  }
}

TEST(MonteCarlo, CheckpointsSpreadOverTheTrades) {
  struct Row {
    std::size_t n;
    std::vector<int> firstIndexes;
    std::size_t count;
  };
  // At most 40 checkpoints. With more trades, checkpoint k sits at k × n / 40 rounded half up, so
  // 100 trades give 2.5 → 3, 5, 7.5 → 8 and 10, and in every row the last checkpoint is n.
  for (const Row& row : std::vector<Row>{{6, {1, 2, 3, 4, 5, 6}, 6}, {100, {3, 5, 8, 10}, 40}, {41, {1, 2, 3}, 40}}) {
    std::vector<double> pnls;
    for (std::size_t i = 0; i < row.n; ++i) pnls.push_back(i % 2 ? -3.0 : 5.0);
    const auto mc = monteCarlo(capitalConfig(1000), resultOf(pnls, 1000));
    ASSERT_TRUE(mc);
    ASSERT_EQ(mc->band.size(), row.count);
    for (std::size_t j = 0; j < row.firstIndexes.size(); ++j) EXPECT_EQ(mc->band[j].i, row.firstIndexes[j]);
    EXPECT_EQ(mc->band.back().i, static_cast<int>(row.n));
    for (const auto& b : mc->band) {
      EXPECT_LE(b.p5, b.p50);
      EXPECT_LE(b.p50, b.p95);
    }
  }
}

TEST(MonteCarlo, EqualTradesEndEveryBootstrapPathTogetherInTheFirstBin) {
  const auto mc = monteCarlo(capitalConfig(1000), resultOf(std::vector<double>(8, 25.0), 1000));
  ASSERT_TRUE(mc);
  // Equal trades in any order end at 1000 + 8 × 25 = 1200 with no drawdown, so median and 5 % band
  // coincide.
  EXPECT_EQ(mc->medianFinal, 1200);
  EXPECT_EQ(mc->p5Final, 1200);
  EXPECT_EQ(mc->pProfit, 1);
  EXPECT_EQ(mc->pRuin, 0);
  EXPECT_EQ(mc->medianDd, 0);
  ASSERT_EQ(mc->hist.size(), 12u);
  EXPECT_EQ(mc->hist[0].share, 1);
  // Width = 5 % of the capital, twelve bins starting at the common end capital.
  EXPECT_DOUBLE_EQ(mc->hist[0].mid, 1200 + 50.0 / 12 / 2);
  for (std::size_t k = 1; k < 12; ++k) EXPECT_EQ(mc->hist[k].share, 0);
  EXPECT_EQ(mc->verdict, "robust");
}

TEST(MonteCarlo, HistogramSharesAddUpAndTheHighestValueLandsInTheLastBin) {
  const auto mc = monteCarlo(capitalConfig(1000), resultOf({300, -200, 150, -90, 40, -10, 500, -250}, 1000));
  ASSERT_TRUE(mc);
  double total = 0;
  for (const auto& h : mc->hist) total += h.share;
  // Shares add up to 1, and both the lowest and the highest finals get a share, so the top value
  // is not dropped past the last bin edge.
  EXPECT_NEAR(total, 1, 1e-12);
  EXPECT_GT(mc->hist.back().share, 0);
  EXPECT_GT(mc->hist.front().share, 0);
}

TEST(MonteCarlo, RuinAndDrawdownOfALosingSeries) {
  // Every trade loses 100 from 500: each path ends at −300 and crosses the ruin line of 100.
  const auto mc = monteCarlo(capitalConfig(500), resultOf(std::vector<double>(8, -100.0), 500));
  ASSERT_TRUE(mc);
  EXPECT_EQ(mc->pRuin, 1);
  EXPECT_EQ(mc->pProfit, 0);
  EXPECT_EQ(mc->medianFinal, -300);
  // From the start peak of 500 down to −300 gives −300 / 500 − 1 = −1.6, which the blurb shows as
  // −160 %.
  EXPECT_DOUBLE_EQ(mc->medianDd, -300.0 / 500 - 1);
  EXPECT_EQ(mc->verdict, "schwach");
  // (Negative amounts follow the German number text's sign convention, tested with it.)
  EXPECT_EQ(mc->blurb.rfind("Monte Carlo 2000 Pfade · P(Gewinn) 0 % · P(Ruin) 100.0 % · Median ", 0), 0u);
  EXPECT_NE(mc->blurb.find("300,00 USDC · Median-DD -160 % · Urteil: anfällig."), std::string::npos);
}

TEST(MonteCarlo, StartCapitalFallsBackToTheResultsInitial) {
  const auto mc = monteCarlo(capitalConfig(0), resultOf(std::vector<double>(6, 10.0), 200));
  ASSERT_TRUE(mc);
  // A config capital of 0 gives way to the result's initial value of 200: 200 + 6 × 10 = 260.
  EXPECT_EQ(mc->medianFinal, 260);
}

TEST(MonteCarlo, WithoutAPositiveCapitalEveryFigureStaysFinite) {
  // Start capital 0: the ruin line is 0, drawdowns from a non-positive peak count as 0.
  const auto mc = monteCarlo(capitalConfig(0), resultOf({5, -5, 5, -5, 5, -5}, 0));
  ASSERT_TRUE(mc);
  for (double v : {mc->pProfit, mc->pRuin, mc->medianFinal, mc->p5Final, mc->medianDd}) EXPECT_TRUE(std::isfinite(v));
  for (const auto& h : mc->hist) EXPECT_TRUE(std::isfinite(h.mid));
  // Paths that dip below 0 still cross the ruin line at 0, so some ruin is reported.
  EXPECT_GT(mc->pRuin, 0);
  EXPECT_EQ(mc->verdict, "schwach");
}

TEST(MonteCarloVerdict, Boundaries) {
  struct Row {
    double pProfit, pRuin, p5Final;
    const char* expected;
  };
  // Capital 1000: robust needs p5 ≥ 850, mäßig p5 ≥ 550.
  for (const Row& row : std::vector<Row>{
           {0.7, 0.08, 850, "robust"},
           {0.69, 0.08, 850, "maessig"},
           {0.7, 0.081, 850, "maessig"},
           {0.7, 0.08, 849.99, "maessig"},
           {0.52, 0.22, 550, "maessig"},
           {0.519, 0.22, 550, "schwach"},
           {0.52, 0.221, 550, "schwach"},
           {0.52, 0.22, 549.99, "schwach"},
           {1, 0, 2000, "robust"},
       }) {
    // Robust needs pProfit ≥ 0.7, pRuin ≤ 0.08 and p5 ≥ 0.85 × capital. The middle verdict needs ≥
    // 0.52, ≤ 0.22 and ≥ 0.55 × capital. Each bound is inclusive, as the rows just past each limit
    // show.
    EXPECT_EQ(monteCarloVerdict(row.pProfit, row.pRuin, row.p5Final, 1000), row.expected)
        << row.pProfit << " " << row.pRuin << " " << row.p5Final;
  }
  EXPECT_EQ(verdictLabel("robust"), "robust");
  EXPECT_EQ(verdictLabel("maessig"), "mäßig robust");
  EXPECT_EQ(verdictLabel("schwach"), "anfällig");
}

TEST(MonteCarloBlurb, FormatsEveryFigure) {
  struct Row {
    double pProfit, pRuin, median, p5, dd;
    const char* verdict;
    const char* expected;
  };
  for (const Row& row : std::vector<Row>{
           {0.7584615384615384, 0.0125, 12345.675, 9750.2875, -0.1637, "robust",
            "Monte Carlo 2000 Pfade · P(Gewinn) 76 % · P(Ruin) 1.3 % · Median 12.345,68 USDC · "
            "5 %-Band 9.750,29 USDC · Median-DD -16 % · Urteil: robust."},
           {0.5, 0, 1000, 999.995, 0, "maessig",
            "Monte Carlo 2000 Pfade · P(Gewinn) 50 % · P(Ruin) 0.0 % · Median 1.000,00 USDC · "
            "5 %-Band 1.000,00 USDC · Median-DD 0 % · Urteil: mäßig robust."},
           {0.125, 0.0005, 1234567.5, -0.001, -0.004, "schwach",  // −0.4 % rounds to 0, unsigned
            "Monte Carlo 2000 Pfade · P(Gewinn) 13 % · P(Ruin) 0.1 % · Median 1.234.567,50 USDC · "
            "5 %-Band 0,00 USDC · Median-DD 0 % · Urteil: anfällig."},
       }) {
    MonteCarloResult mc;
    mc.nPaths = 2000;
    mc.pProfit = row.pProfit;
    mc.pRuin = row.pRuin;
    mc.medianFinal = row.median;
    mc.p5Final = row.p5;
    mc.medianDd = row.dd;
    mc.verdict = row.verdict;
    // Percentages round half up to whole numbers and ruin to one decimal with a point: 0.0125
    // gives 1.3 and 0.0005 gives 0.1. Money takes two decimals with German grouping, so 999.995
    // prints as 1.000,00 and −0.001 as an unsigned 0,00.
    EXPECT_EQ(monteCarloBlurb(mc), row.expected);
  }
}

}  // namespace
}  // namespace lodrin
