/*
 * Tests the tuning layer around a strategy record. It checks the probes that nudge one field at a
 * time, hints computed from bars that skip locked fields and need at least eighty bars, parameter
 * diffs, the positive value set, and the fingerprint that decides when two records count as the
 * same. It also checks the signal templates (46 fixed ones followed by the catalog patterns), the
 * variation patches, the zero-trade search that relaxes a silent record, and the auto-tune that
 * must leave locked fields alone. Data comes from the tail of the built-in 4h series or from the
 * engine fixtures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/catalog/catalog.h"
#include "core/catalog/signal_pattern.h"
#include "core/data/builtin_dataset.h"
#include "core/engine/config.h"
#include "core/research/auto_tune.h"
#include "core/research/candidates.h"
#include "core/research/tuning.h"
#include "engine_fixtures.h"

namespace lodrin {
namespace {

// Takes the last n bars of the built-in 4h series, so tests see recent data of a chosen length; n
// must not exceed the series length.
std::vector<Bar> lastBuiltin(std::size_t n) {
  const Series all = base4h();
  return {all.end() - static_cast<std::ptrdiff_t>(n), all.end()};
}

// Collects "dir label" for the probes of one field, in the order `tuneProbes` gives them.
std::vector<std::string> labels(const std::vector<TuneProbe>& probes, const std::string& field) {
  std::vector<std::string> out;
  for (const auto& p : probes)
    if (p.field == field) out.push_back(p.dir + " " + p.label);
  return out;
}

TEST(TuneProbes, TakeProfitStopAndToggleProbes) {
  StrategyConfig cfg = baseConfig();
  // With no take-profit there is one probe, and it sets 0,75 % rather than scaling 0.
  cfg.tpPct = 0;
  EXPECT_EQ(labels(tuneProbes(cfg), "tpPct"), std::vector<std::string>{"up TP 0,75 % setzen"});
  cfg.tpPct = 0.75;
  // 0.75 × 0.7 is 0.52499999999999991 in binary, which the German format writes as 0,52.
  EXPECT_EQ(labels(tuneProbes(cfg), "tpPct"), (std::vector<std::string>{"up TP 1,01 %", "down TP 0,52 %"}));
  // Stop labels use a decimal point, two places and "ATR", while the take-profit labels use a
  // comma.
  EXPECT_EQ(labels(tuneProbes(cfg), "stopAtr"), (std::vector<std::string>{"up SL 3.13 ATR", "down SL 1.80 ATR"}));
  EXPECT_EQ(labels(tuneProbes(cfg), "useTrend"), std::vector<std::string>{"off Trend-Filter aus"});
  EXPECT_EQ(labels(tuneProbes(cfg), "trailAtr"), std::vector<std::string>{"up Trail 1,2 ATR"});
  // A 5m timeframe gets a time-stop probe of 12 bars; a 1w timeframe gets no higher-timeframe bias
  // probe.
  cfg.timeframe = "5m";
  EXPECT_EQ(labels(tuneProbes(cfg), "timeStopBars"), std::vector<std::string>{"up Time-Stop 12 Bars"});
  cfg.timeframe = "1w";
  EXPECT_TRUE(labels(tuneProbes(cfg), "useHtfBias").empty());
}

TEST(TuneHints, LockedFieldsGetNoProbeHint) {
  const auto bars = lastBuiltin(1500);
  StrategyConfig cfg = baseConfig();
  cfg.tpPct = 1.5;
  // The base record's take-profit and stop get no hint here, so 1.5 cannot show up as a suggested
  // change.
  const TuneHints locked = computeTuneHints(cfg, bars);
  EXPECT_FALSE(locked.contains("tpPct"));
  EXPECT_FALSE(locked.contains("stopAtr"));
  for (const auto& [field, hint] : locked) {
    // Every hint draws its impact and direction from small fixed sets, which callers can match as
    // text.
    EXPECT_TRUE(hint.impact == "high" || hint.impact == "mid" || hint.impact == "low") << field;
    EXPECT_TRUE(hint.dir == "up" || hint.dir == "down" || hint.dir == "on" || hint.dir == "off") << field;
  }
  EXPECT_TRUE(computeTuneHints(cfg, lastBuiltin(79)).empty());  // too few bars: small-account hints only
}

TEST(TuneHints, SmallAccountHintsStayBelowEightyBars) {
  StrategyConfig cfg = baseConfig();
  cfg.capital = 50;
  cfg.riskPct = 1;
  cfg.leverage = 5;
  // 60 bars is below the eighty the probe hints need, yet a 50 USDC account with risk 1 and
  // leverage 5 still gets low-impact hints for risk and leverage.
  const TuneHints hints = computeTuneHints(cfg, lastBuiltin(60));
  ASSERT_TRUE(hints.contains("riskPct"));
  ASSERT_TRUE(hints.contains("leverage"));
  EXPECT_EQ(hints.at("riskPct").impact, "low");
  EXPECT_EQ(hints.at("leverage").impact, "low");
}

TEST(ParamDiff, PlainDecimalsOfTuningFieldsOnly) {
  StrategyConfig a = baseConfig(), b = baseConfig();
  b.riskPct = 1.5;
  b.tpPct = 0.75;
  b.name = "anders";
  b.rsiLen = 9;  // not a tuning field
  // Only tuning fields are listed, in a fixed order, as plain decimals with a point; the name and
  // `rsiLen` changes are ignored.
  const auto d = paramDiff(a, b);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].field, "riskPct");
  EXPECT_EQ(d[0].text, "1 → 1.5");
  EXPECT_EQ(d[0].dir, "up");
  EXPECT_EQ(d[1].text, "0 → 0.75");
}

TEST(PositiveSet, RoundsDedupsAndDropsNonPositive) {
  const std::vector<double> in = {0.754, 0.75, 0, -1, 1.5, 0.001, 1.499};
  // Values are rounded to two places and duplicates dropped: 0.754 joins 0.75, 1.499 joins 1.5,
  // and 0.001 rounds to 0 and is dropped with 0 and -1.
  EXPECT_EQ(positiveSet(in), (std::vector<double>{0.75, 1.5}));
}

// The fingerprint ignores risk, capital, ATR length, the levels and lengths of switched-off
// families, and the timeframe. It does cover signal lengths, the stop and its kind, leverage,
// kind, trend length, sides and the bias switch.
TEST(ConfigFingerprint, EqualExactlyWhenTheListedPartsAre) {
  struct Row {
    const char* name;
    void (*change)(StrategyConfig&);
    bool same;
  };
  const std::vector<Row> rows = {
      {"risk", [](StrategyConfig& c) { c.riskPct = 3; }, true},
      {"capital", [](StrategyConfig& c) { c.capital = 50; }, true},
      {"atrLen", [](StrategyConfig& c) { c.atrLen = 21; }, true},
      {"rsi off, its levels", [](StrategyConfig& c) { c.rsiOversold = 10; }, true},
      {"macdSignal", [](StrategyConfig& c) { c.useMacd = false, c.macdSignal = 5; }, true},
      {"timeframe", [](StrategyConfig& c) { c.timeframe = "1h"; }, true},
      {"emaFast", [](StrategyConfig& c) { c.emaFast = 8; }, false},
      {"stopAtr", [](StrategyConfig& c) { c.stopAtr = 2; }, false},
      {"useAtr", [](StrategyConfig& c) { c.useAtr = false; }, false},
      {"leverage", [](StrategyConfig& c) { c.leverage = 7; }, false},
      {"kind", [](StrategyConfig& c) { c.kind = "macd"; }, false},
      {"trend length", [](StrategyConfig& c) { c.emaTrend = 100; }, false},
      {"allowShort", [](StrategyConfig& c) { c.allowShort = false; }, false},
      {"htf on", [](StrategyConfig& c) { c.useHtfBias = true; }, false},
  };
  const StrategyConfig base = baseConfig();
  for (const auto& row : rows) {
    StrategyConfig c = base;
    row.change(c);
    EXPECT_EQ(configFingerprint(c) == configFingerprint(base), row.same) << row.name;
  }
}

TEST(SignalTemplates, EmptyFirstThenSwitchedTemplates) {
  const StrategyConfig cfg = baseConfig();
  const auto templates = signalTemplates(cfg);
  // Template 0 leaves the record as it is; the fixed templates follow, then one template per
  // catalog pattern.
  ASSERT_EQ(templates.size(), 46u + catalogPatterns(strategyCatalog()).patterns.size());
  StrategyConfig own = cfg;
  templates[0](own);
  EXPECT_EQ(own, cfg);
  StrategyConfig rsi = cfg;
  // Template 7 switches to RSI reversion and turns EMA and trend off, but leaves the cross
  // directions and opposite exit alone.
  templates[7](rsi);
  EXPECT_EQ(rsi.kind, "rsi_reversion");
  EXPECT_TRUE(rsi.useRsi);
  EXPECT_FALSE(rsi.useEma);
  EXPECT_FALSE(rsi.useTrend);
  EXPECT_TRUE(rsi.emaCrossUp);  // the cross directions keep their values
  EXPECT_TRUE(rsi.oppositeExit);
  StrategyConfig ha = cfg;
  // Template 34 turns Heikin Ashi on with a signal EMA of 110.
  templates[34](ha);
  EXPECT_TRUE(ha.useHa);
  EXPECT_EQ(ha.haEmaSignal, 110);
}

// After the 46 hand-picked templates come the catalog patterns, in pool order, each laid over a
// record whose other signal switches are off; exits, sizing and costs stay cfg's.
TEST(SignalTemplates, CatalogPatternsFollowInPoolOrder) {
  const CatalogPatterns pool = catalogPatterns(strategyCatalog());
  // 126 catalog patterns plus the 46 fixed templates give the 172 checked below.
  ASSERT_EQ(pool.patterns.size(), 126u);
  StrategyConfig cfg = baseConfig();
  cfg.shortNeedsDownSlope = true;  // not part of any pattern: the switches-off step clears it
  // These switches are on only to show that a template clears whatever its pattern does not name.
  cfg.useBreaker = cfg.useSweep = cfg.useVp = true;
  cfg.riskPct = 1.7, cfg.stopAtr = 2.9, cfg.tpPct = 1.3, cfg.capital = 777;
  const auto templates = signalTemplates(cfg);
  ASSERT_EQ(templates.size(), 172u);

  std::set<std::string> keys;
  for (std::size_t k = 0; k < pool.patterns.size(); ++k) {
    StrategyConfig c = cfg;
    templates[46 + k](c);
    SCOPED_TRACE(pool.ids[k]);
    // Applying the template must reproduce the pool's pattern exactly, while risk, stop,
    // take-profit and capital stay as the configuration set them.
    EXPECT_EQ(signalPattern(c), pool.patterns[k]);
    EXPECT_FALSE(c.shortNeedsDownSlope);
    EXPECT_EQ(c.riskPct, 1.7);
    EXPECT_EQ(c.stopAtr, 2.9);
    EXPECT_EQ(c.tpPct, 1.3);
    EXPECT_EQ(c.capital, 777);
    keys.insert(patternKey(signalPattern(c)));
  }
  // Distinct pattern keys equal the pool size, so each template adds a different signal set.
  EXPECT_EQ(keys.size(), pool.patterns.size());  // no pattern twice
  EXPECT_EQ(pool.ids.front(), "btc-hybrid");  // library patterns first
  EXPECT_TRUE(pool.ids.back().starts_with("vault-"));
}

TEST(VariationPatches, OrderAndConditionalGroups) {
  StrategyConfig cfg = baseConfig();
  cfg.useEma = false;
  // stops 2, 2.5, 3, 2.2; tps 0.55, 0.25, 0.75, 1.2; 3 cooldowns; 2 trails; exit; 2 trend; 2 adx
  EXPECT_EQ(variationPatches(cfg).size(), 4u + 4 + 3 + 2 + 1 + 2 + 2);
  cfg.useEma = true;
  cfg.useHa = true;
  // With EMA and Heikin Ashi on, the count rises from 18 to 26.
  EXPECT_EQ(variationPatches(cfg).size(), 18u + 4 + 4);
}

TEST(ZeroTradeSearch, NothingWhenTradingElseFirstRelaxation) {
  const auto bars = lastBuiltin(1500);
  // A record that already trades gets no search result.
  EXPECT_FALSE(zeroTradeSearch(baseConfig(), bars).has_value());

  StrategyConfig cfg = baseConfig();
  cfg.allowLong = false;
  cfg.allowShort = false;
  cfg.lockLeverage = false;
  cfg.leverage = 3;
  // With both sides off and leverage unlocked, two tests are enough: long goes on and leverage
  // goes from 3 to at least 10, and the summary names both steps.
  const auto out = zeroTradeSearch(cfg, bars);
  ASSERT_TRUE(out.has_value());
  EXPECT_GT(out->result.nTrades, 0);
  EXPECT_EQ(out->tested, 2);
  EXPECT_GE(out->cfg.leverage, 10);
  EXPECT_NE(out->summary.find("0 Trades → kleinste Werte (2 Tests): Long an, leverage 3 → 10."), std::string::npos)
      << out->summary;

  StrategyConfig locked = cfg;
  locked.lockLeverage = true;
  // With the leverage lock closed, the search still finds trades but leaves leverage at 3.
  EXPECT_EQ(zeroTradeSearch(locked, bars)->cfg.leverage, 3);
}

TEST(ZeroTradeSearch, AdviceWhenNothingTrades) {
  const auto bars = testing::quietBars(300);
  // On quiet fixture bars even the relaxed variants stay silent. After 5 tests the result has zero
  // trades and the summary gives advice instead of changes.
  const auto out = zeroTradeSearch(testing::emaOnly(), bars);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->tested, 5);
  EXPECT_EQ(out->result.nTrades, 0);
  EXPECT_EQ(out->summary,
            "Keine Trades in diesem Fenster. Zeitraum verlängern (1 Monat / Gesamt), EMA schnell < langsam, Long "
            "oder Short an.");
}

TEST(AutoTune, SmallAccountSummaryAndLockedFields) {
  const auto bars = lastBuiltin(1500);
  StrategyConfig cfg = baseConfig();
  cfg.capital = 50;
  // The walk-forward result is set and more than 40 variants are tried; the locked capital,
  // leverage, stop and take-profit keep their values.
  const SearchOutcome out = autoTune(cfg, bars);
  ASSERT_TRUE(out.wf.has_value());
  EXPECT_GT(out.tested, 40);
  // All locks closed: capital, leverage, stop and take-profit keep their values.
  EXPECT_EQ(out.cfg.capital, cfg.capital);
  EXPECT_EQ(out.cfg.leverage, cfg.leverage);
  EXPECT_EQ(out.cfg.stopAtr, cfg.stopAtr);
  EXPECT_EQ(out.cfg.tpPct, cfg.tpPct);
  // The summary either reports a change with the test count and the mini-account range of 5 to 100
  // USDC, or says no better variant was found.
  const bool changed = out.summary.starts_with("Auto-Tune (");
  if (changed)
    EXPECT_NE(out.summary.find(" Tests, Mini-Konto 5–100 USDC): "), std::string::npos) << out.summary;
  else
    EXPECT_TRUE(out.summary.starts_with("Keine bessere Variante unter ")) << out.summary;
}

}  // namespace
}  // namespace lodrin
