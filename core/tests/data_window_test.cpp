/*
 * Tests how a sample window is chosen, how much warm-up it needs and how bars are cut to it.
 * sampleRange turns a config's window id, or its custom day bounds, into a time range clamped to
 * the series. warmupBars counts the lead bars the switched-on indicators need. windowBars cuts the
 * series to that range plus the lead, and refuses custom bounds whose start lies after their end.
 * Cases are table-driven over an evenly spaced 4-hour ramp, so expected offsets and sizes follow
 * from kH4.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/window.h"
#include "core/tests/data_fixtures.h"

namespace lodrin {
namespace {

using testing::rampBars;
using testing::switchesOff;

constexpr std::int64_t kJan1 = 1704067200;  // 2024-01-01 00:00 UTC
// Four hours in seconds: the bar step of halfYear, and the lead step expected when the configured
// timeframe is not recognised.
constexpr std::int64_t kH4 = 14400;

// 4-hour bars 2024-01-01 00:00 … 2024-06-29 20:00.
Series halfYear() { return rampBars(kJan1, kH4, 180 * 6); }

// Starts from switchesOff so only the window fields differ between cases; from and to default to
// empty, which the custom cases treat as an open end.
StrategyConfig window(const std::string& id, const std::string& from = "", const std::string& to = "") {
  StrategyConfig c = switchesOff();
  c.sampleWindow = id;
  c.sampleFrom = from;
  c.sampleTo = to;
  return c;
}

TEST(SampleRange, WindowsAndCustomClamping) {
  const Series bars = halfYear();
  const std::int64_t first = bars.front().t;
  const std::int64_t last = bars.back().t;
  struct Case {
    std::string name;
    StrategyConfig cfg;
    SampleRange expected;
  };
  // Fixed windows count back from the last bar in whole days: 604800 is 7 × 86400, 7776000 is 90
  // days and 2592000 is 30 days. A start before the first bar is clamped to it, which is why "1y"
  // yields {first, last}. A custom "to" resolves to the last second of its day (1711929600 − 1 =
  // 1711929599). An empty or malformed bound falls back to that end of the series. from and to are
  // read only when the id is "custom".
  const std::vector<Case> cases = {
      {"all", window("all"), {first, last}},
      {"missing window", window(""), {first, last}},
      {"unknown window", window("2y"), {first, last}},
      {"one week", window("1w"), {last - 604800, last}},
      {"three months", window("3m"), {last - 7776000, last}},
      {"one year on a shorter series starts at the first bar", window("1y"), {first, last}},
      {"custom March 2024", window("custom", "2024-03-01", "2024-03-31"), {1709251200, 1711929599}},
      {"custom with empty from", window("custom", "", "2024-03-31"), {first, 1711929599}},
      {"custom with malformed from", window("custom", "2024-3-1", "2024-03-31"), {first, 1711929599}},
      {"custom with malformed to", window("custom", "2024-03-01", "31.03.2024"), {1709251200, last}},
      {"custom beyond both ends", window("custom", "2019-01-01", "2030-01-01"), {first, last}},
      {"custom wholly before", window("custom", "2020-01-01", "2020-02-01"), {first, first}},
      {"custom wholly after", window("custom", "2030-01-01", "2030-02-01"), {last, last}},
      {"custom unordered stays unordered", window("custom", "2024-04-10", "2024-04-01"),
       {1712707200, 1712015999}},
      {"custom ids are not custom windows", window("1m", "2024-03-01", "2024-03-31"), {last - 2592000, last}},
  };
  // The case name is streamed into each failure so a failing row is identifiable within the loop.
  for (const auto& c : cases) EXPECT_EQ(sampleRange(bars, c.cfg), c.expected) << c.name;
  // An empty series has no bars to clamp to, so even valid custom bounds give {0, 0}.
  EXPECT_EQ(sampleRange(Series{}, window("custom", "2024-03-01", "2024-03-31")), (SampleRange{0, 0}));
}

TEST(WarmupBars, EveryTerm) {
  struct Case {
    std::string name;
    std::function<void(StrategyConfig&)> set;
    std::int64_t expected;
  };
  // Expected counts fit max(35, largest term + 5), with some terms scaled. ADX and Supertrend
  // count their length twice (20 → 45). The Fib swing counts three times (20 → 65). Session VWAP
  // and volume profile count a day of bars, for example 288 + 5 = 293 on 5m, or 96 when the
  // timeframe is not listed. The HTF bias counts (max(ema, 20) + 8) × the timeframe ratio, so 15m
  // under 4h gives 16 × 58 + 5 = 933. Fractional lengths round up: 50.5 → 51 + 5 = 56.
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"every switch off", [](StrategyConfig&) {}, 35},
      {"4h EMA-50 and ATR-14", [](StrategyConfig& c) { c.useEma = true; c.emaSlow = 50; c.useAtr = true; c.atrLen = 14; }, 55},
      {"terms of switches that are off count nothing", [](StrategyConfig& c) { c.emaTrend = 500; c.rsiLen = 400; }, 35},
      {"trend", [](StrategyConfig& c) { c.useTrend = true; c.emaTrend = 200; }, 205},
      {"ema fractional length rounds up", [](StrategyConfig& c) { c.useEma = true; c.emaSlow = 50.5; }, 56},
      {"adx counts twice", [](StrategyConfig& c) { c.useAdx = true; c.adxLen = 20; }, 45},
      {"donchian", [](StrategyConfig& c) { c.useDonchian = true; c.donchianLen = 55; }, 60},
      {"rsi below the floor", [](StrategyConfig& c) { c.useRsi = true; c.rsiLen = 14; }, 35},
      {"rsi", [](StrategyConfig& c) { c.useRsi = true; c.rsiLen = 40; }, 45},
      {"macd slow plus signal", [](StrategyConfig& c) { c.useMacd = true; c.macdSlow = 30; c.macdSignal = 12; }, 47},
      {"macd absent values count nothing", [](StrategyConfig& c) { c.useMacd = true; c.macdSlow = nan; c.macdSignal = nan; }, 35},
      {"atr", [](StrategyConfig& c) { c.useAtr = true; c.atrLen = 50; }, 55},
      {"heikin-ashi largest ema", [](StrategyConfig& c) { c.useHa = true; c.haEmaSignal = 110; c.haEmaEntry = 21; c.haStopEma = 0; }, 115},
      {"heikin-ashi stop ema", [](StrategyConfig& c) { c.useHa = true; c.haEmaSignal = 10; c.haEmaEntry = 21; c.haStopEma = 150; }, 155},
      {"vwap length", [](StrategyConfig& c) { c.useVwap = true; c.vwapLen = 50; }, 55},
      {"vwap session on 4h: 96", [](StrategyConfig& c) { c.useVwap = true; c.vwapLen = 1; }, 101},
      {"vwap session on 5m: a day of bars", [](StrategyConfig& c) { c.timeframe = "5m"; c.useVwap = true; c.vwapLen = 0; }, 293},
      {"vwap session, unknown timeframe", [](StrategyConfig& c) { c.timeframe = "3h"; c.useVwap = true; }, 101},
      {"cvd zero counts nothing", [](StrategyConfig& c) { c.useCvd = true; c.cvdEma = 0; }, 35},
      {"cvd", [](StrategyConfig& c) { c.useCvd = true; c.cvdEma = 40; }, 45},
      {"volume profile length", [](StrategyConfig& c) { c.useVp = true; c.vpLookback = 120; }, 125},
      {"volume profile session on 1m: a day of bars", [](StrategyConfig& c) { c.timeframe = "1m"; c.useVp = true; c.vpLookback = 0; }, 1445},
      {"volume profile session on 15m: 96", [](StrategyConfig& c) { c.timeframe = "15m"; c.useVp = true; c.vpLookback = 0; }, 101},
      {"volume profile session on 1w: 96", [](StrategyConfig& c) { c.timeframe = "1w"; c.useVp = true; }, 101},
      {"fib swing times three", [](StrategyConfig& c) { c.useFib = true; c.fibSwing = 20; c.fibEma = 9; }, 65},
      {"fib ema", [](StrategyConfig& c) { c.useFib = true; c.fibSwing = 0; c.fibEma = 40; }, 45},
      {"fib: a swing that is not a number counts nothing", [](StrategyConfig& c) { c.useFib = true; c.fibSwing = nan; c.fibEma = 0; }, 35},
      {"price action floor 24", [](StrategyConfig& c) { c.usePa = true; c.paSwing = 5; }, 35},
      {"price action swing", [](StrategyConfig& c) { c.usePa = true; c.paSwing = 12; }, 41},
      {"htf bias 15m under 4h", [](StrategyConfig& c) { c.timeframe = "15m"; c.useHtfBias = true; c.htfTimeframe = "4h"; c.htfEma = 50; }, 933},
      {"htf bias ema 0 counts 20", [](StrategyConfig& c) { c.timeframe = "15m"; c.useHtfBias = true; c.htfTimeframe = "4h"; c.htfEma = 0; }, 453},
      {"htf bias unknown higher counts as the timeframe", [](StrategyConfig& c) { c.timeframe = "15m"; c.useHtfBias = true; c.htfTimeframe = "5h"; }, 35},
      {"htf bias short ema counts 20", [](StrategyConfig& c) { c.timeframe = "1h"; c.useHtfBias = true; c.htfTimeframe = "1d"; c.htfEma = 10; }, 677},
      {"ensemble", [](StrategyConfig& c) { c.useEnsemble = true; }, 1205},
      {"supertrend counts twice", [](StrategyConfig& c) { c.useSt = true; c.stPeriod = 30; }, 65},
      {"market structure", [](StrategyConfig& c) { c.useBos = true; c.useBb = true; c.bbLen = 10; }, 35},
      {"relative volume", [](StrategyConfig& c) { c.useRvol = true; c.rvolLen = 50; }, 55},
      {"regime with short adx", [](StrategyConfig& c) { c.useRegime = true; c.adxLen = 2; }, 35},
      {"largest term wins", [](StrategyConfig& c) { c.useEma = true; c.emaSlow = 55; c.useTrend = true; c.emaTrend = 200; c.useRsi = true; }, 205},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh switchesOff config, so only the switches its lambda sets
    // contribute a term.
    StrategyConfig cfg = switchesOff();
    c.set(cfg);
    EXPECT_EQ(warmupBars(cfg), c.expected) << c.name;
  }
}

TEST(WindowBars, CutWithWarmupLead) {
  const Series bars = halfYear();
  struct Case {
    std::string name;
    StrategyConfig cfg;
    std::int64_t firstKept;
    std::int64_t lastKept;
    SampleRange range;
  };
  const std::int64_t last = bars.back().t;
  const std::int64_t mar1 = 1709251200;
  StrategyConfig daily = window("custom", "2024-03-01", "2024-03-31");
  daily.timeframe = "1d";  // the lead is counted in the configuration's own steps
  StrategyConfig unknownTf = window("1w");
  unknownTf.timeframe = "3h";  // steps of 14400 s for the lead
  // The lead before from is warmupBars (35 here) times the configured timeframe's step. On 1d it
  // is 35 × 86400; on an unknown timeframe it is 35 × 14400. The last kept bar is the last one
  // starting at or before to, so 1711929600 − kH4 for a custom window. The lead is clipped at the
  // first bar when the series starts too late to supply it.
  const std::vector<Case> cases = {
      {"all keeps everything", window("all"), bars.front().t, last, {bars.front().t, last}},
      {"one week with 35 bars of lead", window("1w"), last - 604800 - 35 * kH4, last, {last - 604800, last}},
      {"custom March 2024", window("custom", "2024-03-01", "2024-03-31"), mar1 - 35 * kH4, 1711929600 - kH4,
       {mar1, 1711929599}},
      {"lead in days on 1d", daily, mar1 - 35 * 86400, 1711929600 - kH4, {mar1, 1711929599}},
      {"unknown timeframe leads in 4h steps", unknownTf, last - 604800 - 35 * kH4, last, {last - 604800, last}},
      {"lead clipped at the series start", window("custom", "2024-01-02", "2024-01-05"), bars.front().t,
       1704484800, {1704153600, 1704499199}},
      // The custom window is clamped to the first bar, which is all that stays.
      {"window wholly before the series", window("custom", "2020-01-01", "2020-02-01"), bars.front().t,
       bars.front().t, {bars.front().t, bars.front().t}},
  };
  for (const auto& c : cases) {
    const WindowedBars w = windowBars(bars, c.cfg);
    ASSERT_FALSE(w.bars.empty()) << c.name;
    EXPECT_EQ(w.bars.front().t, c.firstKept) << c.name;
    EXPECT_EQ(w.bars.back().t, c.lastKept) << c.name;
    // from and to report the sample range itself, not the first kept bar, which lies one lead
    // earlier.
    EXPECT_EQ((SampleRange{w.from, w.to}), c.range) << c.name;
    // The cut is a contiguous slice of the input.
    const auto offset = (w.bars.front().t - bars.front().t) / kH4;
    EXPECT_EQ(w.bars.front(), bars[offset]) << c.name;
    // A slice with no skipped bars has (span / kH4) + 1 elements, so this fails if windowBars
    // drops or duplicates any bar.
    EXPECT_EQ(static_cast<std::int64_t>(w.bars.size()), (w.bars.back().t - w.bars.front().t) / kH4 + 1) << c.name;
  }
  // Ten bars missing just before the window: the lead still holds 35 bars, so the engine's warm-up
  // (counted in bars) ends at the window's first bar.
  Series gapped = bars;
  // A one-week window spans 42 steps plus the last bar, i.e. 43 bars, so size − 43 is the window's
  // first bar.
  const auto weekStart = static_cast<std::ptrdiff_t>(gapped.size()) - 43;  // the bar at last - 1 week
  gapped.erase(gapped.begin() + weekStart - 10, gapped.begin() + weekStart);
  const WindowedBars g = windowBars(gapped, window("1w"));
  EXPECT_EQ(g.from, last - 604800);
  // The lead is counted in bars, not time, so bar 35 of the cut is still the window start even
  // though the ten erased bars push the front back to 45 steps before it.
  EXPECT_EQ(g.bars[35].t, g.from);
  EXPECT_EQ(g.bars.front().t, last - 604800 - 45 * kH4);

  // With no bars there is nothing to cut, and the reported range is {0, 0} as in sampleRange.
  const WindowedBars empty = windowBars(Series{}, window("1w"));
  EXPECT_TRUE(empty.bars.empty());
  EXPECT_EQ((SampleRange{empty.from, empty.to}), (SampleRange{0, 0}));
}

// Swapped dates are refused instead of silently running the whole series; one day, an open end or a
// malformed date are no swap.
TEST(WindowBars, StartAfterEndIsRefused) {
  const Series bars = halfYear();
  struct Case {
    const char* from;
    const char* to;
    bool refused;
  };
  // Only a start strictly after the end is refused. Equal days, an empty bound and an unparsable
  // bound all pass without throwing.
  const std::vector<Case> cases = {
      {"2024-05-30", "2024-04-01", true},  {"2024-03-02", "2024-03-01", true},
      {"2024-03-01", "2024-03-01", false}, {"2024-05-30", "", false},
      {"", "2024-04-01", false},           {"kein Datum", "2024-04-01", false},
  };
  for (const auto& c : cases) {
    // The from/to pair is attached to every assertion inside this iteration.
    SCOPED_TRACE(std::string(c.from) + " … " + c.to);
    if (c.refused) {
      try {
        // Reaching the next line means no exception was thrown, which is itself the failure.
        // Exceptions of other types escape the catch and fail the test.
        windowBars(bars, window("custom", c.from, c.to));
        ADD_FAILURE() << "not refused";
      } catch (const std::invalid_argument& e) {
        // The message text is checked exactly, so changing it in windowBars breaks this test.
        EXPECT_STREQ(e.what(), "Von liegt nach Bis");
      }
    } else {
      EXPECT_NO_THROW(windowBars(bars, window("custom", c.from, c.to)));
    }
  }
}

}  // namespace
}  // namespace lodrin
