// `lookahead`: re-runs the configuration on copies of the bars cut after trade entries and reports
// whether any trade closed before a cut came out differently (something read the future).
#include <charconv>
#include <stdexcept>
#include <string>

#include "cli/command.h"
#include "cli/run_input.h"
#include "core/json/lookahead_json.h"
#include "core/research/lookahead.h"

namespace lodrin::cli {
namespace {

constexpr const char* kUsage = "lookahead [--bars FILE | --data DIR] --config CFG.json [--cuts N]";

int cutsOption(const Args& args) {
  if (!hasFlag(args, "--cuts")) return kLookaheadCuts;
  const std::string text = option(args, "--cuts");
  int cuts = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), cuts);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || cuts < 1 || cuts > kMaxLookaheadCuts)
    throw std::invalid_argument("--cuts erwartet eine ganze Zahl von 1 bis " + std::to_string(kMaxLookaheadCuts) + ".");
  return cuts;
}

int lookaheadCommand(const Args& args) {
  return guarded(kUsage, [&] {
    const int cuts = cutsOption(args);
    const StrategyConfig cfg = readConfigFile(requireConfigPath(args));
    const RunBars run = barsForRun(args, cfg);
    SearchOptions options;
    options.threads = hardwareThreads();
    options.tradeFrom = run.tradeFrom;
    Evaluator ev(options);
    printJson(lookaheadReportToJson(lookaheadCheck(cfg, run.bars, ev, cuts)));
    return 0;
  });
}

const bool registered = registerCommand("lookahead", kUsage, lookaheadCommand);

}  // namespace
}  // namespace lodrin::cli
