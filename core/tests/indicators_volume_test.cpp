#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "core/indicators/volume.h"
#include "core/indicators/volume_profile.h"

namespace lodrin {
namespace {

constexpr double kNaN = NAN;
constexpr std::int64_t kDay = 86400;

// Same double, or both NaN.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void expectSeries(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(same(got[i], want[i])) << "bar " << i << ": " << got[i] << " vs " << want[i];
}

// Columns of a small hand-built series.
struct Bars {
  std::vector<std::int64_t> t;
  std::vector<double> o, h, l, c, v;
  void add(std::int64_t time, double open, double high, double low, double close, double vol) {
    t.push_back(time), o.push_back(open), h.push_back(high), l.push_back(low), c.push_back(close),
        v.push_back(vol);
  }
};

// Deterministic minute bars over several UTC days, starting mid-day so the first session is short.
Bars syntheticBars(std::size_t n, std::int64_t step = 60) {
  Bars b;
  double price = 30000;
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&x] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<double>(x % 1000000) / 1000000.0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double open = price;
    const double close = open + (next() - 0.5) * 40;
    const double high = std::max(open, close) + next() * 15;
    const double low = std::min(open, close) - next() * 15;
    b.add(1700000000 + 43200 + static_cast<std::int64_t>(i) * step, open, high, low, close,
          next() * 3.7);
    price = close;
  }
  return b;
}

TEST(UtcDay, FloorsTowardsMinusInfinity) {
  struct Row { std::int64_t t, day; };
  const std::vector<Row> rows = {{0, 0}, {86399, 0}, {86400, 1}, {-1, -1}, {-86400, -1},
                                 {-86401, -2}, {1700000000, 19675}};
  for (const auto& r : rows) EXPECT_EQ(utcDay(r.t), r.day) << r.t;
}

TEST(Vwap, SessionRestartsAtUtcMidnight) {
  Bars b;
  b.add(kDay - 120, 0, 12, 9, 9, 2);    // tp 10
  b.add(kDay - 60, 0, 22, 19, 19, 2);   // tp 20
  b.add(kDay, 0, 32, 29, 29, 0);        // new day, no volume: its own tp 30
  b.add(kDay + 60, 0, 42, 39, 39, 1);   // tp 40, only volume of the day
  b.add(kDay + 120, 0, 12, 9, 9, 3);    // tp 10
  const std::vector<double> want = {10, 15, 30, 40, (40.0 + 30.0) / 4};
  expectSeries(vwap(b.t, b.h, b.l, b.c, b.v, 0), want);
  expectSeries(vwap(b.t, b.h, b.l, b.c, b.v, 1), want);    // 1 is session mode too
  expectSeries(vwap(b.t, b.h, b.l, b.c, b.v, -3), want);   // so is anything not above 1
}

TEST(Vwap, RollingWindowIgnoresDaysAndDropsTheOldest) {
  Bars b;
  b.add(kDay - 60, 0, 12, 9, 9, 1);   // tp 10
  b.add(kDay, 0, 22, 19, 19, 1);      // tp 20
  b.add(kDay + 60, 0, 32, 29, 29, 2); // tp 30
  b.add(kDay + 120, 0, 42, 39, 39, kNaN);  // NaN volume counts 0
  const std::vector<double> want = {10, 15, (20.0 + 60.0) / 3, 30};
  expectSeries(vwap(b.t, b.h, b.l, b.c, b.v, 2), want);
  expectSeries(vwap(b.t, b.h, b.l, b.c, b.v, 2.5), want);  // the queue keeps floor(window) bars
  expectSeries(vwap(b.t, b.h, b.l, b.c, b.v, 1e12), std::vector<double>{10, 15, 22.5, 22.5});
}

TEST(Vwap, WindowThatLostAllItsVolumeGivesTheTypicalPrice) {
  // 0.1 + 0.2 - 0.1 - 0.2 leaves a rounding residue; the window's true volume is 0.
  Bars b;
  b.add(0, 0, 12, 9, 9, 0.1);
  b.add(60, 0, 12, 9, 9, 0.2);
  b.add(120, 0, 22, 19, 19, 0);
  b.add(180, 0, 32, 29, 29, 0);
  const auto out = vwap(b.t, b.h, b.l, b.c, b.v, 2);
  EXPECT_DOUBLE_EQ(out[2], 10);  // bars 1..2: all volume at tp 10
  EXPECT_EQ(out[3], 30);         // bars 2..3 hold no volume; the sums left would give 0
}

TEST(Vwap, OutputFollowsTheCloseAndToleratesShortColumns) {
  Bars b;
  b.add(0, 0, 12, 9, 9, 1);
  b.add(60, 0, 22, 19, 19, 1);
  const std::vector<double> volume = {1};  // second volume missing: counts 0
  expectSeries(vwap(b.t, b.h, b.l, b.c, volume, 0), std::vector<double>{10, 10});
  EXPECT_TRUE(vwap({}, {}, {}, {}, {}, 0).empty());
}

TEST(BarDelta, SignedVolumeByCloseInRange) {
  struct Row { double o, h, l, c, v, want; };
  const std::vector<Row> rows = {
      {10, 10, 10, 10, 5, 5},     // flat bar, close >= open
      {11, 10, 10, 10, 5, -5},    // flat bar, close < open
      {10, 12, 8, 12, 3, 3},      // close on the high
      {10, 12, 8, 8, 3, -3},      // close on the low
      {10, 12, 8, 10, 3, 0},      // close in the middle
      {10, 12, 8, 11, 4, 2},      // three quarters up: (0.75 - 0.25) * 4
      {10, 12, 8, 12, kNaN, 0},   // NaN volume counts 0
  };
  for (const auto& r : rows) {
    const std::vector<double> o{r.o}, h{r.h}, l{r.l}, c{r.c}, v{r.v};
    EXPECT_EQ(barDelta(o, h, l, c, v, 0), r.want) << r.o << " " << r.h << " " << r.l << " " << r.c;
  }
  const std::vector<double> one{1};
  EXPECT_TRUE(std::isnan(barDelta(one, one, one, one, one, 1)));
}

TEST(Cvd, RunningSumOfDeltas) {
  Bars b;
  b.add(0, 10, 12, 8, 12, 3);   // +3
  b.add(60, 10, 12, 8, 8, 1);   // -1
  b.add(120, 10, 10, 10, 9, 2); // flat, down: -2
  b.add(180, 10, 12, 8, 11, 4); // +2
  const auto r = cvd(b.o, b.h, b.l, b.c, b.v);
  expectSeries(r.delta, {3, -1, -2, 2});
  expectSeries(r.cvd, {3, 2, 0, 2});
}

TEST(RelativeVolume, VolumeOverItsAverage) {
  struct Row { std::vector<double> volume; double length; std::vector<double> want; };
  const std::vector<Row> rows = {
      {{2, 4, 6}, 3, {1, 4.0 / 3, 1.5}},    // partial windows at the start
      {{2, 4, 6}, 1, {1, 4.0 / 3, 6.0 / 5}}, // length below 2 reads as 2
      {{2, kNaN, 4}, 2, {1, 0, 2}},          // NaN volume counts 0 in the average and the ratio
      {{0, 0, 3}, 2, {0, 0, 2}},             // no average volume: 0
      {{}, 20, {}},
  };
  for (const auto& r : rows) expectSeries(relativeVolume(r.volume, r.length), r.want);
}

// --- volume profile ---

// Bars whose typical prices fall into chosen bins of a 0..48 range (bin width 1): a zero-volume
// bar spans the range, then one flat bar per (bin, volume).
Bars binnedBars(const std::vector<std::pair<int, double>>& binVolumes) {
  Bars b;
  b.add(0, 24, 48, 0, 24, 0);
  std::int64_t t = 60;
  for (const auto& [bin, vol] : binVolumes) {
    const double p = bin + 0.5;
    b.add(t, p, p, p, p, vol);
    t += 60;
  }
  return b;
}

ProfileLevels profileOf(const Bars& b, double share) {
  return volumeProfile(b.h, b.l, b.c, b.v, 0, static_cast<std::int64_t>(b.c.size()) - 1, share);
}

TEST(VolumeProfile, ValueAreaGrowthAndShareClamp) {
  // bin 10: 40, bin 11: 30, bin 9: 20, bin 12: 10.
  const Bars b = binnedBars({{10, 40}, {11, 30}, {9, 20}, {12, 10}});
  struct Row { double share, val, vah; };
  const std::vector<Row> rows = {
      {0.5, 10, 12},   // 40 < 50: above (30) beats below (20)
      {0.3, 10, 12},   // acts as 0.5 (unclamped it would stop at the POC bin)
      {0.7, 10, 12},   // 70 reaches 70
      {0.9, 9, 12},    // then below (20) beats above (10): 90
      {0.95, 9, 12},   // acts as 0.9 (unclamped it would add bin 12)
      {kNaN, 10, 12},  // NaN reads as 0.7
  };
  for (const auto& r : rows) {
    const auto p = profileOf(b, r.share);
    EXPECT_EQ(p.poc, 10.5) << r.share;
    EXPECT_EQ(p.val, r.val) << r.share;
    EXPECT_EQ(p.vah, r.vah) << r.share;
  }
}

TEST(VolumeProfile, TiesGoToTheLowerBin) {
  // POC tie between bins 20 and 30: the lower wins. Growth tie (bins 19 and 21): downwards,
  // and 50 + 5 reaches the target of 55.
  const auto p = profileOf(binnedBars({{30, 50}, {20, 50}, {19, 5}, {21, 5}}), 0.5);
  EXPECT_EQ(p.poc, 20.5);
  EXPECT_EQ(p.val, 19);
  EXPECT_EQ(p.vah, 21);
}

TEST(VolumeProfile, OneBinAndZeroVolume) {
  struct Row { std::vector<std::pair<int, double>> bins; double poc, val, vah; };
  const std::vector<Row> rows = {
      {{{24, 10}}, 24.5, 24, 25},           // all volume in one bin: its edges
      {{{24, 0}, {30, 0}}, 0.5, 0, 1},      // no volume: POC bin 0, area stays there
      {{{47, 1}, {0, kNaN}}, 47.5, 47, 48}, // NaN volume counts 0
  };
  for (const auto& r : rows) {
    const auto p = profileOf(binnedBars(r.bins), 0.7);
    EXPECT_EQ(p.poc, r.poc);
    EXPECT_EQ(p.val, r.val);
    EXPECT_EQ(p.vah, r.vah);
  }
}

TEST(VolumeProfile, BinsThatAreNotANumberNeverTakeThePointOfControl) {
  // +inf and -inf volumes in one bin sum to NaN: no bin compares greater than a NaN bin 0, and a
  // NaN bin elsewhere is passed over.
  const double inf = std::numeric_limits<double>::infinity();
  struct Row { std::vector<std::pair<int, double>> bins; double poc; };
  const std::vector<Row> rows = {
      {{{0, inf}, {0, -inf}, {10, 5}}, 0.5},
      {{{10, 5}, {30, inf}, {30, -inf}, {40, 7}}, 40.5},
      {{{10, 5}, {47, inf}, {47, -inf}}, 10.5},
  };
  for (const auto& r : rows) {
    const Bars b = binnedBars(r.bins);
    EXPECT_EQ(profileOf(b, 0.7).poc, r.poc);
    EXPECT_EQ(volumeProfileSeries(b.t, b.h, b.l, b.c, b.v, 0, 0.7).poc.back(), r.poc);
  }
}

TEST(VolumeProfile, TypicalPriceAtTheTopGoesToTheLastBin) {
  Bars b;
  b.add(0, 0, 48, 0, 0, 0);
  b.add(60, 48, 48, 48, 48, 5);  // tp 48: index 48 clamps to 47
  const auto p = profileOf(b, 0.7);
  EXPECT_EQ(p.poc, 47.5);
}

TEST(VolumeProfile, FlatEmptyAndClampedRanges) {
  Bars b;
  b.add(0, 100, 100, 100, 100, 5);
  auto p = profileOf(b, 0.7);
  EXPECT_EQ(p.poc, 100);
  EXPECT_EQ(p.vah, 100);
  EXPECT_EQ(p.val, 100);

  p = volumeProfile({}, {}, {}, {}, 0, 0, 0.7);
  EXPECT_TRUE(std::isnan(p.poc) && std::isnan(p.vah) && std::isnan(p.val));

  // first > last: an empty range keeps only the close of `last`.
  const Bars s = syntheticBars(10);
  p = volumeProfile(s.h, s.l, s.c, s.v, 5, 3, 0.7);
  EXPECT_EQ(p.poc, s.c[3]);
  EXPECT_TRUE(std::isnan(p.vah) && std::isnan(p.val));

  // Indices beyond the series are clamped to it.
  const auto whole = volumeProfile(s.h, s.l, s.c, s.v, 0, 9, 0.7);
  const auto clamped = volumeProfile(s.h, s.l, s.c, s.v, -4, 99, 0.7);
  EXPECT_EQ(whole.poc, clamped.poc);
  EXPECT_EQ(whole.vah, clamped.vah);
  EXPECT_EQ(whole.val, clamped.val);

  // A range of only NaN prices has no levels.
  const std::vector<double> nan2 = {kNaN, kNaN}, v2 = {1, 1};
  p = volumeProfile(nan2, nan2, nan2, v2, 0, 1, 0.7);
  EXPECT_TRUE(std::isnan(p.poc) && std::isnan(p.vah) && std::isnan(p.val));
}

TEST(VolumeProfile, NegativeVolumesNeverMoveTheAreaPastTheEnds) {
  // Reported crash: the upper edge at the last bin, a negative bin below it, and the area kept
  // growing upwards until the index wrapped. Every variant must stay inside 0..48.
  Bars reported;
  reported.add(1704067200, 0.5, 1, 0, 0.5, 99);
  reported.add(1704067500, 47.5, 48, 47, 47.5, 100);
  reported.add(1704067800, 10.5, 11, 10, 10.5, -5);
  const std::vector<Bars> inputs = {
      reported,
      binnedBars({{47, 100}, {46, -5}}),
      binnedBars({{0, 100}, {1, -5}}),
      binnedBars({{24, 100}, {23, -5}, {25, -7}, {0, -1}, {47, -1}}),
      binnedBars({{10, -100}}),
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Bars& b = inputs[i];
    const auto last = static_cast<std::int64_t>(b.c.size()) - 1;
    const auto p = profileOf(b, 0.7);
    const auto at = volumeProfileAt(b.t, b.h, b.l, b.c, b.v, last, 0, 0.7);
    const auto series = volumeProfileSeries(b.t, b.h, b.l, b.c, b.v, 0, 0.7);
    const auto windowed = volumeProfileSeries(b.t, b.h, b.l, b.c, b.v, 20, 0.7);
    for (const auto& lv : {p, at}) {
      EXPECT_GE(lv.val, 0) << i;
      EXPECT_LE(lv.vah, 48) << i;
    }
    for (const auto* s : {&series, &windowed})
      for (std::size_t k = 0; k < b.c.size(); ++k) EXPECT_LE(s->vah[k], 48) << i << " bar " << k;
  }
}

// First bar of the UTC day of bar i.
std::size_t sessionStart(const Bars& b, std::size_t i) {
  while (i > 0 && utcDay(b.t[i - 1]) == utcDay(b.t[i])) --i;
  return i;
}

// The session series is built incrementally (a new high or low re-sums only the bins whose bars
// it moved; the value-area walk resumes where a changed bin was first looked at), so it is held
// against a fresh profile of every range, also where volumes are missing, zero, negative or
// infinite, where bars have no typical price, and where equal volumes tie.
TEST(VolumeProfileSeries, SessionModeEqualsTheProfileOfEachRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    double share;
    std::function<void(Bars&)> change;
  };
  const std::vector<Row> rows = {
      {"synthetic 5-minute bars", 0.7, [](Bars&) {}},
      {"value area 50 %", 0.5, [](Bars&) {}},
      {"value area 90 %", 0.9, [](Bars&) {}},
      {"missing and zero volumes", 0.7,
       [](Bars& b) {
         for (std::size_t k = 0; k < b.v.size(); k += 17) b.v[k] = kNaN;
         for (std::size_t k = 5; k < b.v.size(); k += 23) b.v[k] = 0;
       }},
      {"a negative volume mid-day", 0.7, [](Bars& b) { b.v[400] = -50; }},
      {"an infinite volume", 0.7, [inf](Bars& b) { b.v[300] = inf; }},
      {"bars without a typical price", 0.7,
       [](Bars& b) {
         for (std::size_t k = 3; k < b.c.size(); k += 29) b.c[k] = kNaN;
       }},
      {"equal volumes on a coarse price grid", 0.7,
       [](Bars& b) {
         for (std::size_t k = 0; k < b.c.size(); ++k) {
           b.v[k] = 1;
           b.h[k] = std::round(b.h[k] / 8) * 8 + 8;
           b.l[k] = std::round(b.l[k] / 8) * 8 - 8;
           b.c[k] = std::round(b.c[k] / 8) * 8;
         }
       }},
  };
  for (const Row& row : rows) {
    Bars b = syntheticBars(3 * 288, 300);  // three days of 5-minute bars
    row.change(b);
    const auto s = volumeProfileSeries(b.t, b.h, b.l, b.c, b.v, 0, row.share);
    ASSERT_EQ(s.poc.size(), b.c.size());
    for (std::size_t i = 0; i < b.c.size(); ++i) {
      const auto p = volumeProfile(b.h, b.l, b.c, b.v, static_cast<std::int64_t>(sessionStart(b, i)),
                                   static_cast<std::int64_t>(i), row.share);
      ASSERT_TRUE(same(s.poc[i], p.poc) && same(s.vah[i], p.vah) && same(s.val[i], p.val))
          << row.name << ", bar " << i;
    }
  }
}

TEST(VolumeProfileSeries, LookbackModeEqualsTheProfileOfEachWindow) {
  const Bars b = syntheticBars(400);
  struct Row { double lookback; std::size_t bars; };
  for (const Row r : {Row{50, 50}, Row{2.5, 2}, Row{1e9, 400}}) {
    const auto s = volumeProfileSeries(b.t, b.h, b.l, b.c, b.v, r.lookback, 0.6);
    for (std::size_t i = 0; i < b.c.size(); ++i) {
      const std::size_t first = i + 1 >= r.bars ? i + 1 - r.bars : 0;
      const auto p = volumeProfile(b.h, b.l, b.c, b.v, static_cast<std::int64_t>(first),
                                   static_cast<std::int64_t>(i), 0.6);
      ASSERT_TRUE(same(s.poc[i], p.poc) && same(s.vah[i], p.vah) && same(s.val[i], p.val))
          << "lookback " << r.lookback << " bar " << i;
    }
  }
}

TEST(VolumeProfileSeries, NewDayStartsAFreshProfile) {
  Bars b;
  b.add(kDay - 60, 0, 48, 0, 24, 10);
  b.add(kDay, 200, 200, 200, 200, 3);  // first bar of the next day: flat profile of its own
  b.add(kDay + 60, 0, 210, 190, 190, 3);
  const auto s = volumeProfileSeries(b.t, b.h, b.l, b.c, b.v, 1, 0.7);
  EXPECT_EQ(s.poc[1], 200);
  EXPECT_EQ(s.vah[1], 200);
  EXPECT_EQ(s.val[1], 200);
  EXPECT_EQ(s.val[2], 190);  // the previous day's low of 0 is gone
  EXPECT_TRUE(volumeProfileSeries({}, {}, {}, {}, {}, 0, 0.7).poc.empty());
}

TEST(VolumeProfileAt, RangeShareAndClamping) {
  const Bars b = syntheticBars(2 * 288, 300);
  const auto n = static_cast<std::int64_t>(b.c.size());
  auto equal = [](ProfileLevels x, ProfileLevels y) {
    return same(x.poc, y.poc) && same(x.vah, y.vah) && same(x.val, y.val);
  };
  const std::size_t day2 = sessionStart(b, b.c.size() - 1);
  // Session: from the first bar of that bar's day; a share of 0 reads as 0.7.
  EXPECT_TRUE(equal(volumeProfileAt(b.t, b.h, b.l, b.c, b.v, n - 1, 0, 0),
                    volumeProfile(b.h, b.l, b.c, b.v, static_cast<std::int64_t>(day2), n - 1, 0.7)));
  // Index beyond the series: the last bar.
  EXPECT_TRUE(equal(volumeProfileAt(b.t, b.h, b.l, b.c, b.v, n + 50, 0, 0.8),
                    volumeProfileAt(b.t, b.h, b.l, b.c, b.v, n - 1, 0, 0.8)));
  // Lookback: the last `lookback` bars ending at the index.
  EXPECT_TRUE(equal(volumeProfileAt(b.t, b.h, b.l, b.c, b.v, 100, 30, -1),
                    volumeProfile(b.h, b.l, b.c, b.v, 71, 100, 0.7)));
  EXPECT_TRUE(equal(volumeProfileAt(b.t, b.h, b.l, b.c, b.v, -5, 30, 0.7),
                    volumeProfile(b.h, b.l, b.c, b.v, 0, 0, 0.7)));
  const auto empty = volumeProfileAt({}, {}, {}, {}, {}, 0, 0, 0.7);
  EXPECT_TRUE(std::isnan(empty.poc) && std::isnan(empty.vah) && std::isnan(empty.val));
}

}  // namespace
}  // namespace lodrin
