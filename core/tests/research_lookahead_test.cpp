/*
 * Tests the look-ahead check: a run on bars cut off at some time must produce the same trades up
 * to that time as the full run. compareCutRun reports the first differing field and trade id
 * between a full and a cut trade list. lookaheadCuts picks cut lengths from the entry bars, and
 * lookaheadCheck runs the comparison either for a config or for a given full result and prefix
 * run. A fast EMA that reads future bars shows the check catching such leaks, while honest configs
 * must pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/data/builtin_dataset.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/json/lookahead_json.h"
#include "core/research/lookahead.h"
#include "engine_fixtures.h"

namespace lodrin {
namespace {

using testing::k4h;
using testing::kStart;

// Builds a long trade whose times are the given 4h bar offsets from kStart. It enters at 100 and
// exits at 100 + pnl, so the exit price follows the pnl.
Trade trade(std::string id, int entryBar, int exitBar, double pnl, std::string reason = "stop") {
  Trade t;
  t.id = std::move(id);
  t.side = "long";
  t.entryTime = kStart + entryBar * k4h;
  t.exitTime = kStart + exitBar * k4h;
  t.entry = 100;
  t.exit = 100 + pnl;
  t.notional = 1000;
  t.margin = 100;
  t.pnl = pnl;
  t.barsHeld = exitBar - entryBar;
  t.reason = std::move(reason);
  return t;
}

// Returns a changed copy, so variants of a shared trade leave the original untouched.
template <class F>
Trade with(Trade t, F change) {
  change(t);
  return t;
}

TEST(Lookahead, CompareCutRun) {
  const Trade a = trade("a", 2, 5, 3), b = trade("b", 8, 12, -2), c = trade("c", 15, 30, 4);
  // c is still open at bar 20, so a run cut there closes it with eod_flatten and a different pnl.
  const Trade cFlat = with(c, [](Trade& t) {  // c as the cut run at bar 20 closes it
    t.exitTime = kStart + 20 * k4h;
    t.reason = "eod_flatten";
    t.pnl = 1;
  });
  struct Row {
    const char* name;
    std::vector<Trade> full, cut;
    int cutBar;
    std::optional<std::string> field;  // nullopt: no difference
    std::string tradeId;
  };
  // Trades closed before the cut must match in exit, pnl (down to the last bit) and reason. A
  // trade closed on the cut bar must not show up flattened. A position open at the cut must match
  // only in entry and side. Trades entered after the cut are ignored. "missing" means the full run
  // has a trade the cut run lacks, and "extra" means the opposite.
  const std::vector<Row> rows = {
      {"identical, open position flattened by the cut", {a, b, c}, {a, b, cFlat}, 20, std::nullopt, ""},
      {"trades after the cut are not compared", {a, b, c}, {a, b}, 13, std::nullopt, ""},
      {"a trade closed on the cut bar must close the same way",
       {a, b, c},
       {a, with(b, [](Trade& t) { t.reason = "eod_flatten"; })},
       12,
       "missing",
       "b"},
      {"no trades at all", {}, {}, 20, std::nullopt, ""},
      {"exit price differs", {a, b, c}, {a, with(b, [](Trade& t) { t.exit = 97.5; }), cFlat}, 20, "exit", "b"},
      {"pnl differs in the last digit", {a, b}, {with(a, [](Trade& t) { t.pnl = 3.0000000000000004; }), b}, 20,
       "pnl", "a"},
      {"reason differs", {a, b}, {a, with(b, [](Trade& t) { t.reason = "signal_exit"; })}, 20, "reason", "b"},
      {"closed trade missing in the cut run", {a, b, c}, {a, cFlat}, 20, "missing", "b"},
      {"closed trade missing at the end", {a, b}, {a}, 20, "missing", "b"},
      {"cut run has an extra closed trade", {a}, {a, b}, 20, "extra", "b"},
      {"open position never entered in the cut run", {a, b, c}, {a, b}, 20, "missing", "c"},
      {"cut run holds a position the full run does not", {a, b}, {a, b, cFlat}, 20, "extra", "c"},
      {"open position entered at another price", {a, b, c}, {a, b, with(cFlat, [](Trade& t) { t.entry = 101; })}, 20,
       "entry", "c"},
      {"open position on the other side", {a, b, c}, {a, b, with(cFlat, [](Trade& t) { t.side = "short"; })}, 20,
       "side", "c"},
  };
  for (const auto& row : rows) {
    // The cut time is the time of the cut bar, and a reported difference must carry it.
    const auto d = compareCutRun(row.full, row.cut, kStart + row.cutBar * k4h);
    ASSERT_EQ(d.has_value(), row.field.has_value()) << row.name;
    if (!d) continue;
    EXPECT_EQ(d->field, *row.field) << row.name;
    EXPECT_EQ(d->tradeId, row.tradeId) << row.name;
    EXPECT_EQ(d->cutTime, kStart + row.cutBar * k4h) << row.name;
  }
}

// Cut lengths are one past an entry bar, for example 11 for the entry at bar 10. When fewer cuts
// than positions are requested, they spread evenly: 3 cuts take the entries at 10, 50 and 90. The
// partial exit shares the first position and adds no extra cut.
TEST(Lookahead, CutsAfterEntriesSpreadOverTheRun) {
  const auto bars = testing::quietBars(100);
  std::vector<Trade> trades;
  // min(e + 3, 99) keeps every exit inside the 100 bars.
  for (int e : {10, 20, 30, 40, 50, 60, 70, 80, 90, 99}) trades.push_back(trade("t", e, std::min(e + 3, 99), 1));
  trades.insert(trades.begin() + 1, trade("partial", 10, 12, 1, "partial"));  // same position as the first
  struct Row {
    int cuts;
    std::vector<std::size_t> lengths;
  };
  const std::vector<Row> rows = {
      {12, {11, 21, 31, 41, 51, 61, 71, 81, 91}},  // fewer positions than cuts; the entry on the last bar gives none
      {9, {11, 21, 31, 41, 51, 61, 71, 81, 91}},
      {3, {11, 51, 91}},
      {2, {11, 91}},
      {1, {91}},
      {0, {}},
  };
  for (const auto& row : rows) EXPECT_EQ(lookaheadCuts(bars, trades, row.cuts), row.lengths) << row.cuts << " cuts";
}

// A run whose fast EMA peeks `ahead` bars into the future: what a centred or repainting indicator does.
PrefixRun peekingRun(const StrategyConfig& cfg, std::size_t ahead) {
  // The lambda captures cfg and ahead by value, so the run stays usable after the caller's config
  // is gone.
  return [cfg, ahead](std::span<const Bar> bars) {
    const StrategyConfig normalized = normalizeConfig(cfg);
    PreparedSeries series = prepareSeries(bars, normalized);
    auto& fast = series.emaFast;
    // Each fast EMA value is replaced by the one ahead bars later, clamped at the last bar. On a
    // shorter prefix the clamp bites earlier, so values near the cut differ from the full run. The
    // loop runs forward in place, so index i + ahead is read before it is overwritten.
    for (std::size_t i = 0; i < fast.size(); ++i) fast[i] = fast[std::min(i + ahead, fast.size() - 1)];
    return runBacktestPrepared(bars, normalized, series);
  };
}

std::vector<Bar> lastBuiltin(std::size_t n) {
  const Series all = base4h();
  return {all.end() - static_cast<std::ptrdiff_t>(n), all.end()};
}

// Three honest configs must each give 12 cuts, a clean report and more than half of their trades
// checked. Then a run peeking 3 bars ahead must be caught.
TEST(Lookahead, HonestConfigurationsAreCleanAndPeekingOnesAreCaught) {
  const auto bars = lastBuiltin(4000);
  StrategyConfig noTrend = baseConfig();
  noTrend.useTrend = false;
  for (const StrategyConfig& cfg : {baseConfig(), clearedConfig(), noTrend}) {
    SearchOptions options;
    options.threads = 2;
    Evaluator ev(options);
    const auto report = lookaheadCheck(cfg, bars, ev);
    const auto full = runBacktest(bars, cfg);
    ASSERT_GT(full.nTrades, 12) << cfg.name;
    EXPECT_EQ(report.cuts, 12) << cfg.name;
    EXPECT_TRUE(report.clean) << cfg.name << ": " << lookaheadReportToJson(report).dump();
    EXPECT_GT(report.checked, full.nTrades / 2) << cfg.name;
  }

  // The peeking run on all bars serves as the full result, and the same peeking run on prefixes is
  // compared against it.
  const auto full = peekingRun(noTrend, 3)(bars);
  Evaluator ev;
  const auto report = lookaheadCheck(bars, full, peekingRun(noTrend, 3), ev);
  EXPECT_FALSE(report.clean);
  ASSERT_TRUE(report.firstDifference);
  const auto& d = *report.firstDifference;
  EXPECT_LE(d.cutTime, bars.back().t);
  // The difference lies at the cut: the position entered on the cut bar was decided with bars the cut run lacks.
  const Trade& shown = d.full ? *d.full : *d.cut;
  // Whichever side of the difference exists is shown. Its exit lies no more than 3 bars, the peek
  // distance, before the cut time.
  EXPECT_GE(shown.exitTime, d.cutTime - 3 * k4h);
}

TEST(Lookahead, NoTradesNothingToCheck) {
  StrategyConfig mute = baseConfig();
  mute.allowLong = false;
  mute.allowShort = false;
  Evaluator ev;
  // With both directions disabled no trades happen, so no cuts are taken and the report is clean
  // with a null difference.
  const auto report = lookaheadCheck(mute, lastBuiltin(500), ev);
  EXPECT_EQ(lookaheadReportToJson(report),
            nlohmann::json::parse(R"({"cuts":0,"checked":0,"clean":true,"firstDifference":null})"));
}

}  // namespace
}  // namespace lodrin
