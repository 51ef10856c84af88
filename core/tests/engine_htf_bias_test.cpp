// The higher-timeframe bias and its warm-up, on hand-built hourly bars.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/engine/backtest.h"
#include "core/engine/htf_bias.h"
#include "core/tests/engine_fixtures.h"

namespace lodrin {
namespace {

using namespace lodrin::testing;

constexpr std::int64_t k1h = 3600;

// Hourly bars with closes stepping by `drift`, opens at the previous close.
std::vector<Bar> hourly(std::size_t n, double drift) {
  std::vector<Bar> bars = quietBars(n, 100, k1h);
  for (std::size_t i = 0; i < n; ++i) {
    const double c = 100 + drift * static_cast<double>(i + 1);
    const double o = 100 + drift * static_cast<double>(i);
    setBar(bars, i, o, std::max(o, c) + 0.1, std::min(o, c) - 0.1, c);
  }
  return bars;
}

std::vector<int> asInts(const std::vector<std::int8_t>& v) { return {v.begin(), v.end()}; }

TEST(HtfBias, UsesOnlyCompletedHigherBars) {
  // 24 hourly bars from a 4-hour boundary: six 4-hour bars. The first one closes at bar 4.
  const auto rising = asInts(htfBias(hourly(24, 1), "1h", "4h", "ema", 50));
  std::vector<int> expected(24, 1);
  for (int i = 0; i < 4; ++i) expected[i] = 0;
  EXPECT_EQ(rising, expected);

  // Falling closes: the first higher bar seeds its EMA (close = EMA: bullish), later ones are below it.
  const auto falling = asInts(htfBias(hourly(24, -1), "1h", "4h", "ema", 50));
  for (int i = 8; i < 24; ++i) expected[i] = -1;
  EXPECT_EQ(falling, expected);
}

TEST(HtfBias, HeikinAshiAndStructureModes) {
  const auto ha = asInts(htfBias(hourly(24, -1), "1h", "4h", "ha", 50));
  EXPECT_EQ(ha[3], 0);
  EXPECT_EQ(ha[4], 1);  // the first HA candle's close equals its open: a tie reads bullish
  EXPECT_EQ(ha[8], -1);
  EXPECT_EQ(ha[23], -1);
  const auto st = asInts(htfBias(hourly(24, 1), "1h", "4h", "structure", 50));
  EXPECT_EQ(st[3], 0);
  EXPECT_EQ(st[4], 1);  // no break yet: the first rising candle sets the state
  EXPECT_EQ(st[23], 1);
}

// Hourly bars that resample to exactly the given 4-hour candles (open, high, low, close).
std::vector<Bar> hourlyFromHigher(const std::vector<std::array<double, 4>>& higher) {
  std::vector<Bar> bars;
  for (const auto& [o, h, l, c] : higher) {
    const std::int64_t t = kStart + static_cast<std::int64_t>(bars.size()) * k1h;
    bars.push_back(Bar{t, o, std::max(o, c), std::min(o, c), o, 1, 0});
    bars.push_back(Bar{t + k1h, o, h, l, o, 1, 0});
    bars.push_back(Bar{t + 2 * k1h, o, std::max(o, c), std::min(o, c), c, 1, 0});
    bars.push_back(Bar{t + 3 * k1h, c, c, c, c, 1, 0});
  }
  return bars;
}

TEST(HtfBias, StructureFollowsABreakOfStructure) {
  // A rising first candle sets the state; the swing low of candle 3 (95, confirmed three candles
  // later) is broken by the close of candle 7: a bearish BOS turns the bias from then on.
  const auto bars = hourlyFromHigher({{100, 101, 99, 100.5},
                                      {100.5, 100.5, 98, 99},
                                      {99, 100, 97, 98},
                                      {98, 99.5, 95, 97},
                                      {97, 99.8, 96, 98},
                                      {98, 100, 97, 99},
                                      {99, 100.2, 98, 99.5},
                                      {96, 96, 94, 94.5},
                                      {94.5, 95, 94, 94.8}});
  std::vector<int> expected(36, 1);
  for (int i = 0; i < 4; ++i) expected[i] = 0;
  for (int i = 32; i < 36; ++i) expected[i] = -1;  // candle 7's bias, once it has closed
  EXPECT_EQ(asInts(htfBias(bars, "1h", "4h", "structure", 50)), expected);
}

struct ZeroRow {
  const char* name;
  std::size_t bars;
  const char* timeframe;
  const char* higher;
};

class HtfBiasZero : public ::testing::TestWithParam<ZeroRow> {};

TEST_P(HtfBiasZero, AllZeros) {
  const auto& row = GetParam();
  const auto bias = htfBias(hourly(row.bars, 1), row.timeframe, row.higher, "ema", 50);
  EXPECT_EQ(bias.size(), row.bars);
  for (auto b : bias) EXPECT_EQ(b, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, HtfBiasZero,
                         ::testing::Values(ZeroRow{"equal_timeframe", 48, "1h", "1h"},
                                           ZeroRow{"lower_timeframe", 48, "1h", "15m"},
                                           ZeroRow{"unknown_higher", 48, "1h", "3h"},
                                           ZeroRow{"fewer_than_8_bars", 7, "1h", "4h"},
                                           ZeroRow{"fewer_than_5_higher_bars", 16, "1h", "4h"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HtfBias, UnknownTimeframeCountsAsOneMinute) {
  std::vector<Bar> bars = quietBars(600, 100, 60);
  const auto bias = htfBias(bars, "7m", "1h", "ema", 50);
  EXPECT_EQ(bias[59], 0);
  EXPECT_EQ(bias[60], 1);
}

TEST(HtfBias, EqualToTheTimeframeGivesNoTrade) {
  StrategyConfig cfg = emaOnly();
  cfg.timeframe = "4h";
  cfg.useHtfBias = true;
  cfg.htfTimeframe = "4h";
  constexpr std::size_t n = 60;
  PreparedSeries s = emaSeries(n, {{40, n}});
  s.htf = htfBias(quietBars(n), "4h", "4h", "ema", 50);
  const auto r = runWith(quietBars(n), cfg, s);
  EXPECT_EQ(r.nTrades, 0);
}

struct WarmupRow {
  const char* timeframe;
  const char* higher;
  double ema;
  long long expected;
};

TEST(HtfWarmup, Table) {
  const std::vector<WarmupRow> rows = {
      {"15m", "4h", 50, 928}, {"4h", "4h", 50, 0}, {"1d", "4h", 50, 0}, {"1h", "4h", 10, 112},
      {"4h", "1d", 50, 348},  {"4h", "zz", 50, 0}, {"zz", "1m", 50, 3480},
  };
  for (const auto& r : rows)
    EXPECT_EQ(htfWarmup(r.timeframe, r.higher, r.ema), r.expected) << r.timeframe << " " << r.higher;
}

}  // namespace
}  // namespace lodrin
