// The goal searches of the experimental panel and the price-leg search, on bars handed over as
// one block in module memory. Like the other searches they run in the research worker and report their progress.
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/json/config_json.h"
#include "core/json/research_json.h"
#include "core/research/goal_searches.h"
#include "core/research/price_legs.h"
#include "wasm/ops.h"

namespace lodrin::bridge {
namespace {

double numberArg(const json& args, const char* key) {
  if (!args.contains(key) || !args.at(key).is_number()) throw std::invalid_argument(std::string("Suchwert \"") + key + "\" fehlt.");
  return args.at(key).get<double>();
}

// Fixed values of the price-leg search; a value that is absent or not a number is not fixed.
FixedValues fixedArg(const json& args) {
  FixedValues fixed;
  if (!args.contains("fixed") || !args.at("fixed").is_object()) return fixed;
  const json& f = args.at("fixed");
  auto read = [&](const char* key, std::optional<double>& into) {
    if (f.contains(key) && f.at(key).is_number()) into = f.at(key).get<double>();
  };
  read("capital", fixed.capital);
  read("leverage", fixed.leverage);
  read("tpPct", fixed.tpPct);
  read("slPct", fixed.slPct);
  return fixed;
}

json goalSearch(const json& req) {
  const std::string search = req.at("search").get<std::string>();
  const StrategyConfig cfg = completeConfig(req.at("cfg"));
  const Series bars = blockBars(req.at("bars"));
  const json args = req.value("args", json::object());
  if (bars.empty()) throw std::invalid_argument("Keine Kerzen im gewählten Zeitraum.");
  Evaluator ev(reportingSearchOptions(req));
  if (search == "winrate") return searchOutcomeToJson(winRateSearch(cfg, bars, numberArg(args, "target"), ev));
  if (search == "winloss")
    return searchOutcomeToJson(winLossSearch(cfg, bars, numberArg(args, "wins"), numberArg(args, "losses"), ev));
  if (search == "besttf") return searchOutcomeToJson(bestTimeframeSearch(cfg, bars, ev));
  if (search == "streak")
    return searchOutcomeToJson(winStreakSearch(cfg, bars, args.value("ignoreLocks", false), ev));
  if (search == "wfsearch") return searchOutcomeToJson(walkForwardSearch(cfg, bars, ev));
  if (search == "legs")
    return searchOutcomeToJson(priceLegSearch(cfg, bars, numberArg(args, "amount"), fixedArg(args), ev));
  throw std::invalid_argument("Unbekannte Suche: " + search);
}

}  // namespace

Operations goalOps() { return {{"goalSearch", goalSearch}}; }

}  // namespace lodrin::bridge
