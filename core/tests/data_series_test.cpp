/*
 * Tests the series helpers. barsSpan gives the first and last open time. mergeBars joins incoming
 * bars into a base by open time and counts the new times. resampleBars groups bars into larger
 * buckets whose starts are multiples of the bucket length. bar() sets high and low one above and
 * one below the close, so a case names only time, price and funding.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/data/series.h"
#include "core/tests/data_fixtures.h"

namespace lodrin {
namespace {

using testing::rampBars;

Bar bar(std::int64_t t, double c, double f = 0) { return Bar{t, c, c + 1, c - 1, c, 1, f}; }

TEST(BarsSpan, FirstAndLastOpenTime) {
  // An empty series gives {0, 0}, the same span as a single bar at time 0.
  EXPECT_EQ(barsSpan(Series{}), (SeriesSpan{0, 0}));
  EXPECT_EQ(barsSpan(Series{bar(600, 1)}), (SeriesSpan{600, 600}));
  EXPECT_EQ(barsSpan(rampBars(300, 300, 5)), (SeriesSpan{300, 1500}));
}

// At a shared time, the incoming prices win, but incoming funding wins only when it is non-zero;
// otherwise the held rate stays. The output is sorted by time, and added counts distinct new
// times. Among duplicates in one input, the later bar wins.
TEST(MergeBars, FundingRuleAndAddedCount) {
  struct Case {
    std::string name;
    Series base;
    Series incoming;
    Series expected;
    std::int64_t added;
  };
  const std::vector<Case> cases = {
      {"known funding survives a bar without one; prices from the incoming bar",
       {bar(0, 1), bar(300, 2, 0.0001)}, {bar(300, 9, 0)},
       {bar(0, 1), bar(300, 9, 0.0001)}, 0},
      {"incoming funding replaces the held rate",
       {bar(300, 2, 0.0001)}, {bar(300, 3, -0.0002)}, {bar(300, 3, -0.0002)}, 0},
      {"incoming funding fills a bar without one",
       {bar(300, 2)}, {bar(300, 3, 0.0003)}, {bar(300, 3, 0.0003)}, 0},
      {"new times are added in order and counted",
       {bar(300, 2), bar(900, 4)}, {bar(1200, 5), bar(0, 1), bar(600, 3), bar(900, 8)},
       {bar(0, 1), bar(300, 2), bar(600, 3), bar(900, 8), bar(1200, 5)}, 3},
      {"a repeated incoming time replaces the first and counts once",
       {bar(0, 1)}, {bar(300, 2), bar(300, 7)}, {bar(0, 1), bar(300, 7)}, 1},
      {"funding of an earlier incoming duplicate survives a later one without funding",
       {}, {bar(300, 2, 0.0005), bar(300, 7)}, {bar(300, 7, 0.0005)}, 1},
      {"an unordered base is ordered, a later duplicate winning",
       {bar(600, 3), bar(0, 1), bar(600, 5)}, {bar(300, 2)}, {bar(0, 1), bar(300, 2), bar(600, 5)}, 1},
      {"empty base takes every incoming bar",
       {}, {bar(0, 1), bar(300, 2)}, {bar(0, 1), bar(300, 2)}, 2},
  };
  for (const auto& c : cases) {
    const MergeResult r = mergeBars(c.base, c.incoming);
    EXPECT_EQ(r.bars, c.expected) << c.name;
    EXPECT_EQ(r.added, c.added) << c.name;
  }
}

// With nothing incoming, the base comes back unsorted and with its duplicate. In the merge table,
// by contrast, an unordered base is sorted.
TEST(MergeBars, EmptyIncomingReturnsBaseAsItIs) {
  const Series base = {bar(600, 3), bar(0, 1), bar(600, 5)};  // even an unordered base stays untouched
  const MergeResult r = mergeBars(base, Series{});
  EXPECT_EQ(r.bars, base);
  EXPECT_EQ(r.added, 0);
}

// Each target here is not above the bar spacing, or is 0, so the input comes back unchanged. A
// single 5-minute bar at time 0 forms its own 3600 bucket and so comes back equal too.
TEST(ResampleBars, ReturnsInputWhenTargetIsNotLarger) {
  const Series h4 = rampBars(0, 14400, 6);
  const Series m5 = rampBars(0, 300, 6);
  const Series one = rampBars(0, 300, 1);
  struct Case {
    const Series* in;
    std::int64_t seconds;
  };
  for (const auto& c : std::vector<Case>{{&h4, 14400}, {&h4, 3600}, {&m5, 300}, {&one, 3600}, {&m5, 0}})
    EXPECT_EQ(resampleBars(*c.in, c.seconds), *c.in) << c.seconds;
}

TEST(ResampleBars, MinutesToHoursAtFullHours) {
  // 1-minute bars from 00:30 to 02:09: a partial first hour, a full hour, a growing last hour.
  const std::int64_t start = 1704067200 + 30 * 60;
  const Series m1 = rampBars(start, 60, 100);
  const Series h1 = resampleBars(m1, 3600);
  ASSERT_EQ(h1.size(), 3u);
  struct Expect {
    std::int64_t t;
    int first, last;  // indices of the hour's first and last minute
  };
  const std::vector<Expect> rows = {{1704067200, 0, 29}, {1704070800, 30, 89}, {1704074400, 90, 99}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& e = rows[i];
    // Volume is summed over all minutes of the bucket.
    double v = 0;
    for (int k = e.first; k <= e.last; ++k) v += m1[k].v;
    EXPECT_EQ(h1[i].t, e.t);
    EXPECT_EQ(h1[i].o, m1[e.first].o);
    EXPECT_EQ(h1[i].h, m1[e.last].h);  // prices rise, so the highest high is the last one
    EXPECT_EQ(h1[i].l, m1[e.first].l);
    EXPECT_EQ(h1[i].c, m1[e.last].c);
    EXPECT_DOUBLE_EQ(h1[i].v, v);
  }
}

// Open comes from the first bar, close from the last, and high and low from the extremes. This
// gives 30 and 1 from the first bar, close 11 from the second, and volume 2 + 3 = 5. The empty
// 01:00 hour yields no bar at all.
TEST(ResampleBars, HighLowAndHoleBuckets) {
  // Two 5-minute bars in the first hour with the extreme in the first one; no bar in the second
  // hour; one bar in the third.
  const Series m5 = {Bar{0, 10, 30, 1, 12, 2, 0}, Bar{300, 12, 20, 5, 11, 3, 0}, Bar{7200, 11, 13, 9, 12, 4, 0}};
  const Series expected = {Bar{0, 10, 30, 1, 11, 5, 0}, Bar{7200, 11, 13, 9, 12, 4, 0}};
  EXPECT_EQ(resampleBars(m5, 3600), expected);
}

// In daily buckets, day one holds rates at 00:00, 08:00 and 16:00 and keeps 0.0003. In 8-hour
// buckets, the last bucket (bars 10 and 11) holds no rate and reports 0.
TEST(ResampleBars, FundingIsTheLastNonZeroRate) {
  const std::int64_t day = 1704067200;  // 2024-01-01 00:00 UTC, a Monday
  Series h4 = rampBars(day, 14400, 12);  // two days
  h4[0].f = 0.0001;   // 00:00
  h4[2].f = -0.0002;  // 08:00
  h4[4].f = 0.0003;   // 16:00
  h4[6].f = 0.0004;   // next day 00:00
  h4[8].f = 0.0005;   // 08:00
  struct Case {
    std::int64_t seconds;
    std::vector<std::pair<std::int64_t, double>> expected;  // bucket and its funding
  };
  const std::vector<Case> cases = {
      {86400, {{day, 0.0003}, {day + 86400, 0.0005}}},
      {28800, {{day, 0.0001}, {day + 28800, -0.0002}, {day + 57600, 0.0003}, {day + 86400, 0.0004},
               {day + 115200, 0.0005}, {day + 144000, 0}}},
  };
  for (const auto& c : cases) {
    const Series out = resampleBars(h4, c.seconds);
    ASSERT_EQ(out.size(), c.expected.size()) << c.seconds;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].t, c.expected[i].first) << c.seconds;
      EXPECT_EQ(out[i].f, c.expected[i].second) << c.seconds;
    }
  }
}

// In the 01:00 hour (bars 12 to 23), -0.0004 at bar 13 is followed by 0.0002 at bar 14. The later
// rate wins, and the zero at bar 15 does not erase it.
TEST(ResampleBars, FiveMinutesToHoursKeepFunding) {
  const std::int64_t day = 1704067200;
  Series m5 = rampBars(day, 300, 36);  // 00:00 … 02:55
  m5[0].f = 0.0001;    // funding at 00:00 stays on the 00:00 hour
  m5[14].f = 0.0002;   // a second rate later in the 01:00 hour: the last non-zero one wins
  m5[15].f = 0.0;
  m5[13].f = -0.0004;
  const Series h1 = resampleBars(m5, 3600);
  ASSERT_EQ(h1.size(), 3u);
  EXPECT_EQ(h1[0].f, 0.0001);
  EXPECT_EQ(h1[1].f, 0.0002);
  EXPECT_EQ(h1[2].f, 0.0);
  EXPECT_EQ(h1[1].t, day + 3600);
}

// Weekly starts are multiples of 604800: 2817 × 604800 = 1703721600, a Thursday. Monday 1 January
// therefore falls in a bucket holding only the first three days. Each bucket keeps its only
// non-zero rate: day 1, day 9 and day 10.
TEST(ResampleBars, WeeksStartOnThursday) {
  const std::int64_t monday = 1704067200;  // 2024-01-01
  Series d1 = rampBars(monday, 86400, 14);  // Mon 1 Jan … Sun 14 Jan
  d1[1].f = 0.0001;
  d1[9].f = 0.0002;
  d1[10].f = 0.0003;
  const Series w = resampleBars(d1, 604800);
  ASSERT_EQ(w.size(), 3u);
  const std::vector<std::int64_t> starts = {1703721600, 1704326400, 1704931200};  // Thu 28 Dec, 4 Jan, 11 Jan
  const std::vector<std::pair<int, int>> spans = {{0, 2}, {3, 9}, {10, 13}};
  const std::vector<double> funding = {0.0001, 0.0002, 0.0003};
  for (std::size_t i = 0; i < w.size(); ++i) {
    EXPECT_EQ(w[i].t, starts[i]);
    EXPECT_EQ(w[i].o, d1[spans[i].first].o);
    EXPECT_EQ(w[i].c, d1[spans[i].second].c);
    EXPECT_EQ(w[i].f, funding[i]);
  }
}

TEST(ResampleBars, TimesAtTheEndsOfTheIntegerRangeDoNotOverflow) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Readers refuse such times; the function itself must still be defined for them (sanitizer run).
  const std::vector<Series> inputs = {
      {bar(kMin, 1), bar(kMax, 2)},
      {bar(kMin, 1), bar(kMin + 1, 2), bar(0, 3)},
      {bar(kMax - 1, 1), bar(kMax, 2)},
  };
  for (const Series& in : inputs) {
    // The first output bar must still open at the first input bar's open.
    const Series out = resampleBars(in, 604800);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().o, in.front().o);
  }
  // Both times share one week bucket, whose floored start would lie below the int64 range.
  const Series low = resampleBars(Series{bar(kMin + 1, 1), bar(kMin + 2, 2)}, 604800);
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0].t, kMin);  // the floor bucket lies below the range: the lowest one there is
}

}  // namespace
}  // namespace lodrin
