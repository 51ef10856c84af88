// `search …`: the goal searches and the price-leg search on a file's bars or on the built-in
// datasets, evaluated on --threads threads (the output never depends on them). Targets the desk
// refuses are refused here with the desk's message (exit 1).
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "cli/command.h"
#include "cli/run_input.h"
#include "core/json/json_errors.h"
#include "core/json/research_json.h"
#include "core/research/goal_searches.h"
#include "core/research/price_legs.h"
#include "core/text/fixed_point.h"

namespace lodrin::cli {
namespace {

constexpr const char* kSearchUsage =
    "search winrate --target T | winloss --wins W --losses L | besttf | streak [--ignore-locks] | wf | "
    "legs --amount A [--fixed JSON] [--bars FILE | --data DIR] --config CFG.json [--threads N]";

// The number of "--name X"; wrong usage when missing or not a number.
double numberOption(const Args& args, const std::string& name) {
  // A missing option yields empty text, which is refused like any text that is not entirely a
  // finite number; from_chars also reads "inf" and "nan", and the finiteness test refuses them.
  const std::string text = option(args, name);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw std::invalid_argument(name + " erwartet eine Zahl.");
  return value;
}

// {"capital": …, "leverage": …, "tpPct": …, "slPct": …}, each optional and a number.
FixedValues fixedOption(const Args& args) {
  FixedValues fixed;
  // Without --fixed every value stays unset.
  if (!hasFlag(args, "--fixed")) return fixed;
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(option(args, "--fixed"));
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument("--fixed ist kein JSON: " + germanJsonError(e));
  }
  if (!doc.is_object()) throw std::invalid_argument("--fixed erwartet ein JSON-Objekt.");
  // A missing key leaves its value unset; a present key must be a JSON number, so {"capital":
  // "5000"} is refused.
  auto read = [&](const char* key, std::optional<double>& into) {
    if (!doc.contains(key)) return;
    if (!doc[key].is_number()) throw std::invalid_argument(std::string("--fixed: \"") + key + "\" ist keine Zahl.");
    into = doc[key].get<double>();
  };
  read("capital", fixed.capital);
  read("leverage", fixed.leverage);
  read("tpPct", fixed.tpPct);
  read("slPct", fixed.slPct);
  return fixed;
}

SearchOutcome runSearch(const std::string& what, const Args& args, const StrategyConfig& cfg) {
  // Each numeric search checks its inputs before any bars are loaded, so a bad target costs no
  // data read.
  if (what == "winrate") {
    const double target = numberOption(args, "--target");
    // The range refusal is thrown as runtime_error, apart from the invalid_argument used for wrong
    // usage; targets of 19.9 or 96 are refused.
    if (!(target >= 20 && target <= 95)) throw std::runtime_error("Wunsch-WR zwischen 20 und 95 eintragen.");
    const RunBars run = barsForRun(args, cfg);
    Evaluator ev(searchOptions(args, run));
    return winRateSearch(cfg, run.bars, target, ev);
  }
  if (what == "winloss") {
    // Both counts go through roundHalfUp before the checks, and the pair must name at least 6
    // trades: 4 wins and 2 losses pass, 4 and 1 do not.
    const double wins = roundHalfUp(numberOption(args, "--wins")), losses = roundHalfUp(numberOption(args, "--losses"));
    if (!(wins >= 1 && losses >= 0 && wins + losses >= 6))
      throw std::runtime_error("WINS mindestens 1, LOSS mindestens 0, zusammen mindestens 6 Trades.");
    const RunBars run = barsForRun(args, cfg);
    Evaluator ev(searchOptions(args, run));
    return winLossSearch(cfg, run.bars, wins, losses, ev);
  }
  if (what == "legs") {
    const double amount = roundHalfUp(numberOption(args, "--amount"));
    // --fixed is parsed before the amount is range-checked, so malformed JSON is reported even
    // when the amount is also out of range.
    const FixedValues fixed = fixedOption(args);
    if (!(amount >= 20 && amount <= 20000)) throw std::runtime_error("Kurssprung zwischen 20 und 20 000 USDC eintragen.");
    const RunBars run = barsForRun(args, cfg);
    Evaluator ev(searchOptions(args, run));
    return priceLegSearch(cfg, run.bars, amount, fixed, ev);
  }
  // The remaining searches take no numbers, so the bars are loaded at once.
  const RunBars run = barsForRun(args, cfg);
  Evaluator ev(searchOptions(args, run));
  if (what == "besttf") return bestTimeframeSearch(cfg, run.bars, ev);
  if (what == "streak") return winStreakSearch(cfg, run.bars, hasFlag(args, "--ignore-locks"), ev);
  // Only "wf" reaches here, since searchCommand admits just the six names.
  return walkForwardSearch(cfg, run.bars, ev);
}

int searchCommand(const Args& args) {
  return guarded(kSearchUsage, [&] {
    const std::string what = args.empty() ? std::string() : args[0];
    if (what != "winrate" && what != "winloss" && what != "besttf" && what != "streak" && what != "wf" && what != "legs")
      throw std::invalid_argument("Unbekannte Suche \"" + what + "\".");
    const StrategyConfig cfg = readConfigFile(requireConfigPath(args));
    printJson(searchOutcomeToJson(runSearch(what, args, cfg)));
    return 0;
  });
}

const bool registered = registerCommand("search", kSearchUsage, searchCommand);

}  // namespace
}  // namespace lodrin::cli
