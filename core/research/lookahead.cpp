/*
 * Checks whether a strategy's trades depend on bars it should not yet have seen. lookaheadCuts
 * picks prefix lengths that end on trade entry bars. lookaheadCheck runs the strategy on each
 * prefix through the evaluator. compareCutRun matches each prefix run against the full run and
 * returns the first trade or field that differs. The report keeps only the earliest difference
 * over all cuts.
 */
#include "core/research/lookahead.h"

#include <algorithm>

namespace lodrin {
namespace {

// Reason the cut run gives to a position it closes on its last bar. compareCutRun uses it to tell
// that forced close apart from a real exit.
constexpr const char* kFlatten = "eod_flatten";

// Name of the first field in which two trades differ, empty when they are equal.
std::string firstDifferingField(const Trade& a, const Trade& b) {
  if (a.side != b.side) return "side";
  if (a.entryTime != b.entryTime) return "entryTime";
  if (a.exitTime != b.exitTime) return "exitTime";
  if (a.entry != b.entry) return "entry";
  if (a.exit != b.exit) return "exit";
  if (a.notional != b.notional) return "notional";
  if (a.margin != b.margin) return "margin";
  if (a.pnl != b.pnl) return "pnl";
  if (a.rMultiple != b.rMultiple) return "rMultiple";
  if (a.barsHeld != b.barsHeld) return "barsHeld";
  if (a.reason != b.reason) return "reason";
  if (a.id != b.id) return "id";
  return {};
}

// At least one of full and cut must be non-null; tradeId comes from full when both are given.
LookaheadDifference difference(std::int64_t cutTime, std::string field, const Trade* full, const Trade* cut) {
  LookaheadDifference d;
  d.cutTime = cutTime;
  d.tradeId = full ? full->id : cut->id;
  d.field = std::move(field);
  if (full) d.full = *full;
  if (cut) d.cut = *cut;
  return d;
}

}  // namespace

std::vector<std::size_t> lookaheadCuts(std::span<const Bar> bars, std::span<const Trade> trades, int cuts) {
  // Entry bars of the positions (partial closes repeat their position's entry time).
  std::vector<std::size_t> entries;
  for (const Trade& t : trades) {
    // lower_bound needs the bars sorted by open time. A trade whose entry time is not exactly some
    // bar's open time gets no cut.
    const auto it = std::lower_bound(bars.begin(), bars.end(), t.entryTime,
                                     [](const Bar& b, std::int64_t time) { return b.t < time; });
    if (it == bars.end() || it->t != t.entryTime) continue;
    const auto i = static_cast<std::size_t>(it - bars.begin());
    // i + 1 is the prefix length that ends on the entry bar. An entry on the very last bar would
    // reproduce the full run, so it is skipped.
    if (i + 1 < bars.size()) entries.push_back(i + 1);
  }
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  const std::size_t m = entries.size();
  // A negative count is treated as zero, and zero cuts give an empty list.
  const auto n = static_cast<std::size_t>(std::max(cuts, 0));
  if (m <= n) return entries;
  if (n == 1) return {entries.back()};
  std::vector<std::size_t> out;
  // Picks n of the m entries at rounded, evenly spaced positions, first and last included. For
  // example, m = 10 and n = 4 give (0+1)/3, (9+1)/3, (18+1)/3 and (27+1)/3, which are indices 0,
  // 3, 6 and 9. Since m > n, the step exceeds one, so the picks stay distinct and ascending.
  for (std::size_t j = 0; j < n; ++j) out.push_back(entries[(j * (m - 1) + (n - 1) / 2) / (n - 1)]);
  return out;
}

std::optional<LookaheadDifference> compareCutRun(std::span<const Trade> full, std::span<const Trade> cut,
                                                 std::int64_t cutTime) {
  std::vector<const Trade*> fullClosed, cutClosed;
  const Trade *fullOpen = nullptr, *cutOpen = nullptr;
  for (const Trade& t : full) {
    // A full-run trade that exits on the cut bar counts as closed. Trades entered after cutTime
    // are ignored, and of those still open at the cut only the first is kept.
    if (t.exitTime <= cutTime) fullClosed.push_back(&t);
    else if (t.entryTime <= cutTime && !fullOpen) fullOpen = &t;
  }
  for (const Trade& t : cut) {
    // The first trade flattened at cutTime stands for the open position; later matches go into
    // neither list.
    if (t.reason == kFlatten && t.exitTime == cutTime) cutOpen = cutOpen ? cutOpen : &t;
    else cutClosed.push_back(&t);
  }
  const std::size_t common = std::min(fullClosed.size(), cutClosed.size());
  for (std::size_t i = 0; i < common; ++i) {
    std::string field = firstDifferingField(*fullClosed[i], *cutClosed[i]);
    if (!field.empty()) return difference(cutTime, std::move(field), fullClosed[i], cutClosed[i]);
  }
  // Closed trades are paired by position, so one missing or extra trade shifts every later pair. A
  // plain count mismatch is reported only after all common pairs agree.
  if (fullClosed.size() > common) return difference(cutTime, "missing", fullClosed[common], nullptr);
  if (cutClosed.size() > common) return difference(cutTime, "extra", nullptr, cutClosed[common]);

  // The open position: the cut run closes it on its last bar, so only its entry can be compared.
  if (fullOpen && !cutOpen) return difference(cutTime, "missing", fullOpen, nullptr);
  if (cutOpen && !fullOpen) return difference(cutTime, "extra", nullptr, cutOpen);
  // Both pointers are non-null here, because every mixed case returned above. Exit fields are not
  // compared, since the cut run's exit is forced.
  if (fullOpen) {
    if (fullOpen->side != cutOpen->side) return difference(cutTime, "side", fullOpen, cutOpen);
    if (fullOpen->entryTime != cutOpen->entryTime) return difference(cutTime, "entryTime", fullOpen, cutOpen);
    if (fullOpen->entry != cutOpen->entry) return difference(cutTime, "entry", fullOpen, cutOpen);
  }
  return std::nullopt;
}

LookaheadReport lookaheadCheck(std::span<const Bar> bars, const BacktestResult& full, const PrefixRun& run,
                               Evaluator& ev, int cuts) {
  LookaheadReport report;
  const auto lengths = lookaheadCuts(bars, full.trades, cuts);
  report.cuts = static_cast<int>(lengths.size());
  if (lengths.empty()) return report;

  // Each task receives the index of one cut. Its cut time is the open time of the last bar in that
  // prefix, which is the boundary compareCutRun uses for closed trades.
  const std::function<std::optional<LookaheadDifference>(std::size_t)> task = [&](std::size_t i) {
    ev.checkCancel();
    const auto length = lengths[i];
    const BacktestResult cut = run(bars.first(length));
    return compareCutRun(full.trades, cut.trades, bars[length - 1].t);
  };
  const auto differences = ev.map(lengths.size(), task, 1);

  // lengths is non-empty here and each length is at least 1, so lengths.back() - 1 is a valid bar
  // index.
  const std::int64_t lastCut = bars[lengths.back() - 1].t;
  report.checked = static_cast<int>(
      std::count_if(full.trades.begin(), full.trades.end(), [&](const Trade& t) { return t.entryTime <= lastCut; }));
  // Cuts ascend in time, so the first difference found is the earliest one.
  for (const auto& d : differences)
    if (d) {
      report.clean = false;
      report.firstDifference = d;
      break;
    }
  return report;
}

LookaheadReport lookaheadCheck(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev, int cuts) {
  const BacktestResult full = ev.backtest(bars, cfg);
  // The prefix run captures cfg and ev by reference, which holds because the check completes
  // before this call returns.
  return lookaheadCheck(bars, full, [&](std::span<const Bar> prefix) { return ev.backtest(prefix, cfg); }, ev, cuts);
}

}  // namespace lodrin
