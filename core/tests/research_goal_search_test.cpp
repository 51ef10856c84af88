/*
 * Tests the research goal searches and their helpers. These cover the per-timeframe take-profit
 * and stop ladders, the German window labels and config summaries, the lock handling of keepFixed,
 * and the scalp and refine grids, which are counted by recording every patch they pass to a
 * callback. Further tests cover the scores for win-rate, win/loss and streak goals and the full
 * searches on the newest 1200 builtin 4h bars. Each search takes an Evaluator, and the last test
 * checks that one thread and three threads produce identical JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/data/builtin_dataset.h"
#include "core/engine/config.h"
#include "core/json/research_json.h"
#include "core/research/candidates.h"
#include "core/research/goal_searches.h"
#include "core/research/goal_tools.h"
#include "core/research/price_legs.h"
#include "engine_fixtures.h"

namespace lodrin {
namespace {

// Copies the newest n bars of the builtin 4h series. n must not exceed the series length, or the
// begin iterator would fall before its start.
std::vector<Bar> lastBuiltin(std::size_t n) {
  const Series all = base4h();
  return {all.end() - static_cast<std::ptrdiff_t>(n), all.end()};
}

// Builds a result with only counters, win rate, profit factor and balances set. nTrades is wins +
// losses, and winRate is 0 when there are no trades. Example: tally(8, 2) has 10 trades and a win
// rate of 0.8.
BacktestResult tally(int wins, int losses, double final = 1000, double initial = 1000) {
  BacktestResult r;
  r.nWins = wins, r.nLosses = losses, r.nTrades = wins + losses;
  r.winRate = r.nTrades > 0 ? static_cast<double>(wins) / r.nTrades : 0;
  r.profitFactor = 1.5;
  r.initial = initial, r.final = final;
  return r;
}

// Shorter timeframes get smaller take-profit rungs and tighter stops. 1d and 1w have three rungs
// instead of four, and only 1m, 5m and 15m are flagged as scalping.
TEST(TimeframeLadder, TakeProfitsStopAndLabelPerTimeframe) {
  struct Row {
    std::string tf;
    std::vector<double> tps;
    double stop;
    bool scalp;
    std::string label;
  };
  const std::vector<Row> rows{
      {"1m", {0.25, 0.35, 0.5, 0.75}, 0.35, true, "Scalping"}, {"5m", {0.25, 0.35, 0.5, 0.75}, 0.35, true, "Scalping"},
      {"15m", {0.35, 0.55, 0.75, 1.1}, 0.4, true, "Intraday"}, {"1h", {0.55, 0.75, 1.2, 1.8}, 0.55, false, "Swing"},
      {"4h", {0.75, 1.2, 2, 3}, 0.75, false, "Swing"},         {"8h", {0.75, 1.2, 2, 3}, 0.75, false, "Swing"},
      {"1d", {1.2, 2, 3.5}, 1.1, false, "Position"},           {"1w", {1.2, 2, 3.5}, 1.1, false, "Position"},
  };
  for (const Row& row : rows) {
    const TimeframeLadder l = timeframeLadder(row.tf);
    EXPECT_EQ(l.tps, row.tps) << row.tf;
    EXPECT_EQ(l.stop, row.stop) << row.tf;
    EXPECT_EQ(l.scalp, row.scalp) << row.tf;
    EXPECT_EQ(l.label, row.label) << row.tf;
  }
}

// A custom window builds its label from sampleFrom and sampleTo. A missing bound shows as "?" in
// the win/loss text and as "…" in the streak text, and with both missing the win/loss text is just
// "custom". An unknown window name is echoed unchanged.
TEST(GoalTexts, WindowLabels) {
  struct Row {
    std::string window, from, to, winLoss, streak;
  };
  const std::vector<Row> rows{
      {"all", "", "", "Gesamt", "Gesamt"},
      {"1w", "", "", "1 Woche", "1 Woche"},
      {"3m", "", "", "3 Monate", "3 Monate"},
      {"1y", "", "", "1 Jahr", "1 Jahr"},
      {"custom", "", "", "custom", "… – …"},
      {"custom", "2024-01-01", "", "2024-01-01 → ?", "2024-01-01 – …"},
      {"custom", "", "2024-03-01", "? → 2024-03-01", "… – 2024-03-01"},
      {"weird", "", "", "weird", "weird"},
  };
  for (const Row& row : rows) {
    StrategyConfig cfg = baseConfig();
    cfg.sampleWindow = row.window, cfg.sampleFrom = row.from, cfg.sampleTo = row.to;
    EXPECT_EQ(winLossWindowLabel(cfg), row.winLoss) << row.window << row.from << row.to;
    EXPECT_EQ(streakWindowLabel(cfg), row.streak) << row.window << row.from << row.to;
  }
}

// The base config shows only EMA, trend and ATR stop. Once every module is switched on, each
// appears in a fixed order joined by " · ". Because useAtr is off, the stop is printed in percent;
// the TP is added, and "Long only" marks the disabled shorts. paFake is false, so PA lists only QM
// and Flip, and the BB period 20 comes from the base config.
TEST(GoalTexts, ConfigSummaryListsWhatIsOnInOrder) {
  StrategyConfig cfg = baseConfig();  // EMA 21/55, trend 200, ATR stop 2.5
  EXPECT_EQ(configSummary(cfg), "EMA 21/55 · Trend 200 · SL 2.5×ATR");
  cfg.useRsi = true, cfg.rsiOversold = 22, cfg.rsiOverbought = 78;
  cfg.usePa = true, cfg.paQm = true, cfg.paFake = false, cfg.paFlip = true;
  cfg.useBb = true, cfg.bbStd = 2.5;
  cfg.useHtfBias = true, cfg.htfTimeframe = "1d", cfg.htfMode = "structure";
  cfg.useAdx = true, cfg.adxMin = 18;
  cfg.usePartial = true, cfg.partialPct = 50, cfg.partialAt = 0.45;
  cfg.useAtr = false, cfg.stopAtr = 0.4, cfg.tpPct = 0.75, cfg.allowShort = false;
  EXPECT_EQ(configSummary(cfg),
            "EMA 21/55 · RSI 22/78 · PA QM Flip · BB 20/2.5σ · Teil 50% bei 0.45% · HTF 1d Struktur · ADX≥18 · "
            "Trend 200 · SL 0.4 % · TP 0.75 % · Long only");
  // In ema mode the HTF part names the EMA length instead of "Struktur".
  cfg.htfMode = "ema", cfg.htfEma = 50;
  EXPECT_NE(configSummary(cfg).find("HTF 1d EMA 50"), std::string::npos);
}

// keepFixed applies the patch, then restores capital, timeframe, target win rate and every locked
// field. tpPct reverts because lockTp is set. Leverage and RSI keep the patch's values because
// they are neither kept nor locked.
TEST(KeepFixed, KeptFieldsStayAndLocksApply) {
  StrategyConfig cfg = baseConfig();
  cfg.capital = 50, cfg.timeframe = "15m", cfg.targetWinRate = 70, cfg.tpPct = 1;
  cfg.lockTp = true, cfg.lockStop = false, cfg.lockLeverage = false;
  const StrategyConfig c = keepFixed(cfg, [](StrategyConfig& x) {
    x.capital = 5000, x.timeframe = "1h", x.targetWinRate = 30, x.tpPct = 3, x.leverage = 20, x.useRsi = true;
  });
  EXPECT_EQ(c.capital, 50);
  EXPECT_EQ(c.timeframe, "15m");
  EXPECT_EQ(c.targetWinRate, 70);
  EXPECT_EQ(c.tpPct, 1);  // locked take-profit reverts
  EXPECT_EQ(c.leverage, 20);
  EXPECT_TRUE(c.useRsi);
}

// scalpGrid hands out a base and a patch, so the test applies each patch to a copy to see the real
// candidate. The expected order is the unpatched config first, then every template with all 5 × 5
// take-profit and stop pairs, then 24 core combinations at the end.
TEST(ScalpGrid, TemplatesTimesExitsPlusCoreCombinations) {
  StrategyConfig cfg = baseConfig();
  cfg.leverage = 5, cfg.tpPct = 0, cfg.useAtr = true, cfg.allowShort = false;  // tps 0.35 … 1.5 (5); cap 13.3 → stops 0.25 … 1 (5)
  std::vector<StrategyConfig> tested;
  scalpGrid(cfg, [&](const StrategyConfig& base, const ConfigPatch& patch) {
    StrategyConfig c = base;
    patch(c);
    tested.push_back(c);
  });
  const std::size_t templates = signalTemplates(cfg).size();
  EXPECT_EQ(templates, 172u);  // own signals, 45 hand-picked, 126 catalog patterns
  // 1 + 172 × 25 + 24 = 4325 candidates.
  ASSERT_EQ(tested.size(), 1 + templates * 5 * 5 + 24);
  EXPECT_EQ(tested.front(), cfg);
  // After the unpatched entry, the templates come in blocks of 25, so template k starts at index 1
  // + 25k. Index 126 is therefore the first candidate of template 5.
  const StrategyConfig& upOnly = tested[1 + 5 * 25];  // template 5: EMA 45/110 cross up only
  EXPECT_TRUE(upOnly.useEma && !upOnly.emaCrossDown);
  EXPECT_FALSE(upOnly.allowShort);        // stays as cfg's
  // Index 26 is the first candidate of template 1.
  EXPECT_TRUE(tested[1 + 25].allowShort);  // template 1 trades both ways
  // The core combinations are the last 24 entries. Their first one uses the first take-profit and
  // the first stop.
  const StrategyConfig& core = tested[tested.size() - 24];  // EMA 8/21 with the sweep, tp0 0.35, stop0 0.25
  EXPECT_TRUE(core.useEma && core.useSweep && core.allowLong && core.allowShort);
  EXPECT_EQ(core.emaFast, 8);
  EXPECT_EQ(core.tpPct, 0.35);
  EXPECT_EQ(core.stopAtr, 0.25);
  EXPECT_FALSE(core.useAtr);
}

// count runs refineTop on the config itself as the only candidate and counts the patches it emits.
TEST(RefineTop, MovesPerCandidateDependOnItsFamiliesAndTheAccount) {
  auto count = [](const StrategyConfig& cfg, const StrategyConfig& cand) {
    int n = 0;
    refineTop(cfg, {cand}, [&](const StrategyConfig&, const ConfigPatch&) { ++n; });
    return n;
  };
  StrategyConfig cfg = baseConfig();  // EMA on, RSI off, capital 10,000
  // 17 moves for the base config.
  EXPECT_EQ(count(cfg, cfg), 3 + 2 + 2 + 2 + 2 + 1 + 1 + 4);
  cfg.capital = 50, cfg.leverage = 20;  // leverages {20, 40, 75}
  cfg.useRsi = true;
  // Enabling RSI and a small account at 20x raises the count to 22. The sum gains a group of 2 and
  // a group of 3, matching the three leverages listed above.
  EXPECT_EQ(count(cfg, cfg), 3 + 2 + 2 + 2 + 2 + 2 + 1 + 3 + 1 + 4);
}

// The minimum trade count grows as the target falls: 8 at 80, 10 at 70, 12 at 60. Nine trades
// against a minimum of 10 score non-finite. A hit at 8/2 scores above a million, while a miss at
// 6/4 stays under ten thousand. A result with no trades is non-finite even with a minimum of 0.
TEST(GoalScores, WinRateTargetsAndMinimumTrades) {
  EXPECT_EQ(winRateMinTrades(80), 8);
  EXPECT_EQ(winRateMinTrades(70), 10);
  EXPECT_EQ(winRateMinTrades(60), 12);
  // A target of 70 needs 10 trades in the fitting bars.
  EXPECT_FALSE(std::isfinite(winRateScore(tally(8, 1), 1000, 70, winRateMinTrades(70))));
  const double hit = winRateScore(tally(8, 2), 1000, 70, 10);
  const double miss = winRateScore(tally(6, 4), 1000, 70, 10);
  EXPECT_GT(hit, 1000000);
  EXPECT_LT(miss, 10000);
  EXPECT_FALSE(std::isfinite(winRateScore(tally(0, 0), 1000, 20, 0)));
}

// The rows show two ways to hit. Either both differences stay within a per-side tolerance of at
// least 2, or dW + dL is at most max(4, 12 % of the target total); for 40/20 that is 7.2. Example:
// 10/1 against 5/1 gives a sum of 5, which exceeds 4, so it misses.
TEST(GoalScores, WinLossHits) {
  struct Row {
    int wins, losses, targetWins, targetLosses;
    bool hit;
  };
  const std::vector<Row> rows{
      {6, 2, 5, 1, true},      // both within 2
      {44, 22, 40, 20, true},  // dW + dL = 6 ≤ max(4, 7.2)
      {46, 20, 40, 20, true},  // dW 6 > 3.2, but the sum 6 ≤ 7.2
      {9, 1, 5, 1, true},      // sum 4 ≤ 4
      {10, 1, 5, 1, false},
      {50, 20, 40, 20, false},
      {40, 23, 40, 20, true},  // dL 3 ≤ max(2, 1.6)? no — the sum 3 ≤ 7.2
  };
  for (const Row& row : rows)
    EXPECT_EQ(winLossHit(row.wins, row.losses, row.targetWins, row.targetLosses), row.hit)
        << row.wins << "/" << row.losses;
  EXPECT_FALSE(std::isfinite(winLossScore(tally(2, 1), 1000, 5, 1)));  // fewer than 4 trades
  // 6/2 lies close to the 5/1 target and must outrank 12/9, which is far from it.
  EXPECT_GT(winLossScore(tally(6, 2), 1000, 5, 1), winLossScore(tally(12, 9), 1000, 5, 1));
}

// The pnls 5, 4, 3, -1, 2, 2, -1 have a longest winning run of 3, so the score lands between 300
// and 400. When the final balance drops to 400 of an initial 1000, the score turns non-finite.
TEST(GoalScores, StreakNeedsSixTradesAndSolvency) {
  BacktestResult r = tally(0, 0);
  for (double pnl : {5.0, 4.0, 3.0, -1.0, 2.0, 2.0, -1.0}) {
    Trade t;
    t.pnl = pnl;
    r.trades.push_back(t);
  }
  r.nTrades = 7, r.nWins = 5, r.nLosses = 2;
  const double s = streakScore(r, 1000);
  EXPECT_GT(s, 300);  // streak 3 × 100 plus the small terms
  EXPECT_LT(s, 400);
  r.final = 400;
  EXPECT_FALSE(std::isfinite(streakScore(r, 1000)));
}

// Loads the 1200 newest builtin bars once for the whole suite and frees them afterwards. Every
// test shares bars_ and only reads it.
class GoalSearches : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bars_ = new std::vector<Bar>(lastBuiltin(1200)); }
  static void TearDownTestSuite() { delete bars_; }
  static std::vector<Bar>* bars_;
};
std::vector<Bar>* GoalSearches::bars_ = nullptr;

// A name made only of spaces is replaced by one built from the goal, its target values or the
// timeframe. A real name such as "Meins" is kept.
TEST_F(GoalSearches, NamesForAnEmptyName) {
  StrategyConfig cfg = baseConfig();
  cfg.name = "  ";
  Evaluator ev;
  EXPECT_EQ(winRateSearch(cfg, *bars_, 70, ev).cfg.name, "WR 70 %");
  EXPECT_EQ(winLossSearch(cfg, *bars_, 5, 1, ev).cfg.name, "W/L 5/1");
  EXPECT_EQ(walkForwardSearch(cfg, *bars_, ev).cfg.name, "Walk-Forward");
  cfg.timeframe = "15m";
  EXPECT_EQ(bestTimeframeSearch(cfg, *bars_, ev).cfg.name, "Best 15m");
  cfg.timeframe = "1h";
  EXPECT_EQ(winStreakSearch(cfg, *bars_, false, ev).cfg.name, "Win-Streak 1h");
  cfg.name = "Meins";
  EXPECT_EQ(winRateSearch(cfg, *bars_, 70, ev).cfg.name, "Meins");
}

// Win-rate targets are clamped into 20 … 95 %, so 97 is reported as 95 and 10 as 20. Either way
// the summary states the outcome. The capital is carried over unchanged, a walk-forward result is
// attached, and over 100 candidates are tested.
TEST_F(GoalSearches, TargetsAreClampedAndSummariesKeepTheCapital) {
  StrategyConfig cfg = baseConfig();
  Evaluator ev;
  const SearchOutcome high = winRateSearch(cfg, *bars_, 97, ev);
  // The miss text at 95 % names the minimum of 8 trades.
  EXPECT_TRUE(high.summary.starts_with("Ziel 95 % erreicht: ") || high.summary.starts_with("Kein Setup mit 95 % bei mind. 8 Trades."))
      << high.summary;
  const SearchOutcome low = winRateSearch(cfg, *bars_, 10, ev);
  EXPECT_TRUE(low.summary.starts_with("Ziel 20 % erreicht: ") || low.summary.starts_with("Kein Setup mit 20 %"));
  EXPECT_NE(low.summary.find("Kapital unverändert"), std::string::npos);
  EXPECT_EQ(low.cfg.capital, cfg.capital);
  EXPECT_TRUE(low.wf.has_value());
  EXPECT_GT(low.tested, 100);
}

// On 15m the summary carries the ladder label "Intraday", and the timeframe and capital stay as
// given.
TEST_F(GoalSearches, BestTimeframeOn15mIsIntradayAndKeepsTheTimeframe) {
  StrategyConfig cfg = baseConfig();
  cfg.timeframe = "15m";
  Evaluator ev;
  const SearchOutcome out = bestTimeframeSearch(cfg, *bars_, ev);
  EXPECT_TRUE(out.summary.starts_with("Best Timeframe 15m · Intraday: ")) << out.summary;
  EXPECT_EQ(out.cfg.timeframe, "15m");
  EXPECT_EQ(out.cfg.capital, cfg.capital);
}

TEST_F(GoalSearches, WinStreakWithClosedTakeProfitLockKeepsTheTakeProfit) {
  StrategyConfig cfg = baseConfig();
  cfg.tpPct = 1.3, cfg.lockTp = true, cfg.lockStop = false, cfg.lockLeverage = false;
  Evaluator ev;
  const SearchOutcome accepted = winStreakSearch(cfg, *bars_, false, ev);
  EXPECT_EQ(accepted.cfg.tpPct, 1.3);
  EXPECT_TRUE(accepted.cfg.lockTp);
  EXPECT_NE(accepted.summary.find("Schlösser akzeptiert. Kapital 10000 USDC"), std::string::npos) << accepted.summary;
  const SearchOutcome ignored = winStreakSearch(cfg, std::span<const Bar>(*bars_).last(600), true, ev);
  EXPECT_FALSE(ignored.cfg.lockTp || ignored.cfg.lockStop || ignored.cfg.lockLeverage || ignored.cfg.lockCapital);
  EXPECT_LE(ignored.cfg.stopAtr, ignored.cfg.tpPct + 1e-9);  // the stop never exceeds the take-profit
  EXPECT_NE(ignored.summary.find("Schlösser ignoriert"), std::string::npos);
  EXPECT_GT(ignored.tested, accepted.tested);
}

// The tested count is bounded by 28 × 10 + 1 = 281. The summary opens with the search name and
// ends by naming the OOS windows as the basis of the verdict.
TEST_F(GoalSearches, WalkForwardSearchTestsAtMost28SignalSets) {
  const StrategyConfig cfg = baseConfig();
  Evaluator ev;
  const SearchOutcome out = walkForwardSearch(cfg, *bars_, ev);
  ASSERT_TRUE(out.wf.has_value());
  EXPECT_LE(out.tested, 28 * 10 + 1);
  EXPECT_TRUE(out.summary.starts_with("Walk-Forward Suche (")) << out.summary;
  EXPECT_TRUE(out.summary.ends_with("Vollsample im Chart, Urteil aus den OOS-Fenstern."));
}

// Every search gives the same document on one thread and on several.
TEST_F(GoalSearches, OneAndManyThreadsGiveTheSameOutcome) {
  StrategyConfig cfg = baseConfig();
  // Stop and take-profit locks are opened, so keepFixed lets the searches change both.
  cfg.lockStop = cfg.lockTp = false;
  const std::span<const Bar> bars = std::span<const Bar>(*bars_).last(700);
  const std::vector<std::pair<std::string, std::function<SearchOutcome(Evaluator&)>>> searches{
      {"winrate", [&](Evaluator& ev) { return winRateSearch(cfg, bars, 60, ev); }},
      {"winloss", [&](Evaluator& ev) { return winLossSearch(cfg, bars, 10, 6, ev); }},
      {"besttf", [&](Evaluator& ev) { return bestTimeframeSearch(cfg, bars, ev); }},
      {"streak", [&](Evaluator& ev) { return winStreakSearch(cfg, bars, true, ev); }},
      {"wf", [&](Evaluator& ev) { return walkForwardSearch(cfg, bars, ev); }},
      {"legs", [&](Evaluator& ev) { return priceLegSearch(cfg, bars, 600, {}, ev); }},
  };
  for (const auto& [name, search] : searches) {
    // Each search gets its own pair of evaluators. Comparing the dumped JSON catches a difference
    // in any serialized field.
    Evaluator one(SearchOptions{.threads = 1}), many(SearchOptions{.threads = 3});
    EXPECT_EQ(searchOutcomeToJson(search(one)).dump(), searchOutcomeToJson(search(many)).dump()) << name;
  }
}

}  // namespace
}  // namespace lodrin
