/*
 * Tests the swing, pivot, Fibonacci, price-action, market-structure and liquidity-sweep detectors
 * in two ways. Small hand-built bar series pin down single rules with exact numbers. The
 * `mirrored` bar series checks that long and short logic stay symmetric. Step-by-step `literal*`
 * transcriptions are run beside the detectors on long random and hostile series, and every output
 * column must match bar for bar. `Bars`, `randomBars`, `events` and `expectSeries` are the shared
 * helpers that build inputs and compare outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <string>
#include <vector>

#include "core/indicators/fibonacci.h"
#include "core/indicators/liquidity_sweep.h"
#include "core/indicators/market_structure.h"
#include "core/indicators/pivots.h"
#include "core/indicators/price_action.h"
#include "core/indicators/swings.h"

namespace lodrin {
namespace {

// Stands for both "no level known yet" and missing input prices, in expectations and in the
// literal transcriptions.
constexpr double kNaN = NAN;

// NaN never compares equal to itself, so two NaNs are treated as a match here. Other values must
// be exactly equal, and 0.0 matches -0.0 because `==` treats them as equal.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void expectSeries(const std::vector<double>& got, const std::vector<double>& want) {
  // The size check is an `ASSERT`, so a length mismatch ends the test before the loop can index
  // past the shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(same(got[i], want[i])) << "bar " << i << ": " << got[i] << " vs " << want[i];
}

using Signal = std::vector<std::int8_t>;

// Bar indices where a signal is not 0, with their values, e.g. "7:1 8:1".
std::string events(const Signal& s) {
  std::string out;
  // Zero bars are skipped, so a series with no signals gives an empty string, which the tests
  // compare against "". `std::to_string` receives the `int8_t` promoted to `int`, so it prints a
  // number and not a character.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) out += (out.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(s[i]);
  return out;
}

// Columns of a hand-built series.
struct Bars {
  // Four parallel columns, one entry per bar. `add` keeps them the same length, and the detectors
  // receive them as separate series.
  std::vector<double> o, h, l, c;
  void add(double open, double high, double low, double close) {
    // The comma operator runs all four `push_back` calls as one statement.
    o.push_back(open), h.push_back(high), l.push_back(low), c.push_back(close);
  }
  // A bar without a body at the middle of its range.
  void flat(double high, double low) { add((high + low) / 2, high, low, (high + low) / 2); }
  // The same series reflected at price m: highs become lows, rising candles falling ones.
  Bars mirrored(double m) const {
    Bars b;
    // Reflecting at m swaps the roles of high and low, because the new high is 2m minus the old
    // low. For example, at m = 100 a bar with high 105 and low 99 becomes high 101 and low 95.
    // Open and close keep their order, so a rising candle turns into a falling one.
    for (std::size_t i = 0; i < c.size(); ++i) b.add(2 * m - o[i], 2 * m - l[i], 2 * m - h[i], 2 * m - c[i]);
    return b;
  }
};

// Deterministic random-walk bars for property tests.
Bars randomBars(std::size_t n) {
  // Each bar opens at the previous close, so the series has no gaps. The close moves by at most 2
  // either way, and the wick extends up to 2 beyond the body on each side.
  Bars b;
  double price = 100;
  // A fixed nonzero seed makes every run produce the same series. A zero state would stay zero
  // under the shifts below.
  std::uint64_t x = 88172645463325252ull;
  auto next = [&x] {
    // Xorshift step on the 64-bit state. The value returned below lies in [0, 1) in steps of one
    // millionth.
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<double>(x % 1000000) / 1000000.0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double open = price, close = open + (next() - 0.5) * 4;
    b.add(open, std::max(open, close) + next() * 2, std::min(open, close) - next() * 2, close);
    price = close;
  }
  return b;
}

// --- swings ---

TEST(Swings, PivotIsKnownStrengthBarsLater) {
  // Strength 5: highs rise to bar 10 and fall after it.
  std::vector<double> high, low;
  // Highs climb from 100 at bar 0 to 110 at bar 10 and fall back to 100 at bar 20. Lows track the
  // highs 1 lower, so they have no trough that could become a swing low.
  for (int i = 0; i <= 20; ++i) {
    const double x = i <= 10 ? 100 + i : 120 - i;
    high.push_back(x);
    low.push_back(x - 1);
  }
  const auto s = swings(high, low, 5);
  // The peak at bar 10 needs 5 lower bars after it, so it is confirmed at bar 15 and not before.
  // After that the value is carried forward to the end.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(std::isnan(s.swingHigh[i])) << i;
  for (int i = 15; i <= 20; ++i) EXPECT_EQ(s.swingHigh[i], 110) << i;
  for (double v : s.swingLow) EXPECT_TRUE(std::isnan(v));
}

TEST(Swings, EqualNeighboursAndStrength) {
  struct Row { std::vector<double> high; double strength; std::vector<double> want; };
  const double n = kNaN;
  // Each row gives the highs, the strength passed in, and the swing-high series expected back. In
  // the first row the pivot 5 at bar 2 is confirmed at bar 4 = 2 + 2.
  const std::vector<Row> rows = {
      {{1, 2, 5, 3, 2, 1}, 2, {n, n, n, n, 5, 5}},
      {{1, 2, 5, 5, 2, 1}, 2, {n, n, n, n, 5, 5}},     // equal high to the right: pivot at bar 2
      {{1, 5, 5, 3, 2, 1}, 2, {n, n, n, n, n, n}},     // equal high to the left cancels bar 2
      {{1, 2, 5, 3, 2, 1}, 0, {n, n, n, n, 5, 5}},     // strength below 2 reads as 2
      {{1, 2, 5, 3, 2, 1}, 2.4, {n, n, n, n, 5, 5}},   // rounds to 2
      {{1, 2, 3, 9, 3, 2, 1}, 2.5, {n, n, n, n, n, n, 9}},  // rounds to 3
      {{1, 2, 5, kNaN, 2, 1}, 2, {n, n, n, n, n, n}},  // a NaN neighbour blocks the pivot
      {{1, 2, 5, 3, 2, 1, 7, 6, 5}, 2, {n, n, n, n, 5, 5, 5, 5, 7}},  // a later pivot replaces it
  };
  for (const auto& r : rows) {
    // With every low at 0, no bar is strictly below its predecessors, so `swingLow` stays NaN and
    // only the high side is exercised.
    std::vector<double> low(r.high.size(), 0);  // equal lows: never a swing low
    const auto s = swings(r.high, low, r.strength);
    expectSeries(s.swingHigh, r.want);
    // Mirror: the negated highs as lows give the same pivots.
    std::vector<double> neg;
    // Negating the highs and passing them as lows turns each pivot high into a pivot low with the
    // same ties. The expected lows are then the negated expected highs, and -NaN is still NaN.
    for (double v : r.high) neg.push_back(-v);
    const auto m = swings(low, neg, r.strength);
    std::vector<double> wantLow;
    for (double v : r.want) wantLow.push_back(-v);
    expectSeries(m.swingLow, wantLow);
  }
  // Empty input must give empty output rather than fail.
  EXPECT_TRUE(swings({}, {}, 5).swingHigh.empty());
}

// The pivot definition, bar by bar: strictly beyond (or, with ties, at least at) each of the s
// bars before, at least at each of the s bars after.
std::uint8_t naivePivot(const Bars& b, std::size_t p, std::size_t s, bool strictBefore) {
  // A bar without s complete bars on both sides is never a pivot. The check `p + s >= size`
  // rejects a window that would run past the end.
  if (p < s || p + s >= b.h.size()) return 0;
  bool high = true, low = true;
  for (std::size_t k = 1; k <= s; ++k) {
    // Every comparison with NaN is false, so a NaN at p or anywhere in the window clears the flag.
    high = high && (strictBefore ? b.h[p] > b.h[p - k] : b.h[p] >= b.h[p - k]) && b.h[p] >= b.h[p + k];
    low = low && (strictBefore ? b.l[p] < b.l[p - k] : b.l[p] <= b.l[p - k]) && b.l[p] <= b.l[p + k];
  }
  // High and low are separate bits, so one bar can carry both flags.
  return static_cast<std::uint8_t>((high ? detail::kSwingHigh : 0) | (low ? detail::kSwingLow : 0));
}

TEST(Pivots, BlockTestsMatchTheDefinition) {
  // Prices rounded to whole numbers make ties common; some series carry NaN bars.
  for (std::size_t n : {0, 1, 7, 255, 300, 1000}) {
    for (bool withNaN : {false, true}) {
      Bars b = randomBars(n);
      for (auto* col : {&b.h, &b.l})
        for (double& v : *col) v = std::round(v);
      if (withNaN)
        for (std::size_t i = 3; i < n; i += 97) b.h[i] = b.l[i] = kNaN;
      // The strengths include values on both sides of 32 and well above it, together with series
      // lengths of 255 and 300. `pivotFlags` must match the strict-before rule, and `extremeFlags`
      // the rule that allows ties on both sides.
      for (std::size_t s : {1, 2, 3, 5, 8, 31, 32, 33, 40}) {
        const auto strict = detail::pivotFlags(b.h, b.l, s);
        const auto ties = detail::extremeFlags(b.h, b.l, s);
        ASSERT_EQ(strict.size(), n);
        std::size_t found = 0;
        for (std::size_t p = 0; p < n; ++p) {
          ASSERT_EQ(strict[p], naivePivot(b, p, s, true)) << "n " << n << " s " << s << " p " << p;
          ASSERT_EQ(ties[p], naivePivot(b, p, s, false)) << "n " << n << " s " << s << " p " << p;
          found += strict[p] != 0;
        }
        // On 1000 bars with small strengths at least one pivot must appear, so the bar-by-bar
        // comparison is not run against an all-zero result.
        if (n >= 1000 && s <= 8) {
          EXPECT_GT(found, 0u);
        }
      }
    }
  }
}

// --- Fibonacci ---

TEST(Fibonacci, PositionLevelAndStrength) {
  struct Pos { double price, low, high, want; };
  // Position is (price − low) / (high − low) and is not clamped: 150 in 100..200 gives 0.5, and
  // 250 gives 1.5. A range of zero or a negative range gives NaN, as does a NaN price.
  for (const auto& r : std::vector<Pos>{{100, 100, 200, 0}, {200, 100, 200, 1}, {150, 100, 200, 0.5},
                                        {250, 100, 200, 1.5}, {150, 200, 200, kNaN},
                                        {150, 200, 100, kNaN}, {kNaN, 100, 200, kNaN}})
    EXPECT_TRUE(same(fibPosition(r.price, r.low, r.high), r.want)) << r.price << " " << r.low;

  struct Level { double pct, want; };
  // The input is in percent and the nearest entry of `kFibLevels` is returned. For example, 25 is
  // closer to 23.6 than to any other level, and values far outside the list snap to its ends.
  for (const auto& r : std::vector<Level>{{11.8, 0}, {25, 23.6}, {-40, 0}, {56, 61.8},
                                          {131, 134}, {500, 161.8}, {kNaN, kNaN}})
    EXPECT_TRUE(same(nearestFibLevel(r.pct), r.want)) << r.pct;

  struct Strength { double pos; std::string side, want; };
  // The long side reads the position directly against the thresholds 0.4, 0.55 and 0.7. The short
  // side reads 1 − position, so short 0.2 counts as 0.8, which is "strong". Non-finite positions
  // give "—".
  for (const auto& r : std::vector<Strength>{
           {0.39, "long", "weak"}, {0.4, "long", "normal"}, {0.55, "long", "stronger"},
           {0.7, "long", "strong"}, {1.5, "long", "strong"}, {-1, "long", "weak"},
           {0.5, "short", "normal"}, {0.2, "short", "strong"}, {0.7, "short", "weak"},
           {kNaN, "long", "—"}, {INFINITY, "short", "—"}})
    EXPECT_EQ(fibStrength(r.pos, r.side), r.want) << r.pos << " " << r.side;
}

// --- price action ---

TEST(PriceAction, TagLabels) {
  struct Row { int code; std::string want; };
  // Codes 1, 2 and 3 are the tag values the price-action tests expect for Quasimodo, fakeout and
  // flip. Every other code, negative ones included, gives "—".
  for (const auto& r : std::vector<Row>{{0, "—"}, {1, "qm"}, {2, "fake"}, {3, "flip"}, {4, "—"}, {-1, "—"}})
    EXPECT_EQ(paTagLabel(r.code), r.want);
}

// The branch-free helpers against the literal scan and thresholds: midpoints between levels
// (ties), values beyond the list, huge positions where every distance rounds to the same double
// (the first level wins), signed zeros and the thresholds themselves.
TEST(Fibonacci, HelpersMatchTheLiteralRules) {
  // Fixed cases: exact levels, midpoints between neighbouring levels, huge and tiny magnitudes,
  // signed zeros, and values one step below each strength threshold.
  std::vector<double> positions = {0.0, -0.0, 11.8, 30.9, 44.1, 55.9, 70.2, 89.3, 113.6, 130.6,
                                   147.9, 161.8, 1e20, -1e20, 1e308, -1e308, 5e-324, 0.4, 0.55,
                                   0.7, 0.39999999999999997, 0.5499999999999999, 0.6999999999999998};
  std::uint64_t x = 12345;
  for (int k = 0; k < 5000; ++k) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // x % 4000001 ranges over 0..4000000, which divided by 10000 and shifted by 100 gives −100 to
    // 300 in steps of 0.0001.
    positions.push_back(static_cast<double>(x % 4000001) / 10000.0 - 100.0);  // -100 .. 300
  }
  for (double p : positions) {
    double best = kFibLevels[0];
    // The strict `<` keeps the earlier level when two distances are equal, so on a tie the first
    // level in the list wins.
    for (double level : kFibLevels)
      if (std::fabs(p - level) < std::fabs(p - best)) best = level;
    const double got = nearestFibLevel(p);
    // Comparing the bytes demands the identical double, down to the sign of zero, not just equal
    // values.
    EXPECT_EQ(std::memcmp(&got, &best, sizeof got), 0) << p;
    for (double q : {p, p / 100})  // fibStrength reads fractions
      for (const char* side : {"long", "short"}) {
        // The short side mirrors the fraction as 1 − q before the same thresholds are applied.
        const double v = std::string_view(side) == "short" ? 1 - q : q;
        const char* want = v < 0.4 ? "weak" : v < 0.55 ? "normal" : v < 0.7 ? "stronger" : "strong";
        EXPECT_EQ(fibStrength(q, side), want) << q << " " << side;
      }
  }
}

// Strength 2: swing low 90 (bar 2), high 110 (bar 4), lower low 85 (bar 6), higher high 115
// (bar 8, confirmed at bar 10), so the QML level is 115 from bar 10 on. Closes stay inside.
Bars quasimodoBars() {
  Bars b;
  // Each pair is a high and a low; `flat` puts open and close at the middle, so no candle has a
  // body and no close breaks a swing level.
  for (auto [h, l] : std::vector<std::pair<double, double>>{
           {104, 96}, {102, 94}, {98, 90}, {104, 94}, {110, 100}, {104, 94}, {96, 85},
           {106, 95}, {115, 105}, {109, 101}, {106, 98}})
    b.flat(h, l);
  return b;
}

// Strength 2: swing low 90 (bar 2), high 110 (bar 4), low 92 (bar 6), lower high 106 (bar 8),
// higher low 95 (bar 10, confirmed at bar 12), so the iQML level is 95 from bar 12 on.
Bars inverseQuasimodoBars() {
  Bars b;
  // The lows after bar 6 rise (92, then 95) while the high at bar 8 (106) stays below 110, which
  // is the lower-high, higher-low shape.
  for (auto [h, l] : std::vector<std::pair<double, double>>{
           {104, 96}, {102, 94}, {98, 90}, {104, 94}, {110, 100}, {104, 96}, {100, 92},
           {103, 96}, {106, 99}, {103, 97}, {100, 95}, {103, 97}, {104, 98}})
    b.flat(h, l);
  return b;
}

// One appended bar, the tolerance in percent, the expected signal code and a reason printed on
// failure.
struct RetestRow { double o, h, l, c, tol; std::int8_t want; const char* why; };

TEST(PriceAction, QuasimodoShortRetest) {
  // Level 115, zone 0.46 at 0.4 percent.
  const std::vector<RetestRow> rows = {
      {114, 115.2, 112, 112.5, 0.4, 1, "falling candle into the zone, close below"},
      {114, 114.6, 112, 112.5, 0.4, 1, "high inside the zone below the level"},
      {114, 114.5, 112, 112.5, 0.4, 0, "high below the zone"},
      {114, 114.6, 112, 112.5, 0, 1, "tolerance 0 reads as 0.4 percent"},
      {114, 114.6, 112, 112.5, kNaN, 1, "missing tolerance reads as 0.4 percent"},
      {114, 114.6, 112, 112.5, 0.1, 0, "tolerance 0.1: zone 0.115"},
      {112, 115.2, 111.8, 112.5, 0.4, 0, "rising candle"},
      {116, 116.5, 115.2, 115.3, 0.4, 0, "close above the level"},
  };
  // The zone is 115 × 0.4 / 100 = 0.46, so the high must reach 114.54. A high of 114.6 passes and
  // 114.5 fails. At tolerance 0.1 the zone is 0.115, so 114.6 falls short of 114.885.
  for (const auto& r : rows) {
    Bars b = quasimodoBars();
    b.add(r.o, r.h, r.l, r.c);
    const auto pa = priceAction(b.o, b.h, b.l, b.c, 2, r.tol);
    // The appended bar is bar 11, and nothing may fire on the long side.
    EXPECT_EQ(events(pa.shortSig), r.want ? "11:1" : "") << r.why;
    EXPECT_EQ(pa.tag[11], r.want) << r.why;
    EXPECT_EQ(events(pa.longSig), "") << r.why;
  }
}

TEST(PriceAction, InverseQuasimodoLongRetest) {
  // Level 95, zone 0.38 at 0.4 percent.
  const std::vector<RetestRow> rows = {
      {96, 98, 95.2, 97, 0.4, 1, "rising candle into the zone, close above"},
      {96, 98, 95.35, 97, 0.4, 1, "low inside the zone above the level"},
      {96, 98, 95.4, 97, 0.4, 0, "low above the zone"},
      {96, 98, 95.35, 97, 0, 1, "tolerance 0 reads as 0.4 percent"},
      {96, 98, 95.35, 97, 0.1, 0, "tolerance 0.1: zone 0.095"},
      {97, 98, 95.2, 96, 0.4, 0, "falling candle"},
      {94, 95, 93, 94.8, 0.4, 0, "close below the level"},
  };
  // The zone is 95 × 0.004 = 0.38, so the low must reach 95.38. A low of 95.35 passes and 95.4
  // fails. At tolerance 0.1 the zone shrinks to 0.095.
  for (const auto& r : rows) {
    Bars b = inverseQuasimodoBars();
    b.add(r.o, r.h, r.l, r.c);
    const auto pa = priceAction(b.o, b.h, b.l, b.c, 2, r.tol);
    EXPECT_EQ(events(pa.longSig), r.want ? "13:1" : "") << r.why;
    EXPECT_EQ(pa.tag[13], r.want) << r.why;
    EXPECT_EQ(events(pa.shortSig), "") << r.why;
  }
}

TEST(PriceAction, QuasimodoLevelsAppearOnConfirmation) {
  const double n = kNaN;
  const Bars q = quasimodoBars();
  const auto pq = priceAction(q.o, q.h, q.l, q.c, 2, 0.4);
  // The level is NaN until the confirmation bar 10 and is 115 from then on.
  expectSeries(pq.qml, {n, n, n, n, n, n, n, n, n, n, 115});
  expectSeries(pq.iqml, std::vector<double>(11, n));  // no higher low after a lower high
  const Bars iq = inverseQuasimodoBars();
  const auto pi = priceAction(iq.o, iq.h, iq.l, iq.c, 2, 0.4);
  expectSeries(pi.iqml, {n, n, n, n, n, n, n, n, n, n, n, n, 95});
  expectSeries(pi.qml, std::vector<double>(13, n));  // the lows never make a lower low
}

// Strength 2: one swing high 105 at bar 2 (known from bar 4), equal lows (no swing low), then a
// gap-up bar 5 closing above it (broken high 105) whose low stays out of the 0.42 zone.
Bars breakoutBars() {
  Bars b;
  // Only bar 2 rises to 105. Every low is 99, so no bar is strictly lower than the ones before it.
  for (int i = 0; i < 5; ++i) b.flat(i == 2 ? 105 : 101, 99);
  // Bar 5's close of 106.5 breaks 105, and its low of 105.5 stays above 105 + 0.42, so this bar is
  // not yet a flip.
  b.add(105.6, 107, 105.5, 106.5);
  return b;
}

TEST(PriceAction, FakeoutAndFlipBothSides) {
  struct Row { double o, h, l, c; std::int8_t longSig, shortSig; const char* why; };
  // Each row appends bar 6 after the breakout. The flip rows depend on the low against 105.42, on
  // a close above 105, and on a rising candle.
  const std::vector<Row> rows = {
      {106, 106.5, 104, 104.5, 0, 2, "fakeout: previous high above, falling close back below"},
      {104.5, 106.5, 104, 104.5, 0, 0, "no fakeout without a falling candle"},
      {106, 106.5, 105.6, 105.8, 0, 0, "no fakeout while the close holds above"},
      {105.5, 107, 105.2, 106.5, 3, 0, "flip: retest of the broken high from above"},
      {106, 107, 105.5, 106.5, 0, 0, "no flip: low above the zone"},
      {106, 107, 105.2, 105.5, 0, 0, "no flip: falling candle"},
  };
  for (const auto& r : rows) {
    Bars b = breakoutBars();
    b.add(r.o, r.h, r.l, r.c);
    const auto pa = priceAction(b.o, b.h, b.l, b.c, 2, 0.4);
    EXPECT_EQ(events(pa.longSig), r.longSig ? "6:" + std::to_string(r.longSig) : "") << r.why;
    EXPECT_EQ(events(pa.shortSig), r.shortSig ? "6:" + std::to_string(r.shortSig) : "") << r.why;
    // At most one side fires per row, so the tag equals the sum of the two codes.
    EXPECT_EQ(pa.tag[6], r.longSig + r.shortSig) << r.why;
    // Reflecting at 105 turns the broken high into a broken low at the same price, so the long and
    // short signals must trade places.
    const Bars m = b.mirrored(105);
    const auto pm = priceAction(m.o, m.h, m.l, m.c, 2, 0.4);
    EXPECT_EQ(pm.shortSig[6], r.longSig) << "mirrored: " << r.why;
    EXPECT_EQ(pm.longSig[6], r.shortSig) << "mirrored: " << r.why;
  }
}

TEST(PriceAction, BreakoutBarInsideTheZoneIsAFlip) {
  // Step b runs before the rules: the bar that breaks the high can itself retest it.
  Bars b;
  for (int i = 0; i < 5; ++i) b.flat(i == 2 ? 105 : 101, 99);
  // The low of 103.5 is within 105.42 and the close of 106 is above 105 on a rising candle.
  // Because the break is recorded before the rules are checked, the same bar qualifies as a flip.
  b.add(104, 107, 103.5, 106);
  const auto pa = priceAction(b.o, b.h, b.l, b.c, 2, 0.4);
  EXPECT_EQ(events(pa.longSig), "5:3");
}

TEST(PriceAction, LaterRuleOverwritesOnTheSameSide) {
  // QML 115 known from bar 10; bar 11 breaks above it, bar 12 falls back: Quasimodo short (1)
  // and fakeout short (2) both match, the fakeout wins.
  Bars b = quasimodoBars();
  // Bar 11 closes at 116.5, above the QML and above the swing high 115, so 115 becomes the broken
  // high.
  b.add(115.6, 117, 115.5, 116.5);
  // The previous high of 117 is above 115, the close of 114 is below it, and the candle is
  // falling, so fakeout code 2 fires. Its test comes after the Quasimodo test and overwrites it.
  b.add(116, 116.5, 113, 114);
  const auto pa = priceAction(b.o, b.h, b.l, b.c, 2, 0.4);
  EXPECT_EQ(events(pa.shortSig), "12:2");
  EXPECT_EQ(pa.tag[12], 2);
}

TEST(PriceAction, Compression) {
  // Strength 2: windows of 4 and 12 bars. One wide bar, then a tight range of 2.
  Bars b;
  // One 20-wide bar, followed by 2-wide bars. Windows are max(4, s) and max(12, 4s) bars, ending
  // at the current bar.
  b.flat(110, 90);
  for (int i = 0; i < 13; ++i) b.flat(101, 99);
  const auto pa = priceAction(b.o, b.h, b.l, b.c, 2, 0.4);
  EXPECT_EQ(pa.compress[0], 1);
  EXPECT_EQ(pa.compress[3], 1);      // both windows still hold the wide bar
  // At bar 4 the short window 1..4 has range 2 and the wide window 0..4 has range 20, which gives
  // 0.1.
  EXPECT_EQ(pa.compress[4], 0.1);    // short window 1..4, wide window 0..4
  EXPECT_EQ(pa.compress[11], 0.1);   // wide window 0..11
  // From bar 12 the 12-bar window no longer contains bar 0, so both ranges are 2 and the ratio is
  // 1.
  EXPECT_EQ(pa.compress[12], 1);     // wide window 1..12
  // Strength 5: windows of 5 and 20.
  const auto p5 = priceAction(b.o, b.h, b.l, b.c, 5, 0.4);
  // With strength 5 the short window is 5 bars, so it holds bar 0 up to bar 4.
  EXPECT_EQ(p5.compress[4], 1);
  EXPECT_EQ(p5.compress[5], 0.1);
  EXPECT_EQ(p5.compress[13], 0.1);
  // A flat series has a wide range of 0: compression 1.
  Bars flat;
  // With a wide range of 0, compression is defined as 1 instead of the quotient 0/0.
  for (int i = 0; i < 5; ++i) flat.flat(100, 100);
  const auto pf = priceAction(flat.o, flat.h, flat.l, flat.c, 2, 0.4);
  for (double v : pf.compress) EXPECT_EQ(v, 1);
}

// --- market structure ---

TEST(MarketStructure, BreaksAreBosWhileTrendIsUnknownAndConsumeTheLevel) {
  // Swing high 105 at bar 2, known from bar 4; bar 5 closes above it, bar 6 higher again.
  Bars b;
  // The swing high 105 at bar 2 is confirmed at bar 4. No swing low forms because every low equals
  // 99.
  for (int i = 0; i < 5; ++i) b.flat(i == 2 ? 105 : 101, 99);
  b.add(104, 107, 103.5, 106);
  b.add(106, 108, 105, 107);
  // With no RSI or histogram series given, divergence outputs stay empty.
  const auto ms = marketStructure(b.o, b.h, b.l, b.c, {}, {}, 2);
  // Trend is unknown at bar 5, so the break is a BOS. It also clears the level, so bar 6 closing
  // at 107 does not break again.
  EXPECT_EQ(events(ms.bos), "5:1");
  EXPECT_EQ(events(ms.choch), "");
  const Bars m = b.mirrored(100);
  const auto mm = marketStructure(m.o, m.h, m.l, m.c, {}, {}, 2);
  // In the mirror, the swing low 95 is broken downward, which gives −1.
  EXPECT_EQ(events(mm.bos), "5:-1");
}

TEST(MarketStructure, CloseBeyondBothLevelsTakesTheBullishBreak) {
  // Inconsistent data on purpose: swing high 105 (bar 2) and swing low 110 (bar 7) both known,
  // closes missing until bar 10, whose close 107 is above the high and below the low.
  Bars b;
  // The swing high 105 is confirmed at bar 4.
  for (int i = 0; i < 5; ++i) b.flat(i == 2 ? 105 : 101, 99);
  // NaN closes fail every comparison, so nothing breaks. The low of 110 at bar 7, between lows of
  // 115, becomes a swing low at bar 9.
  for (double low : {115.0, 115.0, 110.0, 115.0, 115.0}) b.add(kNaN, 100, low, kNaN);
  b.add(107, 100, 115, 107);
  b.add(107, 100, 115, 107);
  const auto ms = marketStructure(b.o, b.h, b.l, b.c, {}, {}, 2);
  // The high side is checked first and the low side only in the else branch, so the bullish break
  // wins and sets the trend to +1.
  EXPECT_EQ(events(ms.bos), "10:1");
  EXPECT_EQ(events(ms.choch), "11:-1");  // the swing low is still there, now against trend +1
}

// Strength 2 uptrend: lows 90 (bar 2) and 95 (bar 6), highs 110 (bar 4) and 114 (bar 8, known at
// bar 10): higher high and higher low set the trend to +1. Closes never break a level; bar 9 is
// the last rising candle.
Bars uptrendBars() {
  Bars b;
  // A higher high (114 over 110) and a higher low (95 over 90) set the trend to +1 once bar 8's
  // pivot is confirmed at bar 10.
  for (auto [h, l] : std::vector<std::pair<double, double>>{
           {102, 98}, {101, 96}, {99, 90}, {104, 94}, {110, 100}, {106, 97}, {104, 95},
           {108, 99}, {114, 104}})
    b.add((h + l) / 2, h, l, (h + l) / 2);
  // Bar 9 opens at 103 and closes at 105. It is the rising candle that the bearish CHOCH later
  // takes as its breaker.
  b.add(103, 110, 100, 105);
  b.flat(108, 98);
  return b;
}

TEST(MarketStructure, ChochAndBreakerRetestBothSides) {
  struct Row { double o, h, l, c; bool retest; const char* why; };
  // The breaker range is 100..110 with middle 105. A bearish retest needs a falling candle that
  // overlaps the range and closes at or below 105.
  const std::vector<Row> rows = {
      {104, 105, 96, 101, true, "falling candle into the breaker, close below its middle"},
      {104, 105, 96, 105.5, false, "close above the middle"},
      {101, 105, 96, 104, false, "rising candle"},
      {96, 99, 96, 97, false, "below the breaker"},
  };
  for (const auto& r : rows) {
    Bars b = uptrendBars();
    b.add(100, 101, 93, 94);  // bar 11: close below the swing low 95 against the uptrend
    b.add(r.o, r.h, r.l, r.c);
    for (bool mirror : {false, true}) {
      const Bars x = mirror ? b.mirrored(100) : b;
      const auto ms = marketStructure(x.o, x.h, x.l, x.c, {}, {}, 2);
      // Bar 11 breaks the swing low 95 against an uptrend, so CHOCH is −1, and the mirrored run
      // gives +1.
      const int sign = mirror ? 1 : -1;
      EXPECT_EQ(events(ms.choch), "11:" + std::to_string(sign)) << r.why;
      EXPECT_EQ(events(ms.bos), "") << r.why;
      // The breaker is bar 9's range 100..110 (mirrored 90..100).
      EXPECT_EQ(events(mirror ? ms.brL : ms.brS), r.retest ? "12:1" : "") << r.why;
      EXPECT_EQ(events(mirror ? ms.brS : ms.brL), "") << r.why;
    }
  }
}

TEST(MarketStructure, NoBreakerRetestOnTheBreakingBar) {
  // After the CHOCH at bar 11, bar 12 closes back above the swing high 114 (a bullish break);
  // the same bar would also retest the bearish breaker, which the break suppresses.
  Bars b = uptrendBars();
  b.add(100, 101, 93, 94);
  // Bar 12 closes at 114.5, above 114 against the new downtrend, so it is a bullish CHOCH. The
  // bearish breaker output must stay empty.
  b.add(115, 116, 105, 114.5);
  const auto ms = marketStructure(b.o, b.h, b.l, b.c, {}, {}, 2);
  EXPECT_EQ(events(ms.choch), "11:-1 12:1");
  EXPECT_EQ(events(ms.brS), "");
}

// A bullish gap between bar 0's high 101 and bar 2's low 105 (middle 103).
Bars gapBars() {
  Bars b;
  // Bar 2's low 105 is above bar 0's high 101, which records the bullish gap. Bar 3's low 107 is
  // not above bar 1's high 108, so the gap is not replaced.
  b.flat(101, 99);
  b.flat(108, 100);
  b.flat(110, 105);
  b.flat(112, 107);
  return b;
}

TEST(MarketStructure, FairValueGapRetestBothSides) {
  struct Row { double o, h, l, c; bool retest; const char* why; };
  // A retest needs an overlap with 101..105, a close above the middle 103 and a rising candle.
  const std::vector<Row> rows = {
      {104, 106, 102, 105.5, true, "rising candle into the gap, close above its middle"},
      {104, 106, 102, 102.5, false, "close below the middle"},
      {106, 106, 102, 105.5, false, "falling candle"},
      {106, 107, 105.5, 106.5, false, "low above the gap"},
  };
  for (const auto& r : rows) {
    Bars b = gapBars();
    b.add(r.o, r.h, r.l, r.c);
    for (bool mirror : {false, true}) {
      const Bars x = mirror ? b.mirrored(100) : b;
      const auto ms = marketStructure(x.o, x.h, x.l, x.c, {}, {}, 2);
      EXPECT_EQ(events(mirror ? ms.fvgS : ms.fvgL), r.retest ? "4:1" : "") << r.why;
      EXPECT_EQ(events(mirror ? ms.fvgL : ms.fvgS), "") << r.why;
    }
  }
}

TEST(MarketStructure, CloseThroughTheGapForgetsIt) {
  Bars b = gapBars();
  // A close below the gap bottom clears the gap after that bar's own retest check, so the retest
  // on the next bar finds nothing.
  b.add(104, 106, 99, 100.5);      // closes below the bottom 101: gap forgotten
  b.add(104, 106, 102, 105.5);     // would be a retest
  const auto ms = marketStructure(b.o, b.h, b.l, b.c, {}, {}, 2);
  EXPECT_EQ(events(ms.fvgL), "");
}

TEST(MarketStructure, DivergenceOnTheConfirmationBar) {
  // quasimodoBars: pivot lows 90 (bar 2) and 85 (bar 6, confirmed at bar 8), pivot highs 110
  // (bar 4) and 115 (bar 8, confirmed at bar 10).
  const Bars b = quasimodoBars();
  struct Row { double rsiLast, histLast; bool withHist; bool want; const char* why; };
  // rsiLast and histLast set the RSI and histogram at the second pivot low. The highs get the
  // mirrored values, so both sides expect the same outcome.
  const std::vector<Row> rows = {
      {35, 1, true, true, "lower low, higher RSI, higher histogram"},
      {35, 0, true, true, "histogram equal"},
      {35, -1, true, false, "histogram lower"},
      {30, 1, true, false, "RSI equal"},
      {35, 0, false, true, "no histogram: the RSI stands in"},
  };
  for (const auto& r : rows) {
    std::vector<double> rsi(b.c.size(), 50), hist(b.c.size(), 0);
    // RSI must be strictly higher at the lower low (30 → 35). The histogram only needs to be no
    // lower, so row "histogram equal" passes and "RSI equal" fails.
    rsi[2] = 30, rsi[6] = r.rsiLast, hist[2] = 0, hist[6] = r.histLast;
    rsi[4] = 70, rsi[8] = 100 - r.rsiLast, hist[4] = 0, hist[8] = -r.histLast;  // mirror for highs
    const auto ms = marketStructure(b.o, b.h, b.l, b.c, rsi,
                                    r.withHist ? std::span<const double>(hist) : std::span<const double>(), 2);
    // The signals appear on the confirmation bars, pivot + strength: 6 + 2 = 8 for lows and 8 + 2
    // = 10 for highs.
    EXPECT_EQ(events(ms.divL), r.want ? "8:1" : "") << r.why;
    EXPECT_EQ(events(ms.divS), r.want ? "10:1" : "") << r.why;
  }
  // Without an RSI series there are no divergences at all.
  const auto none = marketStructure(b.o, b.h, b.l, b.c, {}, {}, 2);
  EXPECT_EQ(events(none.divL) + events(none.divS), "");
}

TEST(MarketStructure, MirroredSeriesGivesMirroredSignals) {
  const Bars b = randomBars(3000);
  const Bars m = b.mirrored(100);
  std::vector<double> rsi, rsiM, hist, histM;
  for (std::size_t i = 0; i < b.c.size(); ++i) {
    // The mirrored run sees RSI reflected as 100 − r and the histogram negated, so each divergence
    // condition turns into its opposite-side counterpart.
    rsi.push_back(std::fmod(i * 37.0, 100)), rsiM.push_back(100 - rsi.back());
    hist.push_back(std::fmod(i * 13.0, 7) - 3), histM.push_back(-hist.back());
  }
  for (double strength : {2.0, 3.0, 5.0}) {
    const auto a = marketStructure(b.o, b.h, b.l, b.c, rsi, hist, strength);
    const auto z = marketStructure(m.o, m.h, m.l, m.c, rsiM, histM, strength);
    Signal negBos, negChoch;
    // Mirroring flips the sign of every break.
    for (auto v : z.bos) negBos.push_back(static_cast<std::int8_t>(-v));
    for (auto v : z.choch) negChoch.push_back(static_cast<std::int8_t>(-v));
    EXPECT_EQ(a.bos, negBos);
    EXPECT_EQ(a.choch, negChoch);
    EXPECT_EQ(a.fvgL, z.fvgS);
    EXPECT_EQ(a.brL, z.brS);
    EXPECT_EQ(a.brS, z.brL);
    EXPECT_EQ(a.divL, z.divS);
    EXPECT_EQ(a.divS, z.divL);
    // Checks that each compared column is not empty, so the equalities are not met by all-zero
    // vectors.
    EXPECT_NE(events(a.bos), "");
    EXPECT_NE(events(a.choch), "");
    EXPECT_NE(events(a.brL), "");
    EXPECT_NE(events(a.divL), "");
  }
}

// --- liquidity sweep ---

TEST(LiquiditySweep, WickBelowThePivotLowWithCloseBackAbove) {
  struct Row { double low, close; std::string want; const char* why; };
  // The low of 94 wicks under the pivot low 95 and the close of 96 returns above it. The signal
  // sits on the sweep bar and on the two bars after it.
  const std::vector<Row> rows = {
      {94, 96, "7:1 8:1 9:1", "sweep held for three bars"},
      {94, 94.5, "", "close below the level: a break, not a sweep"},
      {95, 96, "", "low equal to the level"},
  };
  for (const auto& r : rows) {
    Bars b;
    // Bar 3 is the only dip, to 95. With three higher bars on each side it becomes the pivot low.
    for (int i = 0; i < 7; ++i) b.add(i == 3 ? 96 : 100, i == 3 ? 97 : 101, i == 3 ? 95 : 99, i == 3 ? 96 : 100);
    b.add(r.close, r.close + 1, r.low, r.close);
    for (int i = 0; i < 4; ++i) b.add(100, 101, 99, 100);
    for (bool mirror : {false, true}) {
      const Bars x = mirror ? b.mirrored(100) : b;
      // Tolerance is given in percent.
      const auto s = liquiditySweep(x.h, x.l, x.c, 0.15);
      EXPECT_EQ(events(mirror ? s.short_ : s.long_), r.want) << r.why;
      EXPECT_EQ(events(mirror ? s.long_ : s.short_), "") << r.why;
    }
  }
}

TEST(LiquiditySweep, EqualLowsUseTheLowerOne) {
  // Pivot lows 95 (bar 3) and 95.1 (bar 9, known at bar 12); bar 13 wicks to 95.05.
  struct Row { double tol; std::string want; };
  // The two lows are |95.1 − 95| / 95 ≈ 0.105 % apart, so at 0.15 they count as equal and the
  // lower one, 95, is the level, which 95.05 does not breach. At 0.05 the level is 95.1, and the
  // signal on bars 13 and 14 stops at the end of the 15-bar series.
  const std::vector<Row> rows = {
      {0.15, ""},              // equal within 0.15 %: the level is 95, not swept
      {0.05, "13:1 14:1"},     // not equal: the level is 95.1; the hold is cut at the end
      {0, "13:1 14:1"},        // below 0.02 reads as 0.02 %: 0.105 % apart is not equal
  };
  for (const auto& r : rows) {
    Bars b;
    for (int i = 0; i < 13; ++i) {
      // Open and close sit 1 above the low, and the high 2 above it.
      const double low = i == 3 ? 95 : i == 9 ? 95.1 : 99;
      b.add(low + 1, low + 2, low, low + 1);
    }
    b.add(96, 97, 95.05, 96);
    b.add(100, 101, 99, 100);
    for (bool mirror : {false, true}) {
      const Bars x = mirror ? b.mirrored(100) : b;
      const auto s = liquiditySweep(x.h, x.l, x.c, r.tol);
      EXPECT_EQ(events(mirror ? s.short_ : s.long_), r.want) << r.tol;
    }
  }
}

TEST(LiquiditySweep, NothingOnTheFirstSixBars) {
  const Bars b = randomBars(2000);
  const auto s = liquiditySweep(b.h, b.l, b.c, 0.15);
  // A pivot needs three bars on each side, and the earliest sweep bar is pivot + 3 with pivot ≥ 3,
  // so bars 0 to 5 cannot signal.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.long_[i] + s.short_[i], 0);
  EXPECT_NE(events(s.long_), "");
  EXPECT_NE(events(s.short_), "");
  EXPECT_TRUE(liquiditySweep({}, {}, {}).long_.empty());
}

// --- literal step-by-step transcriptions, to check the optimised detectors on random data ---

bool literalSwingHigh(const Bars& b, std::size_t p, std::size_t s) {
  // The caller ensures p ≥ s and p + s < size. Each test is negated, so a NaN anywhere fails the
  // pivot.
  for (std::size_t k = 1; k <= s; ++k)
    if (!(b.h[p] > b.h[p - k]) || !(b.h[p] >= b.h[p + k])) return false;
  return true;
}
bool literalSwingLow(const Bars& b, std::size_t p, std::size_t s) {
  for (std::size_t k = 1; k <= s; ++k)
    if (!(b.l[p] < b.l[p - k]) || !(b.l[p] <= b.l[p + k])) return false;
  return true;
}

// m is a fraction, not a percent: 0.4 % is passed as 0.004.
PriceActionSignals literalPriceAction(const Bars& b, std::size_t s, double m) {
  const std::size_t n = b.c.size();
  // The member initialised with {} stays empty; compression is checked separately against
  // `literalCompression`.
  PriceActionSignals out{std::vector<double>(n), std::vector<double>(n), Signal(n), Signal(n), {},
                         Signal(n)};
  // The last two confirmed swing highs and lows, and the levels of the latest Quasimodo and
  // inverse Quasimodo, which are NaN until one forms.
  double lastH = kNaN, prevH = kNaN, lastL = kNaN, prevL = kNaN, qml = kNaN, iqml = kNaN;
  double brokenH = kNaN, brokenL = kNaN;
  auto known = [](double x) { return !std::isnan(x); };
  for (std::size_t i = 0; i < n; ++i) {
    // The pivot at p = i − s is judged at bar i, the first bar that has s bars after it.
    if (i >= 2 * s) {
      const std::size_t p = i - s;
      if (literalSwingHigh(b, p, s)) {
        prevH = lastH, lastH = b.h[p];
        // A QML forms when a new higher high follows a lower low. In `quasimodoBars` the low 85
        // under 90, then the high 115 over 110, give a QML of 115 at bar 10.
        if (known(prevH) && known(lastL) && known(prevL) && lastL < prevL && lastH > prevH) qml = lastH;
      }
      if (literalSwingLow(b, p, s)) {
        prevL = lastL, lastL = b.l[p];
        if (known(prevH) && known(lastH) && known(prevL) && lastH < prevH && lastL > prevL) iqml = lastL;
      }
    }
    const double o = b.o[i], h = b.h[i], l = b.l[i], c = b.c[i];
    // A close beyond the latest swing level records that level as broken. It stays recorded until
    // another break, and the swing level itself is not cleared.
    if (known(lastH) && c > lastH) brokenH = lastH;
    if (known(lastL) && c < lastL) brokenL = lastL;
    out.qml[i] = qml, out.iqml[i] = iqml;
    auto zone = [m](double x) { return std::fabs(x) * m; };
    // Writes the code to one side and to the tag. The rules run in a fixed order, so a later match
    // overwrites an earlier code in both.
    auto hit = [&](Signal& side, std::int8_t code) { side[i] = code, out.tag[i] = code; };
    if (known(qml) && h >= qml - zone(qml) && l <= qml + zone(qml) && c < o && c < qml) hit(out.shortSig, 1);
    if (known(iqml) && l <= iqml + zone(iqml) && h >= iqml - zone(iqml) && c > o && c > iqml) hit(out.longSig, 1);
    // Fakeout: the previous bar traded above the broken high, and this falling candle closes back
    // below it.
    if (known(brokenH) && i > 0 && b.h[i - 1] > brokenH && c < brokenH && c < o) hit(out.shortSig, 2);
    if (known(brokenL) && i > 0 && b.l[i - 1] < brokenL && c > brokenL && c > o) hit(out.longSig, 2);
    // Flip: a rising candle reaches back into the zone above the broken high and closes above it.
    if (known(brokenH) && l <= brokenH + zone(brokenH) && c > brokenH && c > o) hit(out.longSig, 3);
    if (known(brokenL) && h >= brokenL - zone(brokenL) && c < brokenL && c < o) hit(out.shortSig, 3);
  }
  return out;
}

SweepSignals literalSweep(const Bars& b, double tolerance) {
  const std::size_t n = b.c.size();
  SweepSignals out{Signal(n), Signal(n)};
  // Tolerance is in percent, with a floor of 0.02 %, so 0 behaves as 0.02.
  const double tol = std::max(0.02, tolerance) / 100;
  // Relative difference measured against x, with the divisor floored at 1e-9 so a price of 0
  // cannot divide by zero. NaN makes the test false.
  auto equal = [tol](double a, double x) { return std::fabs(a - x) / std::max(std::fabs(x), 1e-9) <= tol; };
  double lastL = kNaN, prevL = kNaN, lastH = kNaN, prevH = kNaN;
  // r is the candidate pivot with three bars on each side. r + 4 ≤ n keeps r + 3 inside the
  // series.
  for (std::size_t r = 3; r + 4 <= n; ++r) {
    const std::size_t h = r + 3;
    bool pivotLow = true, pivotHigh = true;
    // The `<=` and `>=` comparisons let ties on either side still form a pivot, unlike the swing
    // rule.
    for (std::size_t k = r - 3; k <= r + 3; ++k) {
      if (k == r) continue;
      pivotLow = pivotLow && b.l[r] <= b.l[k];
      pivotHigh = pivotHigh && b.h[r] >= b.h[k];
    }
    if (pivotLow) prevL = lastL, lastL = b.l[r];
    if (pivotHigh) prevH = lastH, lastH = b.h[r];
    // When the last two lows are within tolerance, the sweep must pass below the lower of the two.
    const double below = equal(lastL, prevL) ? std::min(lastL, prevL) : lastL;
    const double above = equal(lastH, prevH) ? std::max(lastH, prevH) : lastH;
    // The bar checked is h = r + 3. A sweep there marks bars h to h + 2, cut at n.
    for (std::size_t k = h; k < std::min(n, h + 3); ++k) {
      if (b.l[h] < below && b.c[h] > below) out.long_[k] = 1;
      if (b.h[h] > above && b.c[h] < above) out.short_[k] = 1;
    }
  }
  return out;
}

StructureSignals literalStructure(const Bars& b, const std::vector<double>& rsi,
                                  const std::vector<double>& hist, std::size_t s) {
  const std::size_t n = b.c.size();
  StructureSignals out{Signal(n), Signal(n), Signal(n), Signal(n), Signal(n), Signal(n), Signal(n), Signal(n)};
  auto known = [](double x) { return !std::isnan(x); };
  double lastH = kNaN, prevH = kNaN, lastL = kNaN, prevL = kNaN;
  int trend = 0;
  // Bottom and top of the latest bullish and bearish fair-value gaps, which are NaN while there is
  // none.
  double bullB = kNaN, bullT = kNaN, bearB = kNaN, bearT = kNaN;
  // Price ranges of the bullish and bearish breaker candles.
  double bkLo = kNaN, bkHi = kNaN, bkSLo = kNaN, bkSHi = kNaN;
  // Value and index of the last two pivot lows and highs, used for divergence. An index of −1
  // means none yet.
  double plV = kNaN, pplV = kNaN, phV = kNaN, pphV = kNaN;
  long plI = -1, pplI = -1, phI = -1, pphI = -1;
  for (std::size_t o = 0; o < n; ++o) {
    const double op = b.o[o], h = b.h[o], l = b.l[o], c = b.c[o];
    if (o >= 2 * s) {
      const std::size_t p = o - s;
      const bool nh = literalSwingHigh(b, p, s), nl = literalSwingLow(b, p, s);
      if (nh) prevH = lastH, lastH = b.h[p], pphV = phV, pphI = phI, phV = b.h[p], phI = long(p);
      if (nl) prevL = lastL, lastL = b.l[p], pplV = plV, pplI = plI, plV = b.l[p], plI = long(p);
      // Trend changes only on a bar that confirms a pivot with all four levels known. Higher high
      // and higher low give +1, lower high and lower low give −1, and any mixed case leaves the
      // trend as it was.
      if ((nh || nl) && known(prevH) && known(lastH) && known(prevL) && known(lastL)) {
        if (lastH > prevH && lastL > prevL) trend = 1;
        else if (lastH < prevH && lastL < prevL) trend = -1;
      }
    }
    bool broke = false;
    // The high side comes first, and the else branch below means at most one break per bar.
    if (known(lastH) && c > lastH) {
      if (trend == -1) {
        out.choch[o] = 1;
        std::size_t k = o;
        // Scans from o back to o − 12, or to 0 on early bars, for the latest falling candle. If
        // none is found, k stays at the breaking bar itself.
        for (std::size_t j = o + 1; j-- > (o >= 12 ? o - 12 : 0);)
          if (b.c[j] < b.o[j]) { k = j; break; }
        bkLo = b.l[k], bkHi = b.h[k];
      } else {
        out.bos[o] = 1;
      }
      // The broken level becomes NaN, so it cannot break again until a new swing high is
      // confirmed.
      trend = 1, lastH = kNaN, broke = true;
    } else if (known(lastL) && c < lastL) {
      if (trend == 1) {
        out.choch[o] = -1;
        std::size_t k = o;
        for (std::size_t j = o + 1; j-- > (o >= 12 ? o - 12 : 0);)
          if (b.c[j] > b.o[j]) { k = j; break; }
        bkSLo = b.l[k], bkSHi = b.h[k];
      } else {
        out.bos[o] = -1;
      }
      trend = -1, lastL = kNaN, broke = true;
    }
    if (o >= 2) {
      // A new gap replaces the old one, and a retest is checked only on bars that do not form a
      // gap.
      if (l > b.h[o - 2]) bullB = b.h[o - 2], bullT = l;
      else if (known(bullB) && l <= bullT && h >= bullB && c > (bullB + bullT) / 2 && c > op) out.fvgL[o] = 1;
      // A close below the gap bottom clears it after the retest check.
      if (known(bullB) && c < bullB) bullB = bullT = kNaN;
      if (h < b.l[o - 2]) bearB = h, bearT = b.l[o - 2];
      else if (known(bearB) && h >= bearB && l <= bearT && c < (bearB + bearT) / 2 && c < op) out.fvgS[o] = 1;
      if (known(bearB) && c > bearT) bearB = bearT = kNaN;
    }
    // A bar that breaks structure never counts as a breaker retest.
    if (!broke) {
      // A bullish retest needs a rising candle that overlaps the breaker range and closes at or
      // above its middle.
      if (known(bkLo) && l <= bkHi && h >= bkLo && c > op && c >= (bkLo + bkHi) / 2) out.brL[o] = 1;
      if (known(bkSLo) && h >= bkSLo && l <= bkSHi && c < op && c <= (bkSLo + bkSHi) / 2) out.brS[o] = 1;
    }
    if (!rsi.empty() && o >= 2 * s) {
      // Without a histogram the RSI takes its place, which turns the histogram condition into a
      // repeat of the RSI comparison.
      const auto& hs = hist.empty() ? rsi : hist;
      // Fires only on the bar that confirms the newest pivot low, plI + s, when price made a lower
      // low while RSI made a strictly higher one. A NaN RSI fails every comparison.
      if (pplI >= 0 && plI > pplI && plV < pplV && rsi[plI] > rsi[pplI] && hs[plI] >= hs[pplI] &&
          o == std::size_t(plI) + s)
        out.divL[o] = 1;
      if (pphI >= 0 && phI > pphI && phV > pphV && rsi[phI] < rsi[pphI] && hs[phI] <= hs[pphI] &&
          o == std::size_t(phI) + s)
        out.divS[o] = 1;
    }
  }
  return out;
}

TEST(DetectorsAgainstLiteralSteps, RandomSeries) {
  Bars b = randomBars(20000);
  // Rounding to quarters makes equal highs and lows common, which exercises the tie rules.
  for (double& v : b.l) v = std::round(v * 4) / 4;  // ties and equal levels on a quarter grid
  for (double& v : b.h) v = std::round(v * 4) / 4;
  for (std::size_t s : {2, 3, 5, 8}) {
    for (double tol : {0.4, 1.5}) {
      const auto got = priceAction(b.o, b.h, b.l, b.c, static_cast<double>(s), tol);
      // The detector takes percent and the transcription takes a fraction.
      const auto want = literalPriceAction(b, s, tol / 100);
      expectSeries(got.qml, want.qml);
      expectSeries(got.iqml, want.iqml);
      EXPECT_EQ(got.longSig, want.longSig) << s;
      EXPECT_EQ(got.shortSig, want.shortSig) << s;
      EXPECT_EQ(got.tag, want.tag) << s;
      // Each of the three codes must occur, so every rule is actually exercised.
      for (std::int8_t code : {1, 2, 3})
        EXPECT_NE(std::count(got.tag.begin(), got.tag.end(), code), 0) << "code " << int(code);
    }
  }
  std::vector<double> rsi, hist;
  // RSI steps through 0..99 by 37 mod 100, and the histogram through −3..3.
  for (std::size_t i = 0; i < b.c.size(); ++i)
    rsi.push_back(std::fmod(i * 37.0, 100)), hist.push_back(std::fmod(i * 13.0, 7) - 3);
  for (std::size_t s : {2, 3, 5}) {
    for (bool withHist : {false, true}) {
      const auto got = marketStructure(b.o, b.h, b.l, b.c, rsi, withHist ? hist : std::vector<double>{},
                                       static_cast<double>(s));
      const auto want = literalStructure(b, rsi, withHist ? hist : std::vector<double>{}, s);
      EXPECT_EQ(got.bos, want.bos) << s;
      EXPECT_EQ(got.choch, want.choch) << s;
      EXPECT_EQ(got.fvgL, want.fvgL) << s;
      EXPECT_EQ(got.fvgS, want.fvgS) << s;
      EXPECT_EQ(got.brL, want.brL) << s;
      EXPECT_EQ(got.brS, want.brS) << s;
      EXPECT_EQ(got.divL, want.divL) << s;
      EXPECT_EQ(got.divS, want.divS) << s;
    }
  }
  // Tolerance 0 exercises the 0.02 % floor.
  for (double tol : {0.0, 0.15, 1.0}) {
    const auto got = liquiditySweep(b.h, b.l, b.c, tol);
    const auto want = literalSweep(b, tol);
    EXPECT_EQ(got.long_, want.long_) << tol;
    EXPECT_EQ(got.short_, want.short_) << tol;
  }
}

// Random bars on a quarter grid with flat stretches, NaN holes and infinite prices in every
// column: the detectors must still take exactly the literal steps.
Bars hostileBars(std::size_t n) {
  Bars b = randomBars(n);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&x] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<double>(x % 1000000) / 1000000.0;
  };
  for (std::size_t i = 1; i < n; ++i) {
    // With about 1 % chance per bar, a flat stretch of 5 to 34 bars starts. Its inner loop
    // advances i past the stretch, and the bar after it still gets the treatment below.
    if (next() < 0.01) {  // a flat stretch: every price repeats the previous close
      for (std::size_t end = std::min(n, i + 5 + static_cast<std::size_t>(next() * 30)); i < end; ++i)
        b.o[i] = b.h[i] = b.l[i] = b.c[i] = b.c[i - 1];
      if (i >= n) break;
    }
    for (auto* col : {&b.o, &b.h, &b.l, &b.c}) {
      double& v = (*col)[i];
      v = std::round(v * 4) / 4;
      const double r = next();
      // Each column of a bar independently becomes NaN with chance 0.5 %, +∞ with 0.2 % and −∞
      // with 0.2 %.
      if (r < 0.005) v = kNaN;
      else if (r < 0.007) v = INFINITY;
      else if (r < 0.009) v = -INFINITY;
    }
  }
  return b;
}

// Carries the latest confirmed pivot forward and is NaN before the first one.
SwingSeries literalSwings(const Bars& b, std::size_t s) {
  const std::size_t n = b.h.size();
  SwingSeries out{std::vector<double>(n, kNaN), std::vector<double>(n, kNaN)};
  double lastLow = kNaN, lastHigh = kNaN;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= 2 * s) {
      if (literalSwingHigh(b, i - s, s)) lastHigh = b.h[i - s];
      if (literalSwingLow(b, i - s, s)) lastLow = b.l[i - s];
    }
    out.swingLow[i] = lastLow, out.swingHigh[i] = lastHigh;
  }
  return out;
}

std::vector<double> literalCompression(const Bars& b, std::size_t s) {
  // The windows hold max(4, s) and max(12, 4s) bars.
  const std::size_t n = b.h.size(), shortW = std::max<std::size_t>(4, s),
                    wideW = std::max<std::size_t>(12, 4 * s);
  auto range = [&b](std::size_t i, std::size_t w) {
    double hi = -INFINITY, lo = INFINITY;
    // The window start is clamped at bar 0, so early bars use shorter windows.
    for (std::size_t j = i + 1 >= w ? i + 1 - w : 0; j <= i; ++j) {
      // NaN comparisons are false, so NaN bars leave the high and low unchanged.
      if (b.h[j] > hi) hi = b.h[j];
      if (b.l[j] < lo) lo = b.l[j];
    }
    return hi - lo;
  };
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double wide = range(i, wideW);
    // A wide range of 0 gives 1 rather than dividing by zero.
    out[i] = wide == 0 ? 1.0 : range(i, shortW) / wide;
  }
  return out;
}

TEST(DetectorsAgainstLiteralSteps, HostileSeries) {
  const Bars b = hostileBars(6000);
  std::vector<double> rsi, hist;
  // Every 211th RSI value is NaN, so divergence must also cope with missing RSI at pivots.
  for (std::size_t i = 0; i < b.c.size(); ++i)
    rsi.push_back(i % 211 == 0 ? kNaN : std::fmod(i * 37.0, 100)), hist.push_back(std::fmod(i * 13.0, 7) - 3);
  // Includes strength 40 on a series with flat stretches and infinite prices.
  for (std::size_t s : {2, 3, 5, 8, 16, 17, 40}) {
    const auto sw = swings(b.h, b.l, static_cast<double>(s));
    const auto wantSw = literalSwings(b, s);
    expectSeries(sw.swingHigh, wantSw.swingHigh);
    expectSeries(sw.swingLow, wantSw.swingLow);

    const auto pa = priceAction(b.o, b.h, b.l, b.c, static_cast<double>(s), 0.4);
    const auto wantPa = literalPriceAction(b, s, 0.004);
    expectSeries(pa.qml, wantPa.qml);
    expectSeries(pa.iqml, wantPa.iqml);
    expectSeries(pa.compress, literalCompression(b, s));
    EXPECT_EQ(pa.longSig, wantPa.longSig) << s;
    EXPECT_EQ(pa.shortSig, wantPa.shortSig) << s;
    EXPECT_EQ(pa.tag, wantPa.tag) << s;

    const auto ms = marketStructure(b.o, b.h, b.l, b.c, rsi, hist, static_cast<double>(s));
    const auto wantMs = literalStructure(b, rsi, hist, s);
    EXPECT_EQ(ms.bos, wantMs.bos) << s;
    EXPECT_EQ(ms.choch, wantMs.choch) << s;
    EXPECT_EQ(ms.fvgL, wantMs.fvgL) << s;
    EXPECT_EQ(ms.fvgS, wantMs.fvgS) << s;
    EXPECT_EQ(ms.brL, wantMs.brL) << s;
    EXPECT_EQ(ms.brS, wantMs.brS) << s;
    EXPECT_EQ(ms.divL, wantMs.divL) << s;
    EXPECT_EQ(ms.divS, wantMs.divS) << s;
  }
  for (double tol : {0.0, 0.15, 1.0}) {
    const auto got = liquiditySweep(b.h, b.l, b.c, tol);
    const auto want = literalSweep(b, tol);
    EXPECT_EQ(got.long_, want.long_) << tol;
    EXPECT_EQ(got.short_, want.short_) << tol;
  }
}

// --- shape ---

TEST(StructureShape, OutputsFollowThePriceInputWhateverTheOtherColumns) {
  const double n = kNaN;
  struct Row { std::vector<double> o, h, l, c; const char* why; };
  // The last row gives open, high and low columns shorter than the close.
  const std::vector<Row> rows = {
      {{}, {}, {}, {}, "empty"},
      {{1}, {2}, {0}, {1}, "one bar"},
      {{n, n, n}, {n, n, n}, {n, n, n}, {n, n, n}, "only NaN"},
      {{1}, {2, 3}, {0}, {1, 2, 3, 4, 5}, "columns shorter than the close"},
  };
  for (const auto& r : rows) {
    const std::size_t len = r.c.size();
    // Price-action and market-structure outputs take the length of the close column. The test
    // below expects swing outputs to follow the high column.
    const auto pa = priceAction(r.o, r.h, r.l, r.c, 2, 0.4);
    EXPECT_EQ(pa.qml.size(), len) << r.why;
    EXPECT_EQ(pa.compress.size(), len) << r.why;
    EXPECT_EQ(pa.tag.size(), len) << r.why;
    // The close series is reused as RSI only to feed a column of the right length.
    const auto ms = marketStructure(r.o, r.h, r.l, r.c, r.c, {}, 2);
    EXPECT_EQ(ms.bos.size(), len) << r.why;
    EXPECT_EQ(ms.divS.size(), len) << r.why;
    const auto sw = liquiditySweep(r.h, r.l, r.c, 0.15);
    EXPECT_EQ(sw.long_.size(), len) << r.why;
    EXPECT_EQ(swings(r.h, r.l, 2).swingLow.size(), r.h.size()) << r.why;
  }
}

TEST(StructureShape, NaNBarsNeverMakePivotsOrSignals) {
  Bars b = randomBars(300);
  // Bars 100 to 109 lose their high, low and close. Opens stay valid.
  for (std::size_t i = 100; i < 110; ++i) b.h[i] = b.l[i] = b.c[i] = kNaN;
  const auto s = swings(b.h, b.l, 3);
  const auto pa = priceAction(b.o, b.h, b.l, b.c, 3, 0.4);
  const auto ms = marketStructure(b.o, b.h, b.l, b.c, {}, {}, 3);
  for (std::size_t i = 100; i < 110; ++i) {
    // No signal may fire on a bar whose prices are NaN.
    EXPECT_EQ(pa.longSig[i] + pa.shortSig[i], 0) << i;
    EXPECT_EQ(ms.bos[i] + ms.choch[i] + ms.fvgL[i] + ms.fvgS[i], 0) << i;
  }
  // Pivots 97 to 112 have a NaN within 3 bars, so their confirmation bars 100 to 115 change
  // nothing.
  for (std::size_t i = 100; i <= 115; ++i) {
    // The swing series must keep the value it held at bar 99 through bar 115.
    EXPECT_TRUE(same(s.swingHigh[i], s.swingHigh[99])) << i;
    EXPECT_TRUE(same(s.swingLow[i], s.swingLow[99])) << i;
  }
}

}  // namespace
}  // namespace lodrin
