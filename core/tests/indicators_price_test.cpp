/*
 * Tests the price indicators in three layers. Short hand-computed series pin down the edge rules:
 * NaN handling, length rounding and clamping, and divide-by-zero fallbacks. Random series are
 * checked against the plain formulas, and the library is compared bit for bit with the
 * transcriptions in namespace written on hostile bars full of NaN, infinite prices, quarter-grid
 * ties and flat stretches. expectSeries allows a tolerance for hand-made numbers, while
 * expectIdentical demands the same bits, so any reordering of floating-point steps in the library
 * shows up. All data comes from fixed seeds, so a failing bar reproduces on each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/indicators/extremes.h"
#include "core/indicators/heikin_ashi.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/on_balance_volume.h"
#include "core/indicators/oscillators.h"
#include "core/indicators/percent.h"
#include "core/indicators/trend.h"
#include "core/indicators/volatility.h"
#include "core/indicators/window_length.h"

namespace lodrin {
namespace {

using Vec = std::vector<double>;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Equal element by element, NaN matching NaN, within a relative tolerance for hand-made values.
void expectSeries(const Vec& actual, const Vec& expected, const std::string& label,
                  double tolerance = 1e-12) {
  // Leaves the helper before the loop if the lengths differ, so actual is never indexed past its
  // end.
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // EXPECT_NEAR can never match a NaN, so an expected NaN only checks that the actual value is
    // NaN too.
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << label << " bar " << i << ": " << actual[i];
    } else if (std::isinf(expected[i])) {
      EXPECT_EQ(actual[i], expected[i]) << label << " bar " << i;
    } else {
      // The tolerance is absolute below magnitude 1 and relative above it: expected 1000 allows
      // 1e-9, expected 0.5 allows 1e-12.
      EXPECT_NEAR(actual[i], expected[i], tolerance * std::max(1.0, std::fabs(expected[i])))
          << label << " bar " << i;
    }
  }
}

// The same doubles bit for bit, signed zeros included (fused or faster loops against the plain
// formula); any NaN matches any NaN.
void expectIdentical(const Vec& actual, const Vec& expected, const std::string& label) {
  // Stops before the loop on a length mismatch, so no element is read past the end.
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // NaN on both sides counts as a match whatever its payload; NaN on one side only falls through
    // to memcmp and fails.
    if (std::isnan(expected[i]) && std::isnan(actual[i])) continue;
    // memcmp rather than == so that +0 and −0 differ: the sign of a zero must match too.
    EXPECT_EQ(0, std::memcmp(&actual[i], &expected[i], sizeof(double)))
        << label << " bar " << i << ": " << actual[i] << " vs " << expected[i];
  }
}

// A deterministic random walk with an occasional NaN hole when asked.
Vec randomWalk(std::size_t n, unsigned seed, double nanShare = 0.0) {
  // Each bar draws the step first and then the coin, so a seed yields the same walk whatever
  // nanShare is. Only which bars are masked changes, and the walk carries on underneath a masked
  // bar.
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> step(0.0, 1.0);
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  Vec v(n);
  double x = 100.0;
  for (auto& e : v) {
    x += step(rng);
    e = coin(rng) < nanShare ? NaN : x;
  }
  return v;
}

struct Bars {
  Vec o, h, l, c, v;
};

Bars randomBars(std::size_t n, unsigned seed) {
  Bars b;
  // Wicks and volume come from a second generator seeded one higher, so the closes stay identical
  // to randomWalk(n, seed).
  b.c = randomWalk(n, seed);
  std::mt19937_64 rng(seed + 1);
  std::uniform_real_distribution<double> wick(0.0, 2.0);
  // Each open is the previous close, and bar 0 opens at its own close. High and low sit up to 2
  // beyond the body, and volume lies in [0, 20).
  double prev = b.c.empty() ? 0 : b.c[0];
  for (double c : b.c) {
    b.o.push_back(prev);
    b.h.push_back(std::max(prev, c) + wick(rng));
    b.l.push_back(std::min(prev, c) - wick(rng));
    b.v.push_back(wick(rng) * 10);
    prev = c;
  }
  return b;
}

// ---------------------------------------------------------------------------------------------
// Single-series functions on hand-computed series.

struct SeriesCase {
  std::string label;
  // Wraps the call with its length fixed, so every case runs through the same loop.
  std::function<Vec(const Vec&)> fn;
  Vec input;
  Vec expected;
};

TEST(PriceIndicators, SingleSeriesHandComputed) {
  // Worked values: ema alpha is 2/(n+1), so n = 3 turns 1, 2, 4 into 1, 1.5, 2.75, and length 1.5
  // gives alpha 0.8, so 10·0.8 = 8. rma alpha is 1/n, so n = 4 turns 8, 0, 0 into 8, 6, 4.5. sma
  // 2.5 uses a window of 3, so 6, 9, 12 average to 9. stdev with window 2 over 3 and 7 has mean 5
  // and deviation 2.
  const std::vector<SeriesCase> cases = {
      // ema: seeded by the first value, a NaN bar is NaN and the next value seeds afresh.
      {"ema restarts after NaN", [](const Vec& v) { return ema(v, 3); }, {10, NaN, 20, 30},
       {10, NaN, 20, 25}},
      {"ema seed, no warm-up", [](const Vec& v) { return ema(v, 3); }, {1, 2, 4}, {1, 1.5, 2.75}},
      {"ema leading NaN", [](const Vec& v) { return ema(v, 3); }, {NaN, NaN, 8, 10},
       {NaN, NaN, 8, 9}},
      {"ema length 1 copies", [](const Vec& v) { return ema(v, 1); }, {3, 7, 5}, {3, 7, 5}},
      {"ema fractional length unrounded", [](const Vec& v) { return ema(v, 1.5); }, {0, 10},
       {0, 8}},
      // rma: a NaN input repeats the previous output and leaves the average alone.
      {"rma skips NaN", [](const Vec& v) { return rma(v, 2); }, {NaN, 4, NaN, 8}, {NaN, 4, 4, 6}},
      {"rma all NaN", [](const Vec& v) { return rma(v, 2); }, {NaN, NaN}, {NaN, NaN}},
      {"rma Wilder weights", [](const Vec& v) { return rma(v, 4); }, {8, 0, 0}, {8, 6, 4.5}},
      // sma: partial window at the start, NaN poisons the running sum for good.
      {"sma length above series", [](const Vec& v) { return sma(v, 5); }, {2, 4, 6}, {2, 3, 4}},
      {"sma window 2", [](const Vec& v) { return sma(v, 2); }, {1, 2, 3, 4}, {1, 1.5, 2.5, 3.5}},
      {"sma length 2.5 is 3", [](const Vec& v) { return sma(v, 2.5); }, {3, 6, 9, 12},
       {3, 4.5, 6, 9}},
      {"sma length 0.4 is 1", [](const Vec& v) { return sma(v, 0.4); }, {3, 6, 9}, {3, 6, 9}},
      {"sma NaN stays", [](const Vec& v) { return sma(v, 2); }, {1, NaN, 3, 4, 5},
       {1, NaN, NaN, NaN, NaN}},
      {"sma length NaN is 1", [](const Vec& v) { return sma(v, NaN); }, {3, 6}, {3, 6}},
      // highest / lowest: rounded window, NaN never wins, all-NaN window is -inf / +inf.
      {"highest length 0.4 is 1", [](const Vec& v) { return highest(v, 0.4); }, {1, 5, 2},
       {1, 5, 2}},
      {"highest length 2.5 is 3", [](const Vec& v) { return highest(v, 2.5); },
       {1, 5, 2, 3, 1, 0}, {1, 5, 5, 5, 3, 3}},
      {"highest length above series", [](const Vec& v) { return highest(v, 10); }, {3, 1, 4},
       {3, 3, 4}},
      {"highest ignores NaN", [](const Vec& v) { return highest(v, 2); }, {NaN, NaN, 2, NaN, NaN},
       {-Inf, -Inf, 2, 2, -Inf}},
      {"highest equal values", [](const Vec& v) { return highest(v, 2); }, {4, 4, 4, 1},
       {4, 4, 4, 4}},
      {"lowest length 2.5 is 3", [](const Vec& v) { return lowest(v, 2.5); },
       {5, 1, 4, 3, 6, 7}, {5, 1, 1, 1, 3, 3}},
      {"lowest ignores NaN", [](const Vec& v) { return lowest(v, 2); }, {NaN, 3, NaN, NaN},
       {Inf, 3, 3, Inf}},
      {"lowest window 1", [](const Vec& v) { return lowest(v, 1); }, {2, NaN, 1}, {2, Inf, 1}},
      // stdev: population deviation around the window's sma, bar 0 is 0, window at least 2.
      {"stdev constant", [](const Vec& v) { return stdev(v, 3); }, {5, 5, 5, 5}, {0, 0, 0, 0}},
      {"stdev window 2", [](const Vec& v) { return stdev(v, 2); }, {1, 3, 7}, {0, 1, 2}},
      {"stdev length 1 is 2", [](const Vec& v) { return stdev(v, 1); }, {1, 3, 7}, {0, 1, 2}},
      {"stdev textbook", [](const Vec& v) { return stdev(v, 8); }, {2, 4, 4, 4, 5, 5, 7, 9},
       {0, 1, std::sqrt(8.0 / 9.0), std::sqrt(0.75), std::sqrt(0.96), 1, std::sqrt(96.0 / 49.0),
        2}},
      {"stdev partial window divides by count", [](const Vec& v) { return stdev(v, 10); },
       {0, 2}, {0, 1}},
      {"stdev NaN stays", [](const Vec& v) { return stdev(v, 2); }, {1, 3, NaN, 5, 7},
       {0, 1, NaN, NaN, NaN}},
  };
  for (const auto& c : cases) expectSeries(c.fn(c.input), c.expected, c.label);
}

// Each function returns empty output for empty input; for the struct results, one member is
// checked.
TEST(PriceIndicators, EmptyInputsGiveEmptyOutputs) {
  const Vec e;
  EXPECT_TRUE(ema(e, 3).empty());
  EXPECT_TRUE(rma(e, 3).empty());
  EXPECT_TRUE(sma(e, 3).empty());
  EXPECT_TRUE(stdev(e, 3).empty());
  EXPECT_TRUE(highest(e, 3).empty());
  EXPECT_TRUE(lowest(e, 3).empty());
  EXPECT_TRUE(trueRange(e, e, e).empty());
  EXPECT_TRUE(atr(e, e, e, 14).empty());
  EXPECT_TRUE(rsi(e, 14).empty());
  EXPECT_TRUE(macd(e, 12, 26, 9).line.empty());
  EXPECT_TRUE(adxDmi(e, e, e, 14).adx.empty());
  EXPECT_TRUE(supertrend(e, e, e, 10, 3).dir.empty());
  EXPECT_TRUE(cci(e, e, e, 20).empty());
  EXPECT_TRUE(stochastic(e, e, e, 14).d.empty());
  EXPECT_TRUE(waveTrend(e, e, e).wt2.empty());
  EXPECT_TRUE(heikinAshi(e, e, e, e).c.empty());
  EXPECT_TRUE(obv(e, e).empty());
  EXPECT_TRUE(emaEnsembleShare(e).empty());
  EXPECT_TRUE(bollinger(e, 20, 2).mid.empty());
}

TEST(PriceIndicators, WindowLengthRounding) {
  struct Row {
    double length;
    std::size_t minimum, expected;
  };
  // Rounds half up: 2.5 → 3, 3.5 → 4, 2.4999 → 2. The largest double below 0.5 must give 0,
  // whereas adding 0.5 and flooring would give 1 because that sum rounds to 1.0. Negative, NaN and
  // below-minimum lengths give the minimum, and 1e300 and infinity both hit the same cap.
  const std::vector<Row> rows = {
      {0.4, 1, 1}, {2.5, 1, 3}, {2.4999, 1, 2}, {3.5, 1, 4}, {0.49999999999999994, 0, 0},
      {-7, 2, 2},  {NaN, 2, 2}, {1, 2, 2},      {20, 2, 20}, {1e300, 1, 9007199254740992ull},
      {Inf, 1, 9007199254740992ull},
  };
  for (const auto& r : rows)
    EXPECT_EQ(windowLength(r.length, r.minimum), r.expected) << r.length;
}

// highest/lowest use a block method; it must return what a plain scan of the window returns,
// including which of several equal values (+0 or −0) wins: the earliest.
TEST(PriceIndicators, HighestLowestMatchPlainScan) {
  std::mt19937_64 rng(31);
  // The last two pool entries are the infinities.
  const Vec pool{-1.0, -0.0, 0.0, 1.0, NaN, -Inf, Inf};
  Vec ties(700);
  // rng() % 5 picks indices 0 to 4 (−1, −0, +0, 1 and NaN), which gives many ties and signed
  // zeros.
  for (double& x : ties) x = pool[rng() % (pool.size() - 2)];  // no infinities
  Vec tiesWithInf(300);
  for (double& x : tiesWithInf) x = pool[rng() % pool.size()];
  // A walk with 10% NaN, then ties without infinities, then ties with them.
  for (const Vec& values : {randomWalk(600, 7, 0.1), ties, tiesWithInf})
  for (double length : {1.0, 2.0, 3.0, 7.4, 50.0, 299.0, 300.0, 599.0, 600.0, 5000.0}) {
    // 7.4 rounds to 7, and the other lengths sit at, around and past each series length, so both
    // full and partial windows are exercised.
    const std::size_t w = windowLength(length, 1);
    Vec hi(values.size()), lo(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      double h = -Inf, l = Inf;
      // First bar of the window, clamped to 0 while fewer than w bars exist; the test is written
      // as i + 1 >= w so that the unsigned subtraction cannot wrap.
      for (std::size_t j = i + 1 >= w ? i + 1 - w : 0; j <= i; ++j) {
        // Strict comparisons keep the earliest of equal values, so −0 followed by +0 yields −0. A
        // NaN never compares, so an all-NaN window stays at −Inf / +Inf.
        if (values[j] > h) h = values[j];
        if (values[j] < l) l = values[j];
      }
      hi[i] = h;
      lo[i] = l;
    }
    expectIdentical(highest(values, length), hi, "highest " + std::to_string(length));
    expectIdentical(lowest(values, length), lo, "lowest " + std::to_string(length));
  }
}

// stdev must stay on the formula: the window's squared deviations from the sma, summed oldest first.
TEST(PriceIndicators, StdevMatchesFormula) {
  Vec withNaN = randomWalk(300, 12);
  // One NaN near the end: every later output is NaN, because the sma's running sum stays poisoned.
  withNaN[250] = NaN;
  for (const Vec& values : {randomWalk(500, 11), withNaN})
  for (double length : {2.0, 3.0, 5.0, 7.0, 8.0, 9.0, 20.0, 21.0, 299.0, 499.0, 1000.0}) {
    // Lengths up to 1000 exceed both series, so those windows stay partial throughout.
    const std::size_t w = windowLength(length, 2);
    // The mean comes from the library sma with the rounded window, so this test isolates the
    // squaring and summing.
    const Vec mean = sma(values, static_cast<double>(w));
    Vec expected(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Partial windows at the start hold i + 1 values and divide by that count, not by w.
      const std::size_t count = std::min(i + 1, w);
      double s = 0;
      // Summed oldest first, because another order can change the last bits and fail
      // expectIdentical.
      for (std::size_t j = i + 1 - count; j <= i; ++j) s += (values[j] - mean[i]) * (values[j] - mean[i]);
      expected[i] = std::sqrt(s / static_cast<double>(count));
    }
    expectIdentical(stdev(values, length), expected, "stdev " + std::to_string(length));
  }
}

// ---------------------------------------------------------------------------------------------
// True range, ATR and ADX.

TEST(PriceIndicators, TrueRangeAndAtr) {
  struct Row {
    std::string label;
    Vec h, l, c;
    Vec tr;
  };
  // Gap up: bar 1's range is max(1, |15 − 9.5|, |14 − 9.5|) = 5.5, larger than its own high minus
  // low. A NaN in any of the three terms makes the bar NaN.
  const std::vector<Row> rows = {
      {"inside bars", {10, 12, 11}, {8, 9, 7}, {9, 11, 8}, {2, 3, 4}},
      {"gap up uses previous close", {10, 15}, {9, 14}, {9.5, 14.5}, {1, 5.5}},
      {"gap down uses previous close", {10, 5}, {9, 4}, {9.5, 4.5}, {1, 5.5}},
      {"NaN high", {10, NaN, 11}, {9, 9, 10}, {9.5, 9.5, 10.5}, {1, NaN, 1.5}},
      {"NaN previous close", {10, 11}, {9, 10}, {NaN, 10.5}, {1, NaN}},
  };
  for (const auto& r : rows) {
    const Vec tr = trueRange(r.h, r.l, r.c);
    expectSeries(tr, r.tr, r.label);
    // atr is rma(trueRange, max(2, length)), bar 0 being the first bar's range.
    expectIdentical(atr(r.h, r.l, r.c, 5), rma(tr, 5), r.label + " atr");
    // Length 1 and NaN both clamp to 2, so atr matches rma at alpha ½.
    expectIdentical(atr(r.h, r.l, r.c, 1), rma(tr, 2), r.label + " atr length 1");
    expectIdentical(atr(r.h, r.l, r.c, NaN), rma(tr, 2), r.label + " atr length NaN");
    // rma seeds with the first non-NaN input, so atr's bar 0 equals that bar's high minus low at
    // any length, e.g. 2 for the inside bars.
    EXPECT_EQ(atr(r.h, r.l, r.c, 14)[0], r.h[0] - r.l[0]) << r.label;
  }
  const Bars b = randomBars(400, 3);
  expectIdentical(atr(b.h, b.l, b.c, 14), rma(trueRange(b.h, b.l, b.c), 14), "random atr");
}

TEST(PriceIndicators, AdxDmiHandComputed) {
  const Vec h{10, 12, 11}, l{8, 9, 7}, c{9, 11, 8};
  // With n = 2, each rma uses alpha ½.
  const AdxDmi r = adxDmi(h, l, c, 2);
  // Bar 1: +DM 2 over TR 3; bar 2: −DM 2 over TR 4 (see the directional-movement rules).
  const double sTr1 = 3 * 0.5 + 2 * 0.5, sTr2 = 4 * 0.5 + sTr1 * 0.5;
  // TR runs 2, 3, 4, so the smoothed TR runs 2, then 3·½ + 2·½ = 2.5, then 3.25. Smoothed +DM runs
  // 0, 1, 0.5 and −DM runs 0, 0, 1, giving the 1.0 and 0.5 numerators.
  const double plus2 = 100 * 0.5 / sTr2, minus2 = 100 * 1.0 / sTr2;
  const double dx2 = 100 * std::fabs(plus2 - minus2) / (plus2 + minus2);
  expectSeries(r.plusDi, {0, 100 * 1.0 / sTr1, plus2}, "+DI");
  expectSeries(r.minusDi, {0, 0, minus2}, "-DI");
  // DX is 0 on bar 0, where both DI are 0, and 100 on bar 1, where only +DI is positive. So ADX
  // reads 0, then 50, then the average of dx2 and 50.
  expectSeries(r.adx, {0, 50, dx2 * 0.5 + 50 * 0.5}, "ADX");
  // adx must produce exactly the ADX column of adxDmi.
  expectIdentical(adx(h, l, c, 2), r.adx, "adx alone");
}

TEST(PriceIndicators, AdxDmiEdgeCases) {
  struct Row {
    std::string label;
    Vec h, l, c;
    Vec adx, plusDi, minusDi;
  };
  // In the equal-moves row, up = 11 − 10 and down = 10 − 9 are both 1, and each DM needs its own
  // move strictly larger than the other.
  const std::vector<Row> rows = {
      {"constant series", {5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}, {0, 0, 0, 0}, {0, 0, 0, 0},
       {0, 0, 0, 0}},
      // An outside bar with equal up and down moves has neither +DM nor −DM.
      {"equal up and down move", {10, 11}, {10, 9}, {10, 10}, {0, 0}, {0, 0}, {0, 0}},
  };
  for (const auto& r : rows) {
    const AdxDmi out = adxDmi(r.h, r.l, r.c, 14);
    expectSeries(out.adx, r.adx, r.label + " adx");
    expectSeries(out.plusDi, r.plusDi, r.label + " +DI");
    expectSeries(out.minusDi, r.minusDi, r.label + " -DI");
  }
  // A NaN bar has no directional movement and its true range is skipped by the smoothing, so
  // the bars next to it read 0 and the movement after it counts again (n = 2 by hand).
  const AdxDmi gap = adxDmi(Vec{10, NaN, 12, 13}, Vec{8, NaN, 9, 10}, Vec{9, NaN, 11, 12}, 2);
  // TR is NaN on bar 1 and on bar 2, whose previous close is NaN, so the smoothed TR stays 2 until
  // bar 3 gives 3·½ + 2·½ = 2.5. The +DM of 1 on bar 3 smooths to 0.5, so +DI = 20, DX = 100 and
  // ADX = 50.
  expectSeries(gap.plusDi, {0, 0, 0, 20}, "NaN bar +DI");
  expectSeries(gap.minusDi, {0, 0, 0, 0}, "NaN bar -DI");
  expectSeries(gap.adx, {0, 0, 0, 50}, "NaN bar adx");

  const Bars b = randomBars(300, 5);
  const AdxDmi out = adxDmi(b.h, b.l, b.c, 14);
  // On random bars, ADX stays within 0 to 100.
  for (std::size_t i = 0; i < b.c.size(); ++i) {
    EXPECT_GE(out.adx[i], 0);
    EXPECT_LE(out.adx[i], 100);
  }
  expectIdentical(adx(b.h, b.l, b.c, 14), out.adx, "random adx alone");
}

// ---------------------------------------------------------------------------------------------
// Oscillators.

TEST(PriceIndicators, RsiCases) {
  // At n = 2, the row 1, 2, 1 has smoothed gain 0.25 and loss 0.5 on bar 2. A zero smoothed loss
  // gives 100 even with no gains. A change against a NaN close is neither gain nor loss, so 1,
  // NaN, 2, 1 gets its first loss only on bar 3.
  const struct {
    std::string label;
    Vec close;
    double n;
    Vec expected;
  } rows[] = {
      {"strictly rising is 100", {1, 2, 3, 5, 8}, 14, {100, 100, 100, 100, 100}},
      {"single bar", {42}, 14, {100}},
      {"flat is 100", {3, 3, 3}, 14, {100, 100, 100}},
      {"first fall", {1, 2, 1}, 2, {100, 100, 100 - 100 / (1 + 0.25 / 0.5)}},
      {"strictly falling is 0 after bar 0", {3, 2, 1}, 2, {100, 0, 0}},
      {"NaN close counts as flat", {1, NaN, 2, 1}, 2, {100, 100, 100, 0}},
  };
  for (const auto& r : rows) expectSeries(rsi(r.close, r.n), r.expected, r.label);
  const Vec c = randomWalk(500, 9);
  // On a random walk, every value stays in 0 to 100.
  for (double v : rsi(c, 14)) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
  }
}

TEST(PriceIndicators, MacdComposesEmas) {
  const Vec c = randomWalk(300, 13);
  // fastUsed, slowUsed and signalUsed are the lengths macd must apply: requests below 2, 3 and 2,
  // or NaN, are raised to those minimums.
  const struct {
    double fast, slow, signal, fastUsed, slowUsed, signalUsed;
  } rows[] = {
      {12, 26, 9, 12, 26, 9},
      {1, 1, 1, 2, 3, 2},        // clamped to the minimum lengths
      {26, 12, 9, 26, 12, 9},    // fast above slow is allowed
      {NaN, NaN, NaN, 2, 3, 2},  // no length given
  };
  for (const auto& r : rows) {
    const Macd m = macd(c, r.fast, r.slow, r.signal);
    const Vec f = ema(c, r.fastUsed), s = ema(c, r.slowUsed);
    Vec line(c.size()), hist(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) line[i] = f[i] - s[i];
    const Vec signal = ema(line, r.signalUsed);
    for (std::size_t i = 0; i < c.size(); ++i) hist[i] = line[i] - signal[i];
    expectIdentical(m.line, line, "macd line");
    expectIdentical(m.signal, signal, "macd signal");
    expectIdentical(m.hist, hist, "macd hist");
    // Both emas seed from the first close, so the line starts at 0, and so do its signal and
    // histogram.
    EXPECT_EQ(m.line[0], 0);
    EXPECT_EQ(m.signal[0], 0);
    EXPECT_EQ(m.hist[0], 0);
  }
}

TEST(PriceIndicators, CciStochasticConstantAndHand) {
  const Vec flat{7, 7, 7, 7, 7};
  // With zero deviation cci reports 0, and with zero range the stochastic reports 50 rather than
  // dividing by zero.
  expectSeries(cci(flat, flat, flat, 3), {0, 0, 0, 0, 0}, "cci constant");
  const Stochastic sf = stochastic(flat, flat, flat, 3);
  expectSeries(sf.k, {50, 50, 50, 50, 50}, "stochastic k constant");
  expectSeries(sf.d, {50, 50, 50, 50, 50}, "stochastic d constant");

  // cci with high = low = close: tp = close, mean and population deviation of the window.
  const Vec c{1, 3, 7};
  // Window 2: bar 1 has mean 2 and population deviation 1, and bar 2 has mean 5 and deviation 2.
  expectSeries(cci(c, c, c, 2), {0, (3 - 2) / (0.015 * 1), (7 - 5) / (0.015 * 2)}, "cci hand");

  // Window 2: bar 1 spans 8 to 12 with close 11, giving 75, and bar 2 spans 9 to 12 with close 9,
  // giving 0. d averages k over up to 3 bars: (50 + 75)/2 = 62.5, then 125/3.
  const Stochastic s = stochastic(Vec{10, 12, 11}, Vec{8, 9, 10}, Vec{9, 11, 9}, 2);
  expectSeries(s.k, {50, 75, 0}, "stochastic k");
  expectSeries(s.d, {50, 62.5, 125.0 / 3}, "stochastic d");
}

TEST(PriceIndicators, WaveTrendComposes) {
  const Bars b = randomBars(300, 17);
  const WaveTrend wt = waveTrend(b.h, b.l, b.c);
  // The chain is: typical price, its distance from a 10-bar ema, an ema of that distance, the
  // channel index, then a 21-bar ema and its 4-bar sma.
  Vec ap(b.c.size()), absDev(b.c.size()), ci(b.c.size());
  for (std::size_t i = 0; i < ap.size(); ++i) ap[i] = (b.h[i] + b.l[i] + b.c[i]) / 3;
  const Vec esa = ema(ap, 10);
  for (std::size_t i = 0; i < ap.size(); ++i) absDev[i] = std::fabs(ap[i] - esa[i]);
  const Vec dev = ema(absDev, 10);
  // A zero deviation gives 0 rather than dividing.
  for (std::size_t i = 0; i < ap.size(); ++i)
    ci[i] = dev[i] > 0 ? (ap[i] - esa[i]) / (0.015 * dev[i]) : 0;
  const Vec wt1 = ema(ci, 21);
  expectIdentical(wt.wt1, wt1, "wt1");
  expectIdentical(wt.wt2, sma(wt1, 4), "wt2");
  // Every ema seeds from bar 0, so the channel index and both lines start at 0.
  EXPECT_EQ(wt.wt1[0], 0);
  EXPECT_EQ(wt.wt2[0], 0);
  // No constant-series row: in doubles 3 × alpha + 3 × (1 − alpha) need not be 3, and the channel
  // index divides that rounding residue by its own average, so it is not 0.
}

// ---------------------------------------------------------------------------------------------
// Bands and candles.

TEST(PriceIndicators, BollingerBands) {
  // Mid is the 2-bar sma of 1, 3, 7, which is 1, 2, 5, and the deviation is 0, 1, 2. So multiplier
  // 2 gives upper 1, 4, 9 and lower 1, 0, 1.
  const struct {
    std::string label;
    double multiplier;
    Vec upper, lower;
  } rows[] = {
      {"multiplier 0 means 2", 0, {1, 4, 9}, {1, 0, 1}},
      {"negative multiplier means 2", -1, {1, 4, 9}, {1, 0, 1}},
      {"NaN multiplier means 2", NaN, {1, 4, 9}, {1, 0, 1}},
      {"multiplier 1.5", 1.5, {1, 3.5, 8}, {1, 0.5, 2}},
  };
  const Vec v{1, 3, 7};
  for (const auto& r : rows) {
    const Bollinger b = bollinger(v, 2, r.multiplier);
    expectSeries(b.mid, {1, 2, 5}, r.label + " mid");
    expectSeries(b.upper, r.upper, r.label + " upper");
    expectSeries(b.lower, r.lower, r.label + " lower");
  }
  // Window 20 over three equal values has deviation 0, so both bands meet the mid.
  const Bollinger flat = bollinger(Vec{4, 4, 4}, 20, 2);
  expectSeries(flat.upper, {4, 4, 4}, "constant upper");
  expectSeries(flat.lower, {4, 4, 4}, "constant lower");
}

TEST(PriceIndicators, SupertrendCases) {
  // Period 2, multiplier 1: the drop on bar 2 turns the trend down, the rebound on bar 3 up again.
  const Vec h{10, 10, 5, 9}, l{8, 8, 3, 7}, c{9, 9, 4, 8.5};
  // ATR runs 2, 2, 4, 4.5 and the basic bands are 11/7, 11/7, 8/0 and 12.5/3.5. On bar 2 the upper
  // band drops to 8, and close 4 falls below the kept lower band 7, which turns the trend down. On
  // bar 3, close 4 below 7 resets the lower band to 3.5, and close 8.5 above 8 turns the trend up.
  const Supertrend st = supertrend(h, l, c, 2, 1);
  expectSeries(st.line, {7, 7, 8, 3.5}, "line");
  EXPECT_EQ(st.dir, (std::vector<std::int8_t>{1, 1, -1, 1}));

  for (double m : {0.0, -2.0, NaN}) {  // multiplier not above 0 means 3
    const Supertrend s = supertrend(Vec{110}, Vec{100}, Vec{105}, 10, m);
    // With one bar, atr is the range 10, so the line is the midpoint 105 minus 3 × 10.
    EXPECT_EQ(s.line[0], (110.0 + 100.0) / 2 - 3 * (110.0 - 100.0));
    EXPECT_EQ(s.dir[0], 1);
  }
  // Period 1 is period 2.
  const Bars b = randomBars(200, 23);
  const Supertrend s1 = supertrend(b.h, b.l, b.c, 1, 2), s2 = supertrend(b.h, b.l, b.c, 2, 2);
  // atr clamps period 1 to 2, so both runs must agree bit for bit.
  expectIdentical(s1.line, s2.line, "period 1 is 2");
  EXPECT_EQ(s1.dir, s2.dir);

  // Leading NaN bars leave the bands empty; the first bar with a range starts them.
  const Supertrend sn = supertrend(Vec{NaN, 10, 10}, Vec{NaN, 8, 8}, Vec{NaN, 9, 9}, 2, 1);
  // Bar 1 still has no true range, since it reads bar 0's NaN close. Bar 2's range of 2 seeds the
  // atr, giving 9 − 2 = 7.
  expectSeries(sn.line, {NaN, NaN, 7}, "NaN start line");
  EXPECT_EQ(sn.dir, (std::vector<std::int8_t>{1, 1, 1}));
  // A NaN bar inside the series does not stop the bands for good.
  const Supertrend sm = supertrend(Vec{10, 10, NaN, 10, 10}, Vec{8, 8, NaN, 8, 8},
                                   Vec{9, 12, NaN, 9, 9},
                                   2, 1);
  // After the NaN bar, a NaN band restarts from the basic band.
  EXPECT_FALSE(std::isnan(sm.line[4]));
}

TEST(PriceIndicators, HeikinAshiCases) {
  // HA close is the mean of the four prices (10.5, then 11.5). HA open starts at (open + close)/2
  // and then averages the previous HA open and close. A NaN bar therefore makes the next HA open
  // NaN, and the HA high and low turn NaN when any input to them is NaN.
  const struct {
    std::string label;
    Vec o, h, l, c;
    HeikinAshi expected;
  } rows[] = {
      {"two bars",
       {10, 11}, {12, 13}, {9, 10}, {11, 12},
       {{10.5, 10.5}, {12, 13}, {9, 10}, {10.5, 11.5}}},
      // The HA open lies outside the real bar: high and low widen to the HA body.
      {"body outside the bar",
       {10, 20}, {10, 21}, {10, 19}, {10, 20},
       {{10, 10}, {10, 21}, {10, 10}, {10, 20}}},
      {"NaN bar",
       {10, NaN, 10}, {10, NaN, 10}, {10, NaN, 10}, {10, NaN, 10},
       {{10, 10, NaN}, {10, NaN, NaN}, {10, NaN, NaN}, {10, NaN, 10}}},
  };
  for (const auto& r : rows) {
    const HeikinAshi ha = heikinAshi(r.o, r.h, r.l, r.c);
    expectSeries(ha.o, r.expected.o, r.label + " o");
    expectSeries(ha.h, r.expected.h, r.label + " h");
    expectSeries(ha.l, r.expected.l, r.label + " l");
    expectSeries(ha.c, r.expected.c, r.label + " c");
  }
}

// ---------------------------------------------------------------------------------------------
// Volume and ensemble.

TEST(PriceIndicators, ObvCases) {
  // Bar 0 is 0, and each later bar adds its volume on a higher close and subtracts it on a lower
  // one: 0, +3, +0, −2. A comparison with a NaN close is neither, and NaN or missing volume adds
  // 0.
  const struct {
    std::string label;
    Vec close, volume, expected;
  } rows[] = {
      {"up, flat, down", {1, 2, 2, 1}, {5, 3, 4, 2}, {0, 3, 3, 1}},
      {"NaN volume counts 0", {1, 2, 3}, {1, NaN, 4}, {0, 0, 4}},
      {"missing volume counts 0", {1, 2, 3}, {1, 2}, {0, 2, 2}},
      {"NaN close changes nothing", {1, NaN, 3, 2}, {1, 1, 1, 1}, {0, 0, 0, -1}},
  };
  for (const auto& r : rows) expectSeries(obv(r.close, r.volume), r.expected, r.label);
}

TEST(PriceIndicators, EmaEnsembleShareCases) {
  const Vec rising{1, 2, 3, 4};
  // An empty length list gives 0 everywhere.
  expectSeries(emaEnsembleShare(rising, Vec{}), {0, 0, 0, 0}, "empty list");
  // Bar 0 is 0 because each ema equals the close there and the test is strictly below.
  expectSeries(emaEnsembleShare(rising), {0, 1, 1, 1}, "default lengths, rising");
  // Falling closes keep every ema at or above the close. In the two-length row that follows, at
  // bar 3 ema(2), with alpha 2/3, reaches about 7.56, below 8, while ema(50) is still about 9.73,
  // so one of two lengths gives 0.5.
  expectSeries(emaEnsembleShare(Vec{4, 3, 2, 1}), {0, 0, 0, 0}, "default lengths, falling");
  // ema(·, 2) reacts faster than ema(·, 50): after a dip it is back below the close first.
  expectSeries(emaEnsembleShare(Vec{10, 10, 5, 8}, Vec{2, 50}), {0, 0, 0, 0.5}, "two lengths");

  // Against the plain definition for groups of several sizes and clamped lengths.
  const Vec c = randomWalk(2000, 29);
  for (const Vec& lengths : {Vec{400, 600, 800, 1000, 1200}, Vec{1}, Vec{5, 10, 20, 40, 80, 160},
                             Vec{0, 3, NaN}, Vec{2, 3, 4, 5}}) {
    // Lengths 0 and NaN are raised to 2 but still count in the divisor.
    Vec expected(c.size(), 0.0);
    for (double len : lengths) {
      const Vec e = ema(c, std::isnan(len) || len < 2 ? 2 : len);
      for (std::size_t i = 0; i < c.size(); ++i) expected[i] += e[i] < c[i] ? 1 : 0;
    }
    // Each bar holds the share of lengths whose ema lies strictly below the close.
    for (double& x : expected) x /= static_cast<double>(lengths.size());
    expectIdentical(emaEnsembleShare(c, lengths), expected,
                    "ensemble of " + std::to_string(lengths.size()));
  }
}

TEST(PriceIndicators, PctOrFraction) {
  const struct {
    double value, fallback, expected;
  } rows[] = {
      {61.8, 9, 0.618}, {0.618, 9, 0.618}, {1, 9, 1},      {0, 0.04, 0.04}, {NaN, 0.04, 0.04},
      {-150, 9, -1.5},  {-0.5, 9, -0.5},   {-1, 9, -1},    {Inf, 0.04, 0.04}, {-Inf, 0.04, 0.04},
      {4, 9, 0.04},     {0.4, 9, 0.4},     {1.0000001, 9, 0.010000001},
  };
  // Beyond magnitude 1 a value reads as a percent: 61.8 → 0.618, −150 → −1.5, 4 → 0.04. Within ±1
  // it is already a fraction, and 0, NaN and both infinities give the fallback.
  for (const auto& r : rows)
    EXPECT_DOUBLE_EQ(pctOrFraction(r.value, r.fallback), r.expected) << r.value;
}

// ---------------------------------------------------------------------------------------------
// Every function against a plain transcription of its formula, bit for bit, on bars that hold
// NaN and infinite prices, ties on a quarter grid and flat stretches. The library's loops are
// fused and branch-free; these references are written the obvious way, one series at a time.

namespace written {

// Seeds with the first value. A NaN input turns v into NaN, so the next value seeds afresh. The
// library must match the sum order x·alpha + v·(1 − alpha) bit for bit.
Vec ema(const Vec& x, double n) {
  const double alpha = 2.0 / (n + 1.0);
  Vec out(x.size());
  double v = NaN;
  for (std::size_t i = 0; i < x.size(); ++i) {
    v = std::isnan(v) ? x[i] : x[i] * alpha + v * (1.0 - alpha);
    out[i] = v;
  }
  return out;
}

// Unlike ema, a NaN input leaves v unchanged and repeats the previous output, so only leading NaN
// bars stay NaN.
Vec rma(const Vec& x, double n) {
  const double alpha = 1.0 / n;
  Vec out(x.size());
  double v = NaN;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isnan(x[i])) v = std::isnan(v) ? x[i] : x[i] * alpha + v * (1.0 - alpha);
    out[i] = v;
  }
  return out;
}

// Keeps a running sum over the last w values and divides by the bars seen until the window fills.
// A NaN stays in the sum for good, and so does the NaN left when an infinity is subtracted back
// out.
Vec sma(const Vec& x, double length) {
  const std::size_t w = windowLength(length, 1);
  Vec out(x.size());
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += x[i];
    if (i >= w) sum -= x[i - w];
    out[i] = i + 1 >= w ? sum / static_cast<double>(w) : sum / static_cast<double>(i + 1);
  }
  return out;
}

// The window is at least 2; deviations are taken from the mean over the same w bars and divided by
// count, the population divisor.
Vec stdev(const Vec& x, double length) {
  const std::size_t w = windowLength(length, 2);
  const Vec mean = sma(x, static_cast<double>(w));
  Vec out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::size_t count = std::min(i + 1, w);
    double squares = 0;
    for (std::size_t j = i + 1 - count; j <= i; ++j) squares += (x[j] - mean[i]) * (x[j] - mean[i]);
    out[i] = std::sqrt(squares / static_cast<double>(count));
  }
  return out;
}

// Strict comparisons keep the earliest of equal values and skip NaN, so an all-NaN window returns
// the starting infinity.
Vec extreme(const Vec& x, double length, bool highestWanted) {
  const std::size_t w = windowLength(length, 1);
  Vec out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    double e = highestWanted ? -Inf : Inf;
    for (std::size_t j = i + 1 >= w ? i + 1 - w : 0; j <= i; ++j)
      if (highestWanted ? x[j] > e : x[j] < e) e = x[j];
    out[i] = e;
  }
  return out;
}

// The largest (smallest) of several values; NaN when any of them is NaN.
double largest(std::initializer_list<double> xs) {
  // Unlike std::max, a NaN anywhere in the list gives NaN; the list must not be empty.
  double best = *xs.begin();
  for (double x : xs) {
    if (std::isnan(x)) return NaN;
    if (x > best) best = x;
  }
  return best;
}
double smallest(std::initializer_list<double> xs) {
  double best = *xs.begin();
  for (double x : xs) {
    if (std::isnan(x)) return NaN;
    if (x < best) best = x;
  }
  return best;
}

// Bar 0 has no previous close and uses high minus low alone. Later bars take the largest of the
// three ranges, or NaN if any of them is NaN.
Vec trueRange(const Bars& b) {
  Vec out(b.c.size());
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = i == 0 ? b.h[0] - b.l[0]
                    : largest({b.h[i] - b.l[i], std::fabs(b.h[i] - b.c[i - 1]),
                               std::fabs(b.l[i] - b.c[i - 1])});
  return out;
}

// NaN fails the comparison and yields the minimum, e.g. atLeast(NaN, 2) = 2.
double atLeast(double x, double minimum) { return x >= minimum ? x : minimum; }

Vec typical(const Bars& b) {
  Vec tp(b.c.size());
  for (std::size_t i = 0; i < tp.size(); ++i) tp[i] = (b.h[i] + b.l[i] + b.c[i]) / 3.0;
  return tp;
}

}  // namespace written

// Random-walk bars on a quarter grid (ties), with flat stretches, NaN holes and infinite prices
// in every column, each column hit independently.
Bars hostileBars(std::size_t n, unsigned seed) {
  // Outside a flat stretch, the close steps on a quarter grid and each wick adds 0 to 1 in
  // quarters.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  std::normal_distribution<double> step(0.0, 1.0);
  Bars b;
  double prev = 100.0;
  std::size_t flatLeft = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // About 2% of non-flat bars start a stretch of 5 to 44 bars in which all four prices repeat
    // the last close.
    if (flatLeft == 0 && coin(rng) < 0.02) flatLeft = 5 + rng() % 40;
    double c = prev, h = prev, l = prev, o = prev;
    if (flatLeft > 0) {
      --flatLeft;
    } else {
      c = std::round((prev + step(rng)) * 4) / 4;
      h = std::max(prev, c) + std::round(coin(rng) * 4) / 4;
      l = std::min(prev, c) - std::round(coin(rng) * 4) / 4;
    }
    // prev is taken before the columns are corrupted, so NaN and infinities never enter the walk
    // itself.
    prev = c;
    double* cols[] = {&o, &h, &l, &c};
    for (double* x : cols) {
      // Each column is corrupted independently: 1% NaN, 0.3% +Inf and 0.3% −Inf.
      const double r = coin(rng);
      if (r < 0.01) *x = NaN;
      else if (r < 0.013) *x = Inf;
      else if (r < 0.016) *x = -Inf;
    }
    b.o.push_back(o), b.h.push_back(h), b.l.push_back(l), b.c.push_back(c);
    // Volume is NaN about 2% of the time, and otherwise a quarter between 0 and 10.
    b.v.push_back(coin(rng) < 0.02 ? NaN : std::round(coin(rng) * 40) / 4);
  }
  return b;
}

// The series that the checks below run on: hostile bars, and a clean random walk for stretches
// long enough that the averages settle.
std::vector<Bars> referenceSeries() { return {hostileBars(4000, 71), hostileBars(3000, 72), randomBars(3000, 73)}; }

TEST(WrittenFormulas, AveragesAndWindows) {
  for (const Bars& b : referenceSeries())
  for (double length : {1.0, 2.0, 2.5, 3.0, 7.0, 14.0, 20.0, 99.6, 5000.0}) {
    // 2.5 and 99.6 behave differently across the averages: ema and rma use them as given, while
    // the window functions round them to 3 and 100.
    const std::string at = " length " + std::to_string(length);
    expectIdentical(ema(b.c, length), written::ema(b.c, length), "ema" + at);
    expectIdentical(rma(b.c, length), written::rma(b.c, length), "rma" + at);
    expectIdentical(sma(b.c, length), written::sma(b.c, length), "sma" + at);
    expectIdentical(stdev(b.c, length), written::stdev(b.c, length), "stdev" + at);
    expectIdentical(highest(b.h, length), written::extreme(b.h, length, true), "highest" + at);
    expectIdentical(lowest(b.l, length), written::extreme(b.l, length, false), "lowest" + at);
    const double k = length > 3 ? 2.5 : 0.0;  // 0 falls back to 2
    const Bollinger bands = bollinger(b.c, length, k);
    const Vec mid = written::sma(b.c, length), dev = written::stdev(b.c, length);
    Vec upper(mid.size()), lower(mid.size());
    for (std::size_t i = 0; i < mid.size(); ++i) {
      upper[i] = mid[i] + (k > 0 ? k : 2.0) * dev[i];
      lower[i] = mid[i] - (k > 0 ? k : 2.0) * dev[i];
    }
    expectIdentical(bands.mid, mid, "bollinger mid" + at);
    expectIdentical(bands.upper, upper, "bollinger upper" + at);
    expectIdentical(bands.lower, lower, "bollinger lower" + at);
  }
}

TEST(WrittenFormulas, RangesAndTrend) {
  for (const Bars& b : referenceSeries()) {
    const Vec tr = written::trueRange(b);
    expectIdentical(trueRange(b.h, b.l, b.c), tr, "trueRange");
    for (double length : {1.0, 2.0, 3.5, 14.0, 30.0}) {
      const std::string at = " length " + std::to_string(length);
      // atr clamps its length to at least 2.
      expectIdentical(atr(b.h, b.l, b.c, length),
                      written::rma(tr, written::atLeast(length, 2.0)), "atr" + at);

      // adxDmi: directional movement, three rma, the indicators, DX and its rma.
      Vec plusDm(tr.size(), 0.0), minusDm(tr.size(), 0.0);
      // A NaN high or low makes both comparisons below fail, so that bar's DM is 0.
      for (std::size_t i = 1; i < tr.size(); ++i) {
        const double up = b.h[i] - b.h[i - 1], down = b.l[i - 1] - b.l[i];
        plusDm[i] = up > down && up > 0 ? up : 0.0;
        minusDm[i] = down > up && down > 0 ? down : 0.0;
      }
      // These smoothings use the length as given, with no clamp, so at length 1 the rma copies its
      // input.
      const Vec sp = written::rma(plusDm, length), sm = written::rma(minusDm, length),
                st = written::rma(tr, length);
      Vec plusDi(tr.size()), minusDi(tr.size()), dx(tr.size());
      for (std::size_t i = 0; i < tr.size(); ++i) {
        // A zero smoothed TR gives 0 DI rather than dividing, and DX is likewise 0 when both DI
        // are 0.
        plusDi[i] = st[i] == 0 ? 0.0 : 100.0 * sp[i] / st[i];
        minusDi[i] = st[i] == 0 ? 0.0 : 100.0 * sm[i] / st[i];
        const double sum = plusDi[i] + minusDi[i];
        dx[i] = sum == 0 ? 0.0 : 100.0 * std::fabs(plusDi[i] - minusDi[i]) / sum;
      }
      const AdxDmi got = adxDmi(b.h, b.l, b.c, length);
      expectIdentical(got.plusDi, plusDi, "plusDi" + at);
      expectIdentical(got.minusDi, minusDi, "minusDi" + at);
      expectIdentical(got.adx, written::rma(dx, length), "adxDmi adx" + at);
      expectIdentical(adx(b.h, b.l, b.c, length), written::rma(dx, length), "adx" + at);

      // supertrend: a NaN band restarts from the basic band instead of sticking forever.
      const double m = length > 3 ? 2.5 : 0.0;  // 0 falls back to 3
      const Vec atrs = written::rma(tr, written::atLeast(length, 2.0));
      Vec line(tr.size());
      std::vector<std::int8_t> dir(tr.size());
      double upperBand = NaN, lowerBand = NaN;
      int d = 1;
      for (std::size_t i = 0; i < tr.size(); ++i) {
        // A multiplier of 0 or less falls back to 3.
        const double mid = (b.h[i] + b.l[i]) / 2.0, mult = m > 0 ? m : 3.0;
        const double bu = mid + mult * atrs[i], bl = mid - mult * atrs[i];
        if (i == 0) {
          upperBand = bu, lowerBand = bl;
        } else {
          // The upper band only tightens, unless the previous close broke above it or the band is
          // NaN; the lower band mirrors this.
          if (std::isnan(upperBand) || bu < upperBand || b.c[i - 1] > upperBand) upperBand = bu;
          if (std::isnan(lowerBand) || bl > lowerBand || b.c[i - 1] < lowerBand) lowerBand = bl;
          // Direction flips on the current close against the bands just updated, and a NaN close
          // flips nothing.
          if (d == 1 && b.c[i] < lowerBand) d = -1;
          else if (d == -1 && b.c[i] > upperBand) d = 1;
        }
        dir[i] = static_cast<std::int8_t>(d);
        line[i] = d == 1 ? lowerBand : upperBand;
      }
      const Supertrend st2 = supertrend(b.h, b.l, b.c, length, m);
      expectIdentical(st2.line, line, "supertrend line" + at);
      EXPECT_EQ(st2.dir, dir) << "supertrend dir" << at;
    }

    // Heikin-Ashi.
    const std::size_t n = b.c.size();
    Vec ho(n), hh(n), hl(n), hc(n);
    for (std::size_t i = 0; i < n; ++i) {
      // HA open chains through the previous HA bar, so one NaN spreads to every later open.
      hc[i] = (b.o[i] + b.h[i] + b.l[i] + b.c[i]) / 4.0;
      ho[i] = i == 0 ? (b.o[0] + b.c[0]) / 2.0 : (ho[i - 1] + hc[i - 1]) / 2.0;
      hh[i] = written::largest({b.h[i], ho[i], hc[i]});
      hl[i] = written::smallest({b.l[i], ho[i], hc[i]});
    }
    const HeikinAshi ha = heikinAshi(b.o, b.h, b.l, b.c);
    expectIdentical(ha.o, ho, "heikinAshi o");
    expectIdentical(ha.h, hh, "heikinAshi h");
    expectIdentical(ha.l, hl, "heikinAshi l");
    expectIdentical(ha.c, hc, "heikinAshi c");

    // On-balance volume.
    Vec o(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) {
      // NaN volume counts as 0, and a NaN close fails both comparisons and adds 0.
      const double v = std::isnan(b.v[i]) ? 0.0 : b.v[i];
      o[i] = o[i - 1] + (b.c[i] > b.c[i - 1] ? v : b.c[i] < b.c[i - 1] ? -v : 0.0);
    }
    expectIdentical(obv(b.c, b.v), o, "obv");

    // Ensemble share with the default lengths and a short list.
    for (const Vec& lengths : {Vec{400, 600, 800, 1000, 1200}, Vec{2, 5, 9}}) {
      Vec share(n, 0.0);
      for (double len : lengths) {
        // Lengths are raised to at least 2, as in the library.
        const Vec e = written::ema(b.c, written::atLeast(len, 2.0));
        for (std::size_t i = 0; i < n; ++i) share[i] += e[i] < b.c[i] ? 1.0 : 0.0;
      }
      for (double& x : share) x /= static_cast<double>(lengths.size());
      expectIdentical(emaEnsembleShare(b.c, lengths), share, "emaEnsembleShare");
    }
  }
}

TEST(WrittenFormulas, Oscillators) {
  for (const Bars& b : referenceSeries()) {
    const std::size_t n = b.c.size();
    for (double length : {1.0, 2.0, 3.5, 14.0, 20.0, 50.0}) {
      const std::string at = " length " + std::to_string(length);
      // rsi
      Vec gain(n, 0.0), loss(n, 0.0);
      // A change involving NaN is neither gain nor loss.
      for (std::size_t i = 1; i < n; ++i) {
        const double change = b.c[i] - b.c[i - 1];
        gain[i] = change > 0 ? change : 0.0;
        loss[i] = change < 0 ? -change : 0.0;
      }
      const Vec g = written::rma(gain, length), l = written::rma(loss, length);
      Vec r(n);
      // No smoothed loss gives 100, even with no gain.
      for (std::size_t i = 0; i < n; ++i) r[i] = l[i] > 0 ? 100.0 - 100.0 / (1.0 + g[i] / l[i]) : 100.0;
      expectIdentical(rsi(b.c, length), r, "rsi" + at);

      // cci on the rolling population deviation of the typical price.
      const Vec tp = written::typical(b);
      // At length 1 the mean covers one bar, while stdev's window is at least 2.
      const Vec mean = written::sma(tp, length), dev = written::stdev(tp, length);
      Vec c(n);
      // A deviation of 0 or NaN gives 0.
      for (std::size_t i = 0; i < n; ++i) c[i] = dev[i] > 0 ? (tp[i] - mean[i]) / (0.015 * dev[i]) : 0.0;
      expectIdentical(cci(b.h, b.l, b.c, length), c, "cci" + at);

      // stochastic
      const Vec hh = written::extreme(b.h, length, true), ll = written::extreme(b.l, length, false);
      Vec k(n);
      for (std::size_t i = 0; i < n; ++i) {
        const double range = hh[i] - ll[i];
        // A range of 0 or NaN gives 50.
        k[i] = range > 0 ? 100.0 * (b.c[i] - ll[i]) / range : 50.0;
      }
      const Stochastic st = stochastic(b.h, b.l, b.c, length);
      expectIdentical(st.k, k, "stochastic k" + at);
      expectIdentical(st.d, written::sma(k, 3), "stochastic d" + at);
    }
    // {1, 1, 1} and {NaN, 4, 0} exercise the minimums 2, 3 and 2, and {30, 5, 2.5} puts fast above
    // slow.
    for (const Vec& lengths : {Vec{12, 26, 9}, Vec{1, 1, 1}, Vec{30, 5, 2.5}, Vec{NaN, 4, 0}}) {
      const Vec fast = written::ema(b.c, written::atLeast(lengths[0], 2.0));
      const Vec slow = written::ema(b.c, written::atLeast(lengths[1], 3.0));
      Vec line(n), hist(n);
      for (std::size_t i = 0; i < n; ++i) line[i] = fast[i] - slow[i];
      const Vec signal = written::ema(line, written::atLeast(lengths[2], 2.0));
      for (std::size_t i = 0; i < n; ++i) hist[i] = line[i] - signal[i];
      const Macd m = macd(b.c, lengths[0], lengths[1], lengths[2]);
      expectIdentical(m.line, line, "macd line");
      expectIdentical(m.signal, signal, "macd signal");
      expectIdentical(m.hist, hist, "macd hist");
    }
    // waveTrend
    const Vec ap = written::typical(b);
    // waveTrend takes no lengths: 10, 10, 21 and 4 are fixed.
    const Vec esa = written::ema(ap, 10);
    Vec dist(n), ci(n);
    for (std::size_t i = 0; i < n; ++i) dist[i] = std::fabs(ap[i] - esa[i]);
    const Vec dev = written::ema(dist, 10);
    for (std::size_t i = 0; i < n; ++i) ci[i] = dev[i] > 0 ? (ap[i] - esa[i]) / (0.015 * dev[i]) : 0.0;
    const Vec wt1 = written::ema(ci, 21);
    const WaveTrend wt = waveTrend(b.h, b.l, b.c);
    expectIdentical(wt.wt1, wt1, "wt1");
    expectIdentical(wt.wt2, written::sma(wt1, 4), "wt2");
  }
}

// ---------------------------------------------------------------------------------------------
// Shapes: every output as long as the close, mismatched columns padded with NaN, never thrown.

TEST(PriceIndicators, OutputsFollowTheCloseLength) {
  // Highs are two bars short and lows two bars long, yet every output takes the close's length of
  // 4.
  const Vec c{1, 2, 3, 4}, shortH{5, 6}, longL{0, 1, 2, 3, 4, 5};
  EXPECT_EQ(trueRange(shortH, longL, c).size(), 4u);
  // Bar 3 has no high, so its true range is NaN.
  EXPECT_TRUE(std::isnan(trueRange(shortH, longL, c)[3]));
  EXPECT_EQ(atr(shortH, longL, c, 3).size(), 4u);
  EXPECT_EQ(adxDmi(shortH, longL, c, 3).minusDi.size(), 4u);
  EXPECT_EQ(supertrend(shortH, longL, c, 3, 3).dir.size(), 4u);
  EXPECT_EQ(cci(shortH, longL, c, 3).size(), 4u);
  EXPECT_EQ(stochastic(shortH, longL, c, 3).k.size(), 4u);
  EXPECT_EQ(waveTrend(shortH, longL, c).wt2.size(), 4u);
  // Open and high share the short column here.
  EXPECT_EQ(heikinAshi(shortH, shortH, longL, c).h.size(), 4u);
  EXPECT_EQ(obv(c, shortH).size(), 4u);
}

}  // namespace
}  // namespace lodrin
