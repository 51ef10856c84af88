// `walkforward` and `research …`: the walk-forward report and the tuning searches on a file's bars
// or on the built-in datasets, evaluated on --threads threads (the output never depends on them).
#include <stdexcept>
#include <string>

#include "cli/command.h"
#include "cli/run_input.h"
#include "core/json/research_json.h"
#include "core/research/auto_tune.h"
#include "core/research/robustness.h"
#include "core/research/tuning.h"
#include "core/research/walk_forward.h"

namespace lodrin::cli {
namespace {

constexpr const char* kWalkForwardUsage = "walkforward [--bars FILE | --data DIR] --config CFG.json [--threads N]";
constexpr const char* kResearchUsage =
    "research hints|zerotrade|autotune|wfcheck|neighbours [--bars FILE | --data DIR] --config CFG.json [--threads N]";

// walkforward takes no search name; it reads the config, loads the bars and prints the report.
int walkForwardCommand(const Args& args) {
  return guarded(kWalkForwardUsage, [&] {
    const StrategyConfig cfg = readConfigFile(requireConfigPath(args));
    const RunBars run = barsForRun(args, cfg);
    const Series& bars = run.bars;
    Evaluator ev(searchOptions(args, run));
    printJson(walkForwardReportToJson(walkForward(cfg, bars, ev)));
    return 0;
  });
}

int researchCommand(const Args& args) {
  return guarded(kResearchUsage, [&] {
    const std::string what = args.empty() ? std::string() : args[0];
    // The search name is checked before the config file is read, so an unknown name fails without
    // loading anything.
    if (what != "hints" && what != "zerotrade" && what != "autotune" && what != "wfcheck" && what != "neighbours")
      throw std::invalid_argument("Unbekannte Suche \"" + what + "\".");
    const StrategyConfig cfg = readConfigFile(requireConfigPath(args));
    const RunBars run = barsForRun(args, cfg);
    const Series& bars = run.bars;
    // One evaluator serves whichever search is chosen below.
    Evaluator ev(searchOptions(args, run));
    if (what == "hints") {
      printJson(tuneHintsToJson(computeTuneHints(cfg, bars, ev)));
    } else if (what == "zerotrade") {
      const auto outcome = zeroTradeSearch(cfg, bars, ev);
      // zeroTradeSearch may produce no outcome; that case prints JSON null rather than an error.
      printJson(outcome ? searchOutcomeToJson(*outcome) : nlohmann::json(nullptr));
    } else if (what == "autotune") {
      printJson(searchOutcomeToJson(autoTune(cfg, bars, ev)));
    } else if (what == "wfcheck") {
      printJson(searchOutcomeToJson(walkForwardCheck(cfg, bars, ev)));
    } else {
      // Only "neighbours" can reach here, since the check above admits no other name.
      printJson(neighbourCheckToJson(neighbourStability(cfg, bars, ev)));
    }
    return 0;
  });
}

// research is registered only if the walkforward registration returns true, by the short-circuit
// of &&.
const bool registered = registerCommand("walkforward", kWalkForwardUsage, walkForwardCommand) &&
                        registerCommand("research", kResearchUsage, researchCommand);

}  // namespace
}  // namespace lodrin::cli
