#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/result.h"
#include "core/research/search_runtime.h"

namespace lodrin {

// Half-open bar index ranges of one walk-forward window.
struct WalkForwardWindow {
  std::size_t tr0 = 0, tr1 = 0, te0 = 0, te1 = 0;
  friend bool operator==(const WalkForwardWindow&, const WalkForwardWindow&) = default;
};

struct TradeTally {
  int n = 0, wins = 0, losses = 0;
  double wr = 0, pf = 0, pnl = 0;
};

struct WalkForwardFold {
  int i = 0;
  std::int64_t trainFrom = 0, trainTo = 0, testFrom = 0, testTo = 0;
  int isN = 0;
  double isWr = 0, isPf = 0, isPnl = 0;
  int oosN = 0;
  double oosWr = 0, oosPf = 0, oosPnl = 0;
  bool pass = false;
};

struct WalkForwardReport {
  std::vector<WalkForwardFold> folds;
  int tested = 0;
  int oosN = 0, oosWins = 0, oosLosses = 0;
  double oosWr = 0, oosPf = 0, oosFinal = 0;
  double efficiency = 0;
  int foldsPass = 0;
  std::string verdict = "schwach";  // robust, maessig or schwach
  std::string blurb;
  BacktestResult result;
};

// What every search returns to the store.
struct SearchOutcome {
  StrategyConfig cfg;
  BacktestResult result;
  int tested = 0;
  std::string summary;
  std::optional<WalkForwardReport> wf;
};

// Windows for n bars: none below 220, then 2 to 5 consecutive test windows ending at the last bar,
// each with a training range that ends an embargo gap before it.
std::vector<WalkForwardWindow> walkForwardFolds(std::size_t n);

// Count, wins (pnl > 0), losses, win rate, profit factor (8 when loss-free with a win) and net PnL.
TradeTally tradeTally(std::span<const Trade> trades);

// OOS net PnL relative to in-sample net PnL; 1 or 0 by the OOS sign when in-sample is not above 1e-9.
double walkForwardEfficiency(double inSampleSum, double oosSum);

// robust, maessig or schwach from the passing share of folds, the efficiency and the OOS tally.
std::string walkForwardVerdict(double passShare, double efficiency, const TradeTally& oos);

// German label of a verdict id ("robust", "mäßig robust", "schwach / überangepasst").
std::string walkForwardVerdictLabel(const std::string& verdict);

// A result made of these trades alone over the span [from, to], as the walk-forward OOS result.
BacktestResult tradesResult(const StrategyConfig& cfg, std::vector<Trade> trades, std::int64_t from,
                            std::int64_t to);

// The same configuration run on every window: OOS trades, efficiency, verdict and blurb.
WalkForwardReport walkForward(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev);
WalkForwardReport walkForward(const StrategyConfig& cfg, std::span<const Bar> bars);

// The user's check: walk-forward on searchSample, renamed "<name> WF", OOS trades as result.
SearchOutcome walkForwardCheck(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev);

struct WalkForwardScore {
  double score = 0;  // minus infinity with fewer than 6 OOS trades
  int tested = 0;
  WalkForwardReport wf;
};
WalkForwardScore walkForwardScore(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev);
// The score formula on a finished report (capital of the configuration).
double walkForwardScoreOf(const WalkForwardReport& wf, double capital);

struct WalkForwardPick {
  StrategyConfig cfg;
  BacktestResult result;
  double score = 0;
  int tested = 0;
  WalkForwardReport wf;
};
// The candidate with the strictly highest walk-forward score (first on ties; cfg alone when the
// list is empty), with one more backtest of it on the same bars, run as `resultRun` says (a caller
// that publishes another run of the pick reads only its figures).
WalkForwardPick pickByWalkForward(const StrategyConfig& cfg, std::span<const Bar> bars,
                                  std::span<const StrategyConfig> candidates, Evaluator& ev,
                                  const RunOptions& resultRun = {});

}  // namespace lodrin
