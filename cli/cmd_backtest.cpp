// `backtest` and `montecarlo`: one run of the engine on a file's bars or on the built-in datasets.
#include <charconv>
#include <iostream>
#include <stdexcept>
#include <string>

#include "cli/command.h"
#include "cli/run_input.h"
#include "core/engine/backtest.h"
#include "core/engine/statistics.h"
#include "core/json/result_json.h"

namespace lodrin::cli {
namespace {

// Used only when --paths is absent; a --paths present without a value is refused below.
constexpr int kDefaultPaths = 2000;
constexpr int kMaxPaths = kMaxMonteCarloPaths;
// A separate exit code, so callers can tell too few trades apart from the other exit codes.
constexpr int kExitNoSpread = 3;

int pathsOption(const Args& args) {
  if (!hasFlag(args, "--paths")) return kDefaultPaths;
  const std::string text = option(args, "--paths");
  int paths = 0;
  // from_chars must consume the whole text, so "12x", "+5" and "" are refused, as is any count
  // outside 1 to kMaxPaths.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), paths);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || paths < 1 || paths > kMaxPaths)
    throw std::invalid_argument("--paths erwartet eine ganze Zahl von 1 bis " + std::to_string(kMaxPaths) + ".");
  return paths;
}

constexpr const char* kBacktestUsage = "backtest [--bars FILE | --data DIR] --config CFG.json";
constexpr const char* kMonteCarloUsage = "montecarlo [--bars FILE | --data DIR] --config CFG.json [--paths N]";

int backtestCommand(const Args& args) {
  return guarded(kBacktestUsage, [&] {
    const StrategyConfig cfg = readConfigFile(requireConfigPath(args));
    const RunBars run = barsForRun(args, cfg);
    printJson(resultToJson(runBacktest(run.bars, cfg, run.options())));
    return 0;
  });
}

int monteCarloCommand(const Args& args) {
  return guarded(kMonteCarloUsage, [&] {
    // --paths is parsed first, so a bad count fails before the config and bars are loaded.
    const int paths = pathsOption(args);
    const StrategyConfig cfg = readConfigFile(requireConfigPath(args));
    const RunBars run = barsForRun(args, cfg);
    const BacktestResult result = runBacktest(run.bars, cfg, run.options());
    const auto spread = monteCarloChecked(cfg, result, paths);
    // An empty result means the run had too few trades for the spread; nothing is printed on
    // stdout.
    if (!spread) {
      std::cerr << "Zu wenig Trades für Monte Carlo (mindestens 6).\n";
      return kExitNoSpread;
    }
    printJson(monteCarloToJson(*spread));
    return 0;
  });
}

// && short-circuits, so montecarlo is registered only if the backtest registration returns true.
const bool registered = registerCommand("backtest", kBacktestUsage, backtestCommand) &&
                        registerCommand("montecarlo", kMonteCarloUsage, monteCarloCommand);

}  // namespace
}  // namespace lodrin::cli
