// The warm-up index and which series a configuration prepares.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/data/warmup.h"
#include "core/data/window.h"
#include "core/engine/config.h"
#include "core/engine/prepared_series.h"
#include "core/tests/engine_fixtures.h"

namespace lodrin {
namespace {

using namespace lodrin::testing;

struct WarmupRow {
  const char* name;
  void (*apply)(StrategyConfig&);
  double expected;
};

// Each expected index sits five above its longest term: 2 × 40 for the ADX, 40 + 9 for the MACD,
// 96 for the session VWAP, 3 × 12 for the Fibonacci swings, and the 928 that htfWarmup gives for
// 15m under 4h. No row expects less than 35, even with an ADX length of 2.
TEST(WarmupIndex, Table) {
  const std::vector<WarmupRow> rows = {
      {"base", [](StrategyConfig&) {}, 205},
      {"everything_off",
       [](StrategyConfig& c) {
         c = emptyConfig();
       },
       35},
      {"cleared", [](StrategyConfig& c) { c = clearedConfig(); }, 115},
      {"adx_twice_its_length",
       [](StrategyConfig& c) {
         c.useTrend = false;
         c.useEma = false;
         c.useAdx = true;
         c.adxLen = 40;
       },
       85},
      {"macd_slow_plus_signal",
       [](StrategyConfig& c) {
         c = emptyConfig();
         c.useMacd = true;
         c.macdSlow = 40;
         c.macdSignal = 9;
       },
       54},
      {"session_vwap_reads_96",
       [](StrategyConfig& c) {
         c = emptyConfig();
         c.useVwap = true;
       },
       101},
      {"ensemble", [](StrategyConfig& c) { c.useEnsemble = true; }, 1205},
      {"regime_with_short_adx",
       [](StrategyConfig& c) {
         c = emptyConfig();
         c.useRegime = true;
         c.adxLen = 2;
       },
       35},
      {"fib_three_swings",
       [](StrategyConfig& c) {
         c = emptyConfig();
         c.useFib = true;
         c.fibSwing = 12;
       },
       41},
      {"htf_15m_under_4h",
       [](StrategyConfig& c) {
         c.timeframe = "15m";
         c.useHtfBias = true;
         c.htfTimeframe = "4h";
         c.htfEma = 50;
       },
       933},
      {"missing_length_is_not_a_number", [](StrategyConfig& c) { c.emaTrend = std::nan(""); }, kNaN},
  };
  for (const auto& row : rows) {
    StrategyConfig c;
    row.apply(c);
    const double w = warmupIndex(normalizeConfig(c));
    // NaN never equals itself, so a missing length is checked with isnan instead of EXPECT_EQ.
    if (std::isnan(row.expected))
      EXPECT_TRUE(std::isnan(w)) << row.name;
    else
      EXPECT_EQ(w, row.expected) << row.name;
  }
}

// The default configuration prepares only its three EMAs and the ATR. Every other family's series
// stays empty until its switch is on.
TEST(PrepareSeries, OnlyTheSeriesTheSwitchesNeed) {
  const auto bars = quietBars(300);
  const auto base = prepareSeries(bars, normalizeConfig(StrategyConfig{}));
  EXPECT_EQ(base.emaFast.size(), 300u);
  EXPECT_EQ(base.emaSlow.size(), 300u);
  EXPECT_EQ(base.emaTrend.size(), 300u);
  EXPECT_EQ(base.atr.size(), 300u);
  EXPECT_TRUE(base.rsi.empty());
  EXPECT_TRUE(base.macdLine.empty());
  EXPECT_TRUE(base.haC.empty());
  EXPECT_TRUE(base.bos.empty());
  EXPECT_TRUE(base.htf.empty());

  StrategyConfig c = emptyConfig();
  c.useDiv = true;  // structure with divergence needs the RSI and the MACD histogram
  const auto div = prepareSeries(bars, normalizeConfig(c));
  EXPECT_EQ(div.rsi.size(), 300u);
  EXPECT_EQ(div.macdHist.size(), 300u);
  EXPECT_EQ(div.divL.size(), 300u);
  EXPECT_TRUE(div.emaFast.empty());
  EXPECT_EQ(div.atr.size(), 300u);  // the ATR is always there
}

}  // namespace
}  // namespace lodrin

namespace lodrin {
namespace {

// The window lead and the engine read one term list: for every switch alone, and for every
// preset, the lead is the engine's warm-up index rounded up to a whole bar.
TEST(WarmupTerms, LeadIsTheEngineWarmup) {
  // Each switch is tried alone on every listed timeframe, then each preset is tried as it stands.
  std::vector<std::pair<std::string, StrategyConfig>> configs;
  for (const std::string tf : {"1m", "5m", "15m", "1h", "4h", "1d"}) {
    for (const WarmupTerm& term : warmupTerms()) {
      StrategyConfig c = emptyConfig();
      c.timeframe = tf;
      // term.on is a pointer to a member of StrategyConfig, so this turns on exactly the switch
      // the term names in an otherwise empty record.
      c.*term.on = true;
      configs.emplace_back(std::string(term.switchName) + " " + tf, normalizeConfig(c));
    }
  }
  for (const Preset& p : presets()) configs.emplace_back(p.id, normalizeConfig(p.cfg));
  for (const auto& [name, c] : configs) {
    const double index = warmupIndex(c);
    // The test stops on a non-finite index, because converting the ceiling of NaN to an integer is
    // undefined behaviour.
    ASSERT_TRUE(std::isfinite(index)) << name;
    // The lead must be the index rounded up to whole bars, so an index of 40.5 would need a lead
    // of 41.
    EXPECT_EQ(warmupBars(c), static_cast<std::int64_t>(std::ceil(index))) << name;
  }
}

}  // namespace
}  // namespace lodrin
