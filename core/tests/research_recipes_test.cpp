// Recipes: scoring, ranking, patches, the suggestion, learn cards and the recipe test.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/backtest.h"
#include "core/research/learn_recipes.h"
#include "core/research/recipe_test.h"
#include "core/research/recipes.h"

namespace lodrin {
namespace {

using S = StrategyConfig;

// Returns the first recipe whose id matches, using a linear search. An absent id throws
// std::runtime_error, so a bad id fails the test instead of dereferencing end().
const Recipe& byId(const std::vector<Recipe>& rs, const std::string& id) {
  const auto it = std::find_if(rs.begin(), rs.end(), [&](const Recipe& r) { return r.id == id; });
  if (it == rs.end()) throw std::runtime_error("no recipe " + id);
  return *it;
}

// Keeps the vector's order, so comparing the result checks the ranking order as well as which ids
// are present.
std::vector<std::string> ids(const std::vector<Recipe>& rs) {
  std::vector<std::string> out;
  for (const Recipe& r : rs) out.push_back(r.id);
  return out;
}

// Winners in a trend context: ADX 25, RSI 55.
MarkSummary trendWinners() {
  MarkSummary s;
  // Three winning marks, all long, with useWins set. Several tests build on this summary and
  // change only the fields they need.
  s.nWins = 3, s.useWins = true, s.n = 3, s.nLong = 3;
  s.adx = 25, s.rsi = 55, s.rsiL = 55, s.rsiS = 55;
  return s;
}

// With an empty summary every recipe gets its base score. So this test pins down how ties are
// broken and that the table has fourteen entries.
TEST(RankRecipes, FourteenSortedWithTiesInTableOrder) {
  const std::vector<Recipe> rs = rankRecipes(MarkSummary{});
  ASSERT_EQ(rs.size(), 14u);
  // Each adjacent pair must be non-increasing, so any out-of-order pair fails on its own index.
  for (std::size_t i = 1; i < rs.size(); ++i) EXPECT_GE(rs[i - 1].score, rs[i].score);
  // single_ma, vp_cvd and pa_qm share the base 0.12 and keep the table's order.
  std::vector<std::string> at12;
  // An exact == 0.12 works here because the tied recipes carry the unmodified base constant; a
  // score reached by arithmetic could miss it.
  for (const Recipe& r : rs)
    if (r.score == 0.12) at12.push_back(r.id);
  EXPECT_EQ(at12, (std::vector<std::string>{"single_ma", "vp_cvd", "pa_qm"}));
  // Sorting both id lists and comparing them, together with the size check above, shows the
  // ranking neither drops nor repeats a table recipe.
  std::vector<std::string> all = ids(rs);
  std::sort(all.begin(), all.end());
  std::vector<std::string> table = recipeIds();
  std::sort(table.begin(), table.end());
  EXPECT_EQ(all, table);
}

// An active EMA cross in a trend context (ADX 25, RSI 55 from trendWinners) must lift two_ma to at
// least 0.72 and to the top of the ranking.
TEST(RankRecipes, EmaCrossInTrendContextLeadsWithTwoMa) {
  MarkSummary s = trendWinners();
  s.useEma = true;
  const std::vector<Recipe> rs = rankRecipes(s);
  const Recipe& two = byId(rs, "two_ma");
  // The 1e-12 slack allows for rounding when the score is built from summed bonuses.
  EXPECT_GE(two.score, 0.72 - 1e-12);
  EXPECT_EQ(two.why, "EMA-Kreuz ist aktiv — direkt das 10/30-Rezept. ADX 25.0, RSI 55.0: Trend, nicht Reversion.");
  EXPECT_EQ(rs.front().id, "two_ma");
}

// Each row gives a take-profit and the ATR flag, and states whether the patch adds the 2 % stop
// and whether the why text carries the stop note. Traced: TP 0 or 1.6 on a percent stop sets
// stopAtr 2 with useAtr false. TP 0.75 or 1.2 keeps the stop out and adds the note. TP 0 with the
// ATR stop on does neither.
TEST(RankRecipes, TwoMaStopFollowsTheTakeProfitAndAtrStop) {
  struct Row {
    double tpPct;
    bool useAtr;
    bool setsStop;
    bool stopNote;
  };
  for (const Row& r : std::vector<Row>{{0.75, false, false, true},
                                       {0, false, true, false},
                                       {1.6, false, true, false},
                                       {1.2, false, false, true},
                                       {0, true, false, false}}) {
    MarkSummary s;
    s.useWins = true;  // no loser note: the default note stands alone
    s.tpPct = r.tpPct;
    s.useAtr = r.useAtr;
    const Recipe two = byId(rankRecipes(s), "two_ma");
    // ConfigPatch::find returns nullptr for a field the patch does not set, so this compares
    // presence with the row's expectation.
    EXPECT_EQ(two.patch.find("stopAtr") != nullptr, r.setsStop) << r.tpPct << " " << r.useAtr;
    if (r.setsStop) {
      EXPECT_EQ(std::get<double>(*two.patch.find("stopAtr")), 2);
      EXPECT_EQ(std::get<bool>(*two.patch.find("useAtr")), false);
    }
    // The text only matters for the rows expecting the note (TP 0.75 or 1.2); for the others the
    // test only checks that the text is absent.
    const std::string note = "Buch Δ=2 % Stop bleibt Kandidat — Desk-TP " +
                             std::string(r.tpPct == 0.75 ? "0.75" : "1.2") + " % ist enger, SL wird nicht zwangsweise geweitet.";
    EXPECT_EQ(two.why.find(note) != std::string::npos, r.stopNote) << two.why;
    // rfind with position 0 is a starts-with test: the default note must come before the stop
    // note.
    if (r.stopNote) EXPECT_EQ(two.why.rfind("Klassisches Zwei-MA-Kreuz", 0), 0u) << "default note first";
  }
}

// vwap_adx scores its base 0.14 plus a side bonus. Traced: two longs with 60 % above VWAP add
// 0.22. Shorts with 100 % or 67 % below VWAP add 0.18. A 50 % share earns no bonus on either side.
TEST(RankRecipes, VwapBonusesForLongsAboveAndShortsBelow) {
  struct Row {
    int nLong, nShort;
    double aboveShare, shortBelow;
    double bonus;
    const char* note;
  };
  for (const Row& r : std::vector<Row>{{2, 0, 0.6, 0, 0.22, "60 % der markierten Longs über VWAP (Fair Value)."},
                                       {0, 2, 1, 1, 0.18, "Shorts unter VWAP — Preis auf der richtigen Seite der Session."},
                                       {0, 3, 0.67, 0.67, 0.18, "Shorts unter VWAP"},
                                       {0, 2, 0.5, 0.5, 0, nullptr},
                                       {2, 0, 0.5, 0, 0, nullptr}}) {
    MarkSummary s;
    s.nLong = r.nLong, s.nShort = r.nShort, s.aboveVwapShare = r.aboveShare, s.shortBelowVwapShare = r.shortBelow;
    // A fresh summary per row, so no other mark field adds to the score.
    const Recipe v = byId(rankRecipes(s), "vwap_adx");
    EXPECT_NEAR(v.score, 0.14 + r.bonus, 1e-12) << r.nLong << "/" << r.nShort << " " << r.aboveShare;
    // Rows with a null note only check the score. The 67 % short row matches just the note's
    // opening, since the rest may differ from the 100 % row.
    if (r.note) EXPECT_NE(v.why.find(r.note), std::string::npos) << v.why;
  }
}

// The patches derive their thresholds from the marks and round them half up into fixed limits.
// Here ADX 30, a long RSI of 33.6 and a short RSI of 71.4 land on the values shown.
TEST(RankRecipes, PatchesScaleWithTheMarks) {
  MarkSummary s = trendWinners();
  s.adx = 30;
  s.rsiL = 33.6, s.nShort = 1, s.rsiS = 71.4;
  const std::vector<Recipe> rs = rankRecipes(s);
  const auto num = [&](const char* id, const char* field) { return std::get<double>(*byId(rs, id).patch.find(field)); };
  EXPECT_EQ(num("three_ma", "adxMin"), 21);     // 30 × 0.7
  EXPECT_EQ(num("sr_pivot", "adxMin"), 23);     // 22.5 rounds up
  EXPECT_EQ(num("fut_mom", "adxMin"), 23);
  EXPECT_EQ(num("fut_contrarian", "rsiOversold"), 30);   // 29.6
  EXPECT_EQ(num("fut_contrarian", "rsiOverbought"), 75);  // 75.4
  EXPECT_EQ(num("vwap_adx", "adxMin"), 26);     // 25.5
  EXPECT_EQ(num("vp_cvd", "adxMin"), 21);
  // Weak trend: the ADX filters of the patches switch off.
  s.adx = 10;
  const std::vector<Recipe> weak = rankRecipes(s);
  EXPECT_FALSE(std::get<bool>(*byId(weak, "three_ma").patch.find("useAdx")));
  EXPECT_EQ(std::get<double>(*byId(weak, "sr_pivot").patch.find("adxMin")), 0);
  EXPECT_EQ(std::get<double>(*byId(weak, "fut_mom").patch.find("adxMin")), 14);
  // Every patch but low_vol's switches every signal family off before its own (crypto_ann adds RSI
  // bands for marks at RSI extremes).
  for (const Recipe& r : rs) {
    // Each patch is applied to a default config, and its bools are summed as integers to count the
    // enabled signal families.
    const StrategyConfig c = r.patch.applyTo(StrategyConfig{});
    if (r.id == "low_vol") EXPECT_TRUE(c.useEma);
    else EXPECT_EQ(c.useEma + c.useRsi + c.useMacd + c.useDonchian + c.useVwap + c.useVp + c.useFib + c.usePa, r.id == "crypto_ann" ? 2 : 1) << r.id;
  }
}

// The formula is compared byte for byte, including the double spaces after "Long" and "Stop" that
// line the three rules up in columns.
TEST(RankRecipes, FormulaKeepsItsAlignment) {
  const Recipe two = byId(rankRecipes(MarkSummary{}), "two_ma");
  EXPECT_EQ(two.formula,
            "Long  wenn MA(T′) > MA(T)\nShort wenn MA(T′) < MA(T)\nStop  Long: P < (1−Δ)·P₁   Short: P > (1+Δ)·P₁\nT′=10, T=30, Δ=2 %");
}

// No marks give one fixed note and no matches.
TEST(SuggestFromMarks, NotesAndMatches) {
  EXPECT_EQ(suggestFromMarks({}, StrategyConfig{}).notes, std::vector<std::string>{"Keine Trades markiert."});
  EXPECT_TRUE(suggestFromMarks({}, StrategyConfig{}).matches.empty());
  std::vector<TradeFeatures> fs(3);
  // Three identical long marks. After fs[0] wins, two losers remain, so the loser note is the one
  // produced.
  for (TradeFeatures& f : fs) f.side = "long", f.rsi = 40.04, f.adx = 22.25, f.macdHist = -1.25;
  fs[0].pnl = 5;
  const MarkSuggestion losers = suggestFromMarks(fs, StrategyConfig{});
  // Averages print with one decimal: RSI 40.04 shows as 40.0 and ADX 22.25 as 22.3.
  EXPECT_EQ(losers.notes, std::vector<std::string>{"2 Verlierer meiden (Ø RSI 40.0, ADX 22.3)."});
  // With marks present there is one match per recipe, fourteen in all.
  EXPECT_EQ(losers.matches.size(), 14u);
  // With a second winner, the winners become the target and the note adds the MACD histogram
  // average, where -1.25 prints as -1.3.
  fs[1].pnl = 1;
  EXPECT_EQ(suggestFromMarks(fs, StrategyConfig{}).notes,
            std::vector<std::string>{"2 Gewinner als Ziel (Ø RSI 40.0, ADX 22.3, MACD-Hist -1.3)."});
}

// recipesToTest returns three recipes: the picked id first, then the best-ranked others in ranking
// order, skipping the pick. An id not in the ranking behaves like an empty pick, and an empty
// ranking yields nothing.
TEST(RecipesToTest, PickedFirstThenTheNextMatches) {
  const std::vector<Recipe> rs = rankRecipes(MarkSummary{});
  EXPECT_EQ(ids(recipesToTest(rs, "")), (std::vector<std::string>{rs[0].id, rs[1].id, rs[2].id}));
  EXPECT_EQ(ids(recipesToTest(rs, "pa_fake")), (std::vector<std::string>{"pa_fake", rs[0].id, rs[1].id}));
  EXPECT_EQ(ids(recipesToTest(rs, rs[1].id)), (std::vector<std::string>{rs[1].id, rs[0].id, rs[2].id}));
  EXPECT_EQ(ids(recipesToTest(rs, "gone")), ids(recipesToTest(rs, "")));
  EXPECT_TRUE(recipesToTest({}, "two_ma").empty());
}

// Halves round toward positive infinity (22.5→23, -2.5→-2) before clamping to [lo, hi]. A NaN
// input yields lo.
TEST(ClampRound, HalvesUpThenLimits) {
  struct Row {
    double x, lo, hi, want;
  };
  for (const Row& r : std::vector<Row>{{22.5, 12, 30, 23}, {-2.5, -5, 5, -2}, {11.4, 12, 28, 12}, {40, 12, 28, 28}, {NAN, 14, 36, 14}})
    EXPECT_EQ(clampRound(r.x, r.lo, r.hi), r.want) << r.x;
}

// Checks the learn cards' order and that no text is empty. It then checks that every card's patch
// sets its signal kind, clears Heikin-Ashi and EMA, and turns on the opposite exit.
TEST(LearnRecipes, SixCardsWithTheirPatches) {
  const std::vector<LearnRecipe>& cards = learnRecipes();
  std::vector<std::string> order;
  for (const LearnRecipe& c : cards) {
    order.push_back(c.id);
    EXPECT_FALSE(c.blurb.empty());
    for (const std::string& s : c.steps) EXPECT_FALSE(s.empty()) << c.id;
    for (const std::string& s : c.takeaways) EXPECT_FALSE(s.empty()) << c.id;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"vwap_adx", "vp_cvd", "fib_ema", "fib_map", "pa_qm", "pa_fake"}));
  EXPECT_EQ(cards[0].kicker, "Lernen · Trend");
  EXPECT_EQ(cards[3].title, "Fib-Pullbacks & Level-Map");

  struct Row {
    const char* id;
    const char* kind;
  };
  // fib_map shares the fib_ema kind and pa_fake shares pa_qm; they differ only in the options
  // their patches set.
  for (const Row& r : std::vector<Row>{{"vwap_adx", "vwap_adx"}, {"vp_cvd", "vp_cvd"}, {"fib_ema", "fib_ema"},
                                       {"fib_map", "fib_ema"}, {"pa_qm", "pa_qm"}, {"pa_fake", "pa_qm"}}) {
    StrategyConfig start;
    // Heikin-Ashi starts on so the test can see the patch switch it off.
    start.useHa = true;
    const StrategyConfig c = learnRecipePatch(r.id).applyTo(start);
    EXPECT_EQ(c.kind, r.kind) << r.id;
    EXPECT_FALSE(c.useHa || c.useEma) << r.id;
    EXPECT_TRUE(c.oppositeExit);
  }
  const StrategyConfig fake = learnRecipePatch("pa_fake").applyTo(StrategyConfig{});
  // The fake-out card turns off the QM pattern and the trend filter and turns on fakes and flips.
  EXPECT_TRUE(!fake.paQm && fake.paFake && fake.paFlip && !fake.useTrend);
  // An id without a learn card, including the empty id, gets an empty patch.
  EXPECT_TRUE(learnRecipePatch("two_ma").empty());
  EXPECT_TRUE(learnRecipePatch("").empty());
}

// Pins the cited reference's fields exactly, so any edit to them fails here.
TEST(BookRef, CitedWork) {
  EXPECT_EQ(bookRef().title, "151 Trading Strategies");
  EXPECT_EQ(bookRef().authors, "Kakushadze & Serur");
  EXPECT_EQ(bookRef().year, 2018);
  EXPECT_EQ(bookRef().ssrn, "3247865");
}

TEST(ConfigPatch, SetsFieldsInFirstOrderAndRejectsWrongTypes) {
  ConfigPatch p;
  // Setting a field again keeps its first slot and replaces the value. emaFast set twice plus
  // useEma gives two entries, with emaFast first holding 12.
  p.set(&S::emaFast, 10).set(&S::useEma, true).set(&S::emaFast, 12);
  ASSERT_EQ(p.entries().size(), 2u);
  EXPECT_EQ(p.entries()[0].field, "emaFast");
  EXPECT_EQ(std::get<double>(p.entries()[0].value), 12);
  // setByName returns false for a value of the wrong type (a bool for a number) or an unknown
  // field. A string for kind is accepted.
  EXPECT_FALSE(p.setByName("emaFast", PatchValue(true)));
  EXPECT_FALSE(p.setByName("noSuchField", PatchValue(1.0)));
  EXPECT_TRUE(p.setByName("kind", PatchValue(std::string("macd"))));
  const StrategyConfig c = p.applyTo(StrategyConfig{});
  EXPECT_EQ(c.emaFast, 12);
  EXPECT_EQ(c.kind, "macd");
  // Fields the patch does not touch keep the input config's values.
  EXPECT_EQ(c.emaSlow, StrategyConfig{}.emaSlow);
}

// Hourly bars of a wave that an EMA cross trades a few dozen times.
std::vector<Bar> waveBars(std::size_t n) {
  std::vector<Bar> bars(n);
  double prev = 40000;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i);
    // A slow swing of ±1500 (period about 57 bars), a ripple of ±200 (about 13 bars) and a drift
    // of 0.5 per bar give repeated crossings.
    const double c = 40000 + 1500 * std::sin(x / 9) + 200 * std::sin(x / 2.1) + x * 0.5;
    // Each bar opens at the previous close, with high and low 40 beyond the body. Bars are spaced
    // 3600 s apart and volume cycles through 10–16.
    bars[i] = Bar{1704067200 + static_cast<std::int64_t>(i) * 3600, prev, std::max(prev, c) + 40,
                  std::min(prev, c) - 40, c, 10 + static_cast<double>(i % 7), 0};
    prev = c;
  }
  return bars;
}

StrategyConfig testConfig() {
  // Hourly bars, no trend filter and 1000 capital: the base that every recipe-test candidate is
  // built on.
  StrategyConfig c;
  c.timeframe = "1h";
  c.useTrend = false;
  c.capital = 1000;
  return c;
}

TEST(RecipeCandidates, OrderAndDuplicates) {
  MarkSummary s = trendWinners();
  const std::vector<Recipe> rs = rankRecipes(s);
  const std::vector<Recipe> tried{byId(rs, "two_ma"), byId(rs, "three_ma"), byId(rs, "fib_ema")};
  // Candidates come from the base config, the first recipe's patch and every tried recipe's patch,
  // with duplicates removed.
  const std::vector<StrategyConfig> cs = detail::recipeCandidates(testConfig(), tried[0].patch, tried);
  // the patch; three_ma and fib_ema (two_ma's own is the patch); EMA 10/30 is the patch again;
  // EMA 3/10 with trend 21 differs from three_ma's by its ADX filter; no 2 % stop (ATR stop on).
  ASSERT_EQ(cs.size(), 4u);
  EXPECT_EQ(cs[0].emaFast, 10);
  EXPECT_TRUE(cs[1].emaFast == 3 && cs[1].useAdx);
  EXPECT_TRUE(cs[2].useFib);
  EXPECT_TRUE(cs[3].emaFast == 3 && cs[3].emaTrend == 21 && !cs[3].useAdx);

  // three_ma first on a percent stop: its patch switches the EMA on (so both EMA variants, the
  // second being the patch itself) and the book's 2 % stop comes last.
  StrategyConfig percentStop = testConfig();
  percentStop.useAtr = false;
  percentStop.stopAtr = 1;
  // Same recipes with three_ma moved to the front, so its patch becomes the one that drives the
  // variants.
  const std::vector<Recipe> threeFirst{tried[1], tried[0], tried[2]};
  const std::vector<StrategyConfig> withStop = detail::recipeCandidates(percentStop, threeFirst[0].patch, threeFirst);
  ASSERT_EQ(withStop.size(), 5u);
  EXPECT_TRUE(withStop[3].emaFast == 10 && withStop[3].useAdx);
  EXPECT_TRUE(withStop[4].emaFast == 3 && !withStop[4].useAtr && withStop[4].stopAtr == 2);

  const std::vector<Recipe> pa{byId(rs, "pa_fake")};
  // A single price-action recipe yields the QM and trend variants named below.
  const std::vector<StrategyConfig> paCs = detail::recipeCandidates(testConfig(), pa[0].patch, pa);
  // the patch (= only fake and flip without trend, so that variant is skipped), QM with trend, all three with trend
  ASSERT_EQ(paCs.size(), 3u);
  EXPECT_TRUE(paCs[1].paQm && !paCs[1].paFake && paCs[1].useTrend && paCs[1].emaTrend == 50);
  EXPECT_TRUE(paCs[2].paQm && paCs[2].paFake && paCs[2].paFlip);
}

TEST(RefinementGrid, StepsRsiBandsAndAdxMinimum) {
  StrategyConfig c = testConfig();
  // An RSI band step of 5 on each side gives 3 oversold × 3 overbought values. ADX 0 minus 5
  // clamps back to 0, so ADX has 2 values; subtracting the unchanged config leaves 17.
  c.useRsi = true, c.rsiOversold = 30, c.rsiOverbought = 70, c.useAdx = true, c.adxMin = 0;
  EXPECT_EQ(detail::refinementGrid(c).size(), 3u * 3 * 2 - 1);
  c.rsiOversold = 15;  // 10 clamps back to 15
  c.adxMin = 3;        // max(0, −2) = 0
  EXPECT_EQ(detail::refinementGrid(c).size(), 2u * 3 * 3 - 1);
  c.useRsi = false;
  c.useAdx = false;
  EXPECT_TRUE(detail::refinementGrid(c).empty());
  c.useAdx = true;
  const std::vector<StrategyConfig> adx = detail::refinementGrid(c);
  // With only the ADX filter on, the variants are 0 and 8 around the current 3. The config itself
  // is not repeated.
  ASSERT_EQ(adx.size(), 2u);
  EXPECT_EQ(adx[0].adxMin, 0);
  EXPECT_EQ(adx[1].adxMin, 8);
}

// On all bars, and on a window's bars whose lead only warms the indicators up: the candidates are
// scored on what the run that follows measures, never on trades in the lead.
TEST(TestRecipes, BestCandidateAndRefinement) {
  const std::vector<Bar> bars = waveBars(1500);
  MarkSummary s = trendWinners();
  s.useEma = true;
  // fut_contrarian is forced first, followed by the two best-ranked others.
  const std::vector<Recipe> tried = recipesToTest(rankRecipes(s), "fut_contrarian");
  const std::vector<StrategyConfig> cs = detail::recipeCandidates(testConfig(), tried[0].patch, tried);
  // One pass trades on all bars; the second trades from bar 900, and the earlier bars only warm up
  // the indicators.
  for (const std::int64_t from : {RunOptions{}.tradeFrom, bars[900].t}) {
    SCOPED_TRACE(from);
    const RunOptions run{.tradeFrom = from};
    // The evaluator gets the same tradeFrom as the check runs, so scoring and checking measure the
    // same window.
    Evaluator ev(SearchOptions{.tradeFrom = from});
    const RecipeTestOutcome out = testRecipes(testConfig(), bars, tried[0].patch, tried, ev);
    EXPECT_GT(out.nTrades, 0);
    // tested counts every candidate, plus any refinement variants, so it is at least the candidate
    // count.
    EXPECT_GE(out.tested, static_cast<int>(cs.size()));
    // The outcome's figures are those of its configuration.
    const BacktestResult check = runBacktest(bars, out.cfg, run);
    EXPECT_EQ(check.nTrades, out.nTrades);
    EXPECT_EQ(check.nWins, out.nWins);
    EXPECT_EQ(check.final, out.final);
    // No candidate beats it.
    const auto score = [](const BacktestResult& r, const StrategyConfig& c) {
      // Ranks by wins×3 minus losses plus final over capital, with capital floored at 1 to avoid
      // dividing by zero. Example: 5 wins, 2 losses, final 1100 on 1000 gives 15−2+1.1 = 14.1.
      return r.nWins * 3.0 - r.nLosses + r.final / std::max(c.capital, 1.0);
    };
    for (const StrategyConfig& c : cs) {
      const BacktestResult r = runBacktest(bars, c, run);
      // Candidates without trades are left out of the comparison.
      if (r.nTrades > 0) EXPECT_LE(score(r, c), score(check, out.cfg));
    }
  }
}

TEST(TestRecipes, FallsBackToThePatchWhenNothingTrades) {
  const std::vector<Bar> bars = waveBars(30);  // shorter than any warm-up
  const std::vector<Recipe> tried = recipesToTest(rankRecipes(MarkSummary{}), "vwap_adx");
  // No candidate trades on 30 bars, so the outcome falls back to the picked patch on the base
  // config.
  const RecipeTestOutcome out = testRecipes(testConfig(), bars, tried[0].patch, tried);
  EXPECT_EQ(out.nTrades, 0);
  EXPECT_EQ(out.cfg, tried[0].patch.applyTo(testConfig()));
  EXPECT_EQ(out.tested, static_cast<int>(detail::recipeCandidates(testConfig(), tried[0].patch, tried).size()));
  // With no trades the final balance equals the starting capital.
  EXPECT_EQ(out.final, testConfig().capital);
}

// Both stages run on the search runtime: any thread count gives the same outcome, progress ends at
// the number of tests, and a stop request ends the test without an outcome.
TEST(TestRecipes, RunsOnTheSearchRuntime) {
  const std::vector<Bar> bars = waveBars(3000);
  MarkSummary s = trendWinners();
  // useRsi makes the ranking's patches carry RSI bands for the refinement stage to step.
  s.useRsi = true;
  const std::vector<Recipe> tried = recipesToTest(rankRecipes(s), "two_ma");
  const RecipeTestOutcome plain = testRecipes(testConfig(), bars, tried[0].patch, tried);
  ASSERT_GT(plain.tested, static_cast<int>(detail::recipeCandidates(testConfig(), tried[0].patch, tried).size()))
      << "the refinement stage runs too";
  for (int threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    long long done = 0, total = 0;
    // The callback keeps only the latest report, so done and total hold the final figures.
    Evaluator ev(SearchOptions{.threads = threads, .progress = [&](long long d, long long t) { done = d, total = t; }});
    const RecipeTestOutcome out = testRecipes(testConfig(), bars, tried[0].patch, tried, ev);
    EXPECT_EQ(out.cfg, plain.cfg);
    EXPECT_EQ(out.nTrades, plain.nTrades);
    EXPECT_EQ(out.nWins, plain.nWins);
    EXPECT_EQ(out.final, plain.final);
    EXPECT_EQ(out.tested, plain.tested);
    // Progress ends with both figures equal to the number of configurations tested.
    EXPECT_EQ(done, plain.tested);
    EXPECT_EQ(total, plain.tested);
  }
  // The stop flag is set before the run, so the search throws before any backtest completes.
  const std::atomic<bool> stop{true};
  Evaluator stopped(SearchOptions{.threads = 2, .cancel = &stop});
  EXPECT_THROW(testRecipes(testConfig(), bars, tried[0].patch, tried, stopped), SearchCancelled);
  EXPECT_EQ(stopped.done(), 0);
}

TEST(TestRecipes, LongSeriesAreTestedOnTheirLast24000Bars) {
  const std::vector<Bar> bars = waveBars(30000);
  const std::vector<Recipe> tried = recipesToTest(rankRecipes(trendWinners()), "two_ma");
  const RecipeTestOutcome full = testRecipes(testConfig(), bars, tried[0].patch, tried);
  // Bars beyond the last 24000 must not change the outcome when 30000 are given.
  const RecipeTestOutcome tail = testRecipes(testConfig(), std::span(bars).last(24000), tried[0].patch, tried);
  EXPECT_EQ(full.cfg, tail.cfg);
  EXPECT_EQ(full.nTrades, tail.nTrades);
  EXPECT_EQ(full.final, tail.final);
  const RecipeTestOutcome more = testRecipes(testConfig(), std::span(bars).last(26000), tried[0].patch, tried);
  // A 26000-bar input differs from its own last 24000, so the cut applies only to series longer
  // than 26000 bars.
  EXPECT_NE(more.final, tail.final) << "26000 bars are tested whole";
}

}  // namespace
}  // namespace lodrin
