/*
 * Tests SeriesRegistry. The registry builds its 4-hour series from a supplied function, accepts
 * 5-minute and 1-minute series through install, and keeps a live tail per base that merge fills.
 * The tests cover which base each timeframe uses, and that the 4-hour series is built once. They
 * also cover how merges before and after install meet the file bars, and how lastBarTime falls
 * back between bases or to known file ends. Last, they cover how barsForTimeframe and
 * barsForConfig resample and cut windows. Bars come from rampBars, so each bar's prices reveal its
 * index.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/series_registry.h"
#include "core/tests/data_fixtures.h"

namespace lodrin {
namespace {

using testing::rampBars;

// These are bar lengths in seconds. kStart is a midnight, so 30-minute, 4-hour and daily buckets
// all begin on it.
constexpr std::int64_t kH4 = 14400;
constexpr std::int64_t kM5 = 300;
constexpr std::int64_t kM1 = 60;
constexpr std::int64_t kStart = 1577836800;  // 2020-01-01 00:00 UTC

SeriesRegistry registryWith4h(int count) {
  return SeriesRegistry([count] { return rampBars(kStart, kH4, count); });
}

// 5m up to 2h resample from 5-minute bars and 1m uses its own base. 4h and longer, as well as
// unknown ids, use 4-hour bars. parseBaseSeries accepts only the name of a base itself, so 15m
// gives nullopt.
TEST(SeriesRegistry, BaseSeriesOfEachTimeframe) {
  const std::vector<std::pair<std::string, BaseSeries>> cases = {
      {"1m", BaseSeries::M1}, {"5m", BaseSeries::M5}, {"15m", BaseSeries::M5}, {"30m", BaseSeries::M5},
      {"1h", BaseSeries::M5}, {"2h", BaseSeries::M5}, {"4h", BaseSeries::H4}, {"8h", BaseSeries::H4},
      {"12h", BaseSeries::H4}, {"1d", BaseSeries::H4}, {"1w", BaseSeries::H4}, {"bogus", BaseSeries::H4},
  };
  for (const auto& [tf, base] : cases) EXPECT_EQ(baseSeriesFor(tf), base) << tf;
  EXPECT_EQ(parseBaseSeries("5m"), BaseSeries::M5);
  EXPECT_EQ(parseBaseSeries("15m"), std::nullopt);
}

TEST(SeriesRegistry, FourHourSeriesIsBuiltOnceAndLiveTailStartsEmpty) {
  int builds = 0;
  SeriesRegistry r([&] {
    ++builds;
    return rampBars(kStart, kH4, 10);
  });
  // lastBarTime answers 0 before the builder runs. Two base4h calls build only once, and
  // lastBarTime then answers bar 9's open.
  EXPECT_EQ(r.lastBarTime(BaseSeries::H4), 0) << "not built yet";
  EXPECT_EQ(r.base4h()->size(), 10u);
  EXPECT_EQ(r.base4h()->size(), 10u);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(r.liveTail(BaseSeries::H4).empty());
  EXPECT_EQ(r.lastBarTime(BaseSeries::H4), kStart + 9 * kH4);
}

// The incoming bars start at bar 8, so two times are held and two are new. merge returns 2 and the
// tail holds bars 10 and 11. The pointer taken earlier still sees 10 bars, so merge must swap in a
// new list rather than grow the shared one.
TEST(SeriesRegistry, Merge4hAddsNewBarsToTheLiveTailAndLeavesHandedOutListsAlone) {
  SeriesRegistry r = registryWith4h(10);
  const SharedSeries before = r.base4h();
  const Series incoming = rampBars(kStart + 8 * kH4, kH4, 4);  // two known, two new
  EXPECT_EQ(r.merge(BaseSeries::H4, incoming), 2);
  EXPECT_EQ(before->size(), 10u);
  EXPECT_EQ(r.base4h()->size(), 12u);
  const Series tail = r.liveTail(BaseSeries::H4);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail.front().t, kStart + 10 * kH4);
  EXPECT_EQ(r.lastBarTime(BaseSeries::H4), kStart + 11 * kH4);
}

// Before install, merge counts against the tail alone, so all three bars count. install joins the
// tail to the 101 file bars, which overlap at bar 100, giving 103 bars that end at bar 102.
// install keeps the tail, so the later merge adds bar 103 and the tail holds four.
TEST(SeriesRegistry, IntradayMergeBeforeLoadIsKeptInTheTailAndJoinsTheLoadedSeries) {
  SeriesRegistry r = registryWith4h(10);
  const Series live = rampBars(kStart + 100 * kM5, kM5, 3);
  EXPECT_EQ(r.merge(BaseSeries::M5, live), 3) << "only the tail holds them";
  EXPECT_EQ(r.loaded(BaseSeries::M5), nullptr);
  EXPECT_EQ(r.lastBarTime(BaseSeries::M5), kStart + 102 * kM5) << "the tail counts before the load";
  const SharedSeries s = r.install(BaseSeries::M5, rampBars(kStart, kM5, 101));
  ASSERT_EQ(s->size(), 103u);
  EXPECT_EQ(s->back().t, kStart + 102 * kM5);
  EXPECT_EQ(s->at(101).c, live.at(1).c) << "the live bar replaces the file's bar of the same time";
  EXPECT_EQ(r.merge(BaseSeries::M5, rampBars(kStart + 102 * kM5, kM5, 2)), 1) << "after the load: added count";
  EXPECT_EQ(r.liveTail(BaseSeries::M5).size(), 4u);
}

// Each row uses a fresh registry. The 5-minute live bar lies past the 50 loaded 5-minute bars, and
// the 1-minute live bar lies past the 100 loaded minutes. A 1-minute query uses its own data, then
// the loaded 5-minute series, then the 4-hour end. It never uses a 5-minute tail alone.
TEST(SeriesRegistry, LastBarTimeFallsBackFromOneMinuteToFiveMinuteToFourHours) {
  struct Case {
    std::string name;
    bool load5m, tail5m, load1m, tail1m;
    std::int64_t expected1m, expected5m;
  };
  const std::int64_t h4Last = kStart + 9 * kH4;
  const std::int64_t m5Last = kStart + 49 * kM5;
  const std::int64_t m5TailLast = kStart + 60 * kM5;
  const std::int64_t m1Last = kStart + 99 * kM1;
  const std::int64_t m1TailLast = kStart + 200 * kM1;
  const std::vector<Case> cases = {
      {"nothing intraday", false, false, false, false, h4Last, h4Last},
      {"5m loaded only", true, false, false, false, m5Last, m5Last},
      {"5m tail only: 1m ignores the 5m tail", false, true, false, false, h4Last, m5TailLast},
      {"5m loaded after live bars: the series took the tail in", true, true, false, false, m5TailLast, m5TailLast},
      {"1m loaded", true, false, true, false, m1Last, m5Last},
      {"1m tail beyond the file", false, false, true, true, m1TailLast, h4Last},
  };
  for (const auto& c : cases) {
    SeriesRegistry r = registryWith4h(10);
    // This forces the 4-hour build, so the last fallback has a time other than 0.
    r.base4h();
    // The merge comes before install so that install takes the live bar into the loaded 5-minute
    // series.
    if (c.tail5m) r.merge(BaseSeries::M5, rampBars(m5TailLast, kM5, 1));
    if (c.load5m) r.install(BaseSeries::M5, rampBars(kStart, kM5, 50));
    if (c.tail1m) r.merge(BaseSeries::M1, rampBars(m1TailLast, kM1, 1));
    if (c.load1m) r.install(BaseSeries::M1, rampBars(kStart, kM1, 100));
    EXPECT_EQ(r.lastBarTime(BaseSeries::M1), c.expected1m) << c.name;
    EXPECT_EQ(r.lastBarTime(BaseSeries::M5), c.expected5m) << c.name;
  }
}

// With the files' own ends known, a series that is neither loaded nor holds live bars answers its
// file's end, not the 4-hour end months later; loaded bars and live bars still count first.
TEST(SeriesRegistry, LastBarTimeOfAnUnloadedIntradaySeriesIsItsFilesEnd) {
  struct Case {
    std::string name;
    bool load5m, tail1m;
    std::int64_t expected1m, expected5m;
  };
  const std::int64_t file5mEnd = kStart + 30 * kM5, file1mEnd = kStart + 40 * kM1;
  const std::int64_t m5Last = kStart + 49 * kM5, m1TailLast = kStart + 200 * kM1;
  const std::vector<Case> cases = {
      {"nothing loaded", false, false, file1mEnd, file5mEnd},
      {"5m loaded", true, false, file1mEnd, m5Last},
      {"1m live bars", false, true, m1TailLast, file5mEnd},
  };
  for (const auto& c : cases) {
    // The second argument lists the 5-minute file end, then the 1-minute one.
    SeriesRegistry r([] { return rampBars(kStart, kH4, 10); }, {file5mEnd, file1mEnd});
    r.base4h();
    if (c.load5m) r.install(BaseSeries::M5, rampBars(kStart, kM5, 50));
    if (c.tail1m) r.merge(BaseSeries::M1, rampBars(m1TailLast, kM1, 1));
    EXPECT_EQ(r.lastBarTime(BaseSeries::M1), c.expected1m) << c.name;
    EXPECT_EQ(r.lastBarTime(BaseSeries::M5), c.expected5m) << c.name;
  }
}

// 4h and 5m hand back the very shared lists. 1d packs six 4-hour bars per day, giving 10, and 30m
// packs six 5-minute bars, giving 20 in 10 hours. The first half hour opens at bar 0's 100 and
// closes at bar 5's close, 105 + 1 = 106.
TEST(SeriesRegistry, BarsForTimeframeResamplesFromTheRightBase) {
  SeriesRegistry r = registryWith4h(60);  // 10 days of 4-hour bars
  // Without its intraday base, a timeframe throws rather than falling back to 4-hour bars.
  EXPECT_THROW(r.barsForTimeframe("30m"), std::logic_error) << "5m not loaded";
  EXPECT_THROW(r.barsForTimeframe("1m"), std::logic_error) << "1m not loaded";
  r.install(BaseSeries::M5, rampBars(kStart, kM5, 120));  // 10 hours

  EXPECT_EQ(r.barsForTimeframe("4h"), r.base4h()) << "the base itself, shared";
  EXPECT_EQ(r.barsForTimeframe("5m"), r.loaded(BaseSeries::M5));
  const SharedSeries days = r.barsForTimeframe("1d");
  ASSERT_EQ(days->size(), 10u);
  EXPECT_EQ(days->at(1).t, kStart + 86400);
  const SharedSeries halfHours = r.barsForTimeframe("30m");
  ASSERT_EQ(halfHours->size(), 20u);
  EXPECT_EQ(halfHours->at(0).o, 100);
  EXPECT_EQ(halfHours->at(0).c, 106) << "close of the sixth 5-minute bar";
}

// As a sample window, 1m means 2592000 seconds (30 days), counted back from the open of the last
// daily bar, bar 399.
TEST(SeriesRegistry, BarsForConfigCutsTheWindowOfTheTimeframe) {
  SeriesRegistry r = registryWith4h(6 * 400);  // 400 days
  StrategyConfig cfg = testing::switchesOff();
  cfg.timeframe = "1d";
  cfg.sampleWindow = "1m";
  const WindowedBars w = r.barsForConfig(cfg);
  const std::int64_t lastDay = kStart + 399 * 86400;
  EXPECT_EQ(w.to, lastDay);
  EXPECT_EQ(w.from, lastDay - 2592000);
  // 35 warm-up days before the 30-day window, plus the window's own 31 days.
  EXPECT_EQ(w.bars.size(), 66u);
}

}  // namespace
}  // namespace lodrin
