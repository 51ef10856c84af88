/*
 * Checks the walk-forward research layer and the scoring helpers beside it. It covers how folds
 * are laid out from a bar count, how trades are tallied into verdicts, and how a full walk-forward
 * run stitches its out-of-sample windows into one result and blurb. It also covers the score,
 * sample and neighbour-stability helpers that rank and screen configurations. Trades come from a
 * small local builder, and bars and configurations come from the shared engine fixtures. Each test
 * builds its own inputs and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/data/builtin_dataset.h"
#include "core/engine/config.h"
#include "core/research/robustness.h"
#include "core/research/scores.h"
#include "core/research/walk_forward.h"
#include "engine_fixtures.h"

namespace lodrin {
namespace {

using testing::quietBars;

// Sets only pnl, side and one timestamp, used as both entry and exit time. Any test that sorts or
// buckets by time therefore sees each trade at a single instant.
Trade trade(double pnl, std::int64_t exitTime = 0, std::string side = "long") {
  Trade t;
  t.pnl = pnl;
  t.exitTime = exitTime;
  t.entryTime = exitTime;
  t.side = std::move(side);
  return t;
}

TEST(WalkForwardFolds, WindowCountsAndWorkedExamples) {
  struct Row {
    std::size_t n;
    std::size_t windows;
    std::vector<WalkForwardWindow> exact;  // empty: only the count is checked
  };
  // Each exact window reads {tr0, tr1, te0, te1}: training start, training end, test start and
  // test end. For 1,000 bars each fold trains 460 bars, skips a gap of 2 and tests 140. 219 bars
  // is one short of yielding any window.
  const std::vector<Row> rows = {
      {219, 0, {}},
      {220, 2, {{0, 122, 124, 172}, {30, 170, 172, 220}}},
      {900, 3, {}},
      {1000, 3, {{118, 578, 580, 720}, {258, 718, 720, 860}, {398, 858, 860, 1000}}},
      {5000, 4, {}},
      {12000, 5, {}},
  };
  for (const auto& row : rows) {
    const auto w = walkForwardFolds(row.n);
    EXPECT_EQ(w.size(), row.windows) << row.n;
    if (!row.exact.empty()) EXPECT_EQ(w, row.exact) << row.n;
    // Every fold must train on at least 100 bars. The test windows must follow each other without
    // gap or overlap, and the last one must end exactly at n.
    for (std::size_t i = 0; i < w.size(); ++i) {
      EXPECT_GE(w[i].tr1 - w[i].tr0, 100u) << row.n;
      if (i + 1 < w.size()) EXPECT_EQ(w[i].te1, w[i + 1].te0) << row.n;  // consecutive tests
    }
    if (!w.empty()) EXPECT_EQ(w.back().te1, row.n);
  }
  // 14,000 bars: T 6,440, g 12, L 1,540; the first training window starts at 0 and is 6,288 long.
  const auto w = walkForwardFolds(14000);
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[0].tr0, 0u);
  // Five tests of 1,540, one gap of 12 and a training window of 6,440 need 14,152 bars, which is
  // 152 more than exist. The first training window is therefore pinned at 0 and loses those 152
  // bars.
  EXPECT_EQ(w[0].tr1 - w[0].tr0, 6288u);
  EXPECT_EQ(w[4].te1 - w[4].te0, 1540u);
  EXPECT_EQ(w[4].te0 - w[4].tr1, 12u);
  EXPECT_EQ(w[4].tr1 - w[4].tr0, 6440u);
}

TEST(WalkForwardTally, ProfitFactorEfficiencyAndVerdict) {
  const std::vector<Trade> winners = {trade(5), trade(3)};
  EXPECT_DOUBLE_EQ(tradeTally(winners).pf, 8);  // loss-free with a win
  // An empty list yields a profit factor of 0 instead of dividing by zero.
  EXPECT_DOUBLE_EQ(tradeTally({}).pf, 0);
  const std::vector<Trade> mixed = {trade(6), trade(-2), trade(0)};
  const TradeTally t = tradeTally(mixed);
  EXPECT_EQ(t.wins, 1);
  EXPECT_EQ(t.losses, 2);  // pnl 0 counts as a loss
  // Gross wins 6 over gross losses 2 gives 3; the zero trade adds to the loss count but not to the
  // loss sum.
  EXPECT_DOUBLE_EQ(t.pf, 3);

  // The result is the second figure over the first, so 10 / 40 = 0.25. A zero first figure gives
  // 1, and two negative figures give 0 rather than a positive quotient.
  EXPECT_DOUBLE_EQ(walkForwardEfficiency(0, 10), 1);
  EXPECT_DOUBLE_EQ(walkForwardEfficiency(-50, -10), 0);
  EXPECT_DOUBLE_EQ(walkForwardEfficiency(40, 10), 0.25);

  // The out-of-sample tally is held at 12 trades and factor 1.2, so only the first argument moves
  // the verdict: a share of 3/5 gives robust, 2/5 the middle verdict and 0 the weak one.
  TradeTally oos;
  oos.n = 12;
  oos.pf = 1.2;
  EXPECT_EQ(walkForwardVerdict(3.0 / 5, 0.5, oos), "robust");
  EXPECT_EQ(walkForwardVerdict(2.0 / 5, 0.5, oos), "maessig");
  EXPECT_EQ(walkForwardVerdict(0, 0.5, oos), "schwach");
  // Verdict keys are plain ASCII; only their display labels carry umlauts.
  EXPECT_EQ(walkForwardVerdictLabel("maessig"), "mäßig robust");
  EXPECT_EQ(walkForwardVerdictLabel("schwach"), "schwach / überangepasst");
}

TEST(WalkForward, TooFewBarsRunsOnceAndSaysSo) {
  const auto bars = quietBars(219);
  const WalkForwardReport r = walkForward(testing::emaOnly(), bars);
  EXPECT_TRUE(r.folds.empty());
  // Without any window the configuration is still run once, and the tested count shows that single
  // run.
  EXPECT_EQ(r.tested, 1);
  EXPECT_EQ(r.verdict, "schwach");
  EXPECT_EQ(r.blurb, "Walk-Forward: zu wenig Kerzen für Fenster.");
}

TEST(WalkForward, OosTradesLieInsideTheirTestWindows) {
  const Series all = base4h();
  const std::span<const Bar> bars = std::span<const Bar>(all).last(1000);
  const StrategyConfig cfg = baseConfig();
  // Uses the last 1,000 bars of the built-in 4h series, which the fold table above splits into
  // exactly three windows.
  const WalkForwardReport r = walkForward(cfg, bars);
  ASSERT_EQ(r.folds.size(), 3u);
  EXPECT_EQ(r.tested, 6);
  // The per-fold out-of-sample counts must add up to the report total, and that total must equal
  // the trade count of the stitched result.
  int sum = 0;
  for (const auto& f : r.folds) sum += f.oosN;
  EXPECT_EQ(sum, r.oosN);
  EXPECT_EQ(r.result.nTrades, r.oosN);
  for (const Trade& t : r.result.trades) {
    bool inside = false;
    // Test window bounds are inclusive at both ends.
    for (const auto& f : r.folds) inside = inside || (t.entryTime >= f.testFrom && t.entryTime <= f.testTo);
    EXPECT_TRUE(inside) << t.id;  // warm-up entries of a test run are dropped
  }
  EXPECT_EQ(r.result.name, cfg.name + " · Walk-Forward OOS");
  // The stitched equity runs from the first input bar to the last, not only across the test
  // windows.
  EXPECT_EQ(r.result.equity.front().t, bars.front().t);
  EXPECT_EQ(r.result.equity.back().t, bars.back().t);
  EXPECT_NE(r.blurb.find("Walk-Forward 3 Fenster · OOS "), std::string::npos) << r.blurb;
}

TEST(WalkForwardCheck, NamesTheCheckedConfiguration) {
  const auto bars = quietBars(120);
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"V1 EMA-Cross", "V1 EMA-Cross WF"}, {"", "Walk-Forward"}, {"   ", "Walk-Forward"}};
  for (const auto& [name, expected] : rows) {
    StrategyConfig cfg = testing::emaOnly();
    cfg.name = name;
    Evaluator ev;
    const SearchOutcome out = walkForwardCheck(cfg, bars, ev);
    EXPECT_EQ(out.cfg.name, expected);
    ASSERT_TRUE(out.wf);
    // The summary is the report blurb followed by a fixed note that the shown trades and equity
    // cover only the out-of-sample windows.
    EXPECT_EQ(out.summary, out.wf->blurb +
                               " Angezeigte Trades und Equity sind nur die Out-of-Sample-Fenster — nicht die "
                               "Trainingsstrecken.");
  }
}

TEST(TradesResult, EquityDrawdownAndSides) {
  StrategyConfig cfg;
  cfg.capital = 100;
  cfg.name = "X";
  // Trades are passed out of order. Sorted by exit they take capital 100 → 110 → 115 → 95, and the
  // curve gets a start point at 0, one point per exit and an end point at 400, five points in all.
  const BacktestResult r =
      tradesResult(cfg, {trade(-20, 300, "short"), trade(10, 100), trade(5, 200)}, 0, 400);
  ASSERT_EQ(r.equity.size(), 5u);
  EXPECT_EQ(r.equity[1].t, 100);  // sorted by exit time
  EXPECT_DOUBLE_EQ(r.final, 95);
  // The peak of 115 falls to 95, which is a drawdown of about −17.4 %.
  EXPECT_DOUBLE_EQ(r.maxDd, (95.0 - 115.0) / 115.0);
  EXPECT_EQ(r.equity.back().t, 400);
  EXPECT_EQ(r.shortN, 1);
  // Long pnl sums the two long trades, 10 + 5; the −20 short is counted only on the short side.
  EXPECT_DOUBLE_EQ(r.longPnl, 15);
  EXPECT_EQ(r.buyhold.size(), 2u);
}

TEST(Scores, WeeklyHitRateAndVerdictWeight) {
  BacktestResult r;
  // Six trades one hour apart inside one week-long bucket; the single −1 is outweighed by five +1.
  for (int i = 0; i < 6; ++i) r.trades.push_back(trade(i == 0 ? -1 : 1, 604800 * 10 + i * 3600));
  EXPECT_DOUBLE_EQ(weeklyHitRate(r), 1);  // six trades in one week with a positive sum
  r.trades.pop_back();
  EXPECT_DOUBLE_EQ(weeklyHitRate(r), 0);  // fewer than 6 trades
  // Six trades again, now across two buckets one week apart. Week 10 sums to 3 and week 11 to −5,
  // so one of the two weeks is positive.
  r.trades.push_back(trade(-5, 604800 * 11));
  EXPECT_DOUBLE_EQ(weeklyHitRate(r), 0.5);
  EXPECT_DOUBLE_EQ(verdictWeight("robust"), 1);
  EXPECT_DOUBLE_EQ(verdictWeight("maessig"), 0.78);
  // Any unknown verdict falls back to the lowest weight.
  EXPECT_DOUBLE_EQ(verdictWeight("anything"), 0.48);
}

TEST(Scores, QualityScoreRejectsThinOrRuinedRuns) {
  BacktestResult r;
  r.nTrades = 7;
  r.final = 1000;
  // Rejections show as an infinite score. Seven trades are too few, a capital of 0 leaves no base,
  // and falling from 1000 to 350 is rejected. Eight trades ending at 1200 with factor 1.5 and half
  // the trades won score finite.
  EXPECT_TRUE(std::isinf(qualityScore(r, 1000)));
  r.nTrades = 8;
  EXPECT_TRUE(std::isinf(qualityScore(r, 0)));
  r.final = 350;
  EXPECT_TRUE(std::isinf(qualityScore(r, 1000)));
  r.final = 1200;
  r.profitFactor = 1.5;
  r.winRate = 0.5;
  EXPECT_TRUE(std::isfinite(qualityScore(r, 1000)));
}

TEST(Scores, SampleCapsAndTrainingPart) {
  const auto bars = quietBars(50000, 100, 60);
  // The cap depends on the timeframe string, and each of these caps lies below the 50,000 bars on
  // offer.
  EXPECT_EQ(tuneSample(bars, "1m").size(), 43200u);
  EXPECT_EQ(tuneSample(bars, "5m").size(), 17280u);
  EXPECT_EQ(tuneSample(bars, "15m").size(), 24000u);
  EXPECT_EQ(searchSample(bars, "4h").size(), 14000u);
  EXPECT_EQ(searchSample(bars, "4h").data(), bars.data() + 36000);  // the last part
  // Too short to split, 119 bars are kept whole; 1,000 bars keep their first 720 for training.
  EXPECT_EQ(trainPart(std::span<const Bar>(bars).first(119)).size(), 119u);
  EXPECT_EQ(trainPart(std::span<const Bar>(bars).first(1000)).size(), 720u);
}

TEST(NeighbourStability, NeighbourListOfAPercentStopConfiguration) {
  StrategyConfig cfg;
  cfg.useEma = false;
  cfg.lockTp = false;
  cfg.lockStop = false;
  cfg.useAtr = false;
  cfg.tpPct = 1;
  cfg.stopAtr = 0.9;
  // With a percent stop of 0.9 and take-profit 1, the neighbours scale take-profit by 1.12 and
  // 0.88 and the stop by 0.85 and 1.15. 0.88 falls below the stop and is dropped, and 1.035 is
  // capped at take-profit 1, which leaves three neighbours.
  const auto n = neighbourConfigs(cfg);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_DOUBLE_EQ(n[0].tpPct, 1.12);  // 0.88 is left out: below the stop
  EXPECT_DOUBLE_EQ(n[1].stopAtr, 0.765);
  EXPECT_DOUBLE_EQ(n[2].stopAtr, 1);  // the smaller of take-profit 1 and 1.035
  // Ratios print as a percent with a decimal comma and at most one decimal: 0.834 gives 83,4 and
  // 0.41 gives 41.
  EXPECT_EQ(neighbourText(true, 0.834), "Nachbar stabil 83,4 %");
  EXPECT_EQ(neighbourText(false, 0.41), "Nachbar dünn 41 %");
}

TEST(NeighbourStability, NoNeighboursMeansRatioOne) {
  StrategyConfig cfg = testing::emaOnly();
  cfg.useEma = false;
  Evaluator ev;
  // With EMA off this configuration has no neighbours, so only the base is evaluated and the ratio
  // falls back to 1.
  const auto check = neighbourStability(cfg, quietBars(200), ev);
  EXPECT_DOUBLE_EQ(check.ratio, 1);
  EXPECT_EQ(check.tested, 1);
}

}  // namespace
}  // namespace lodrin
