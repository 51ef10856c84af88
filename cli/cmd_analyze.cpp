// `analyze`: the trade analysis of one run on a file's bars, with its trades marked by rule or id.
#include <algorithm>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/command.h"
#include "cli/run_input.h"
#include "core/engine/backtest.h"
#include "core/json/analysis_json.h"
#include "core/research/analysis_csv.h"
#include "core/research/recipe_test.h"
#include "core/research/recipes.h"
#include "core/research/trade_features.h"

namespace lodrin::cli {
namespace {

constexpr const char* kUsage =
    "analyze features|suggest|csv|test-recipes [--bars FILE | --data DIR] --config CFG.json "
    "--mark winners|losers|all|ID,ID… [--recipe ID]";

// The run's trades the marks name, in the result's order; unknown ids are ignored.
std::vector<Trade> markedTrades(const std::vector<Trade>& trades, const std::string& mark) {
  std::vector<Trade> out;
  if (mark == "winners" || mark == "losers" || mark == "all") {
    // For "winners" a trade is kept when pnl > 0 and for "losers" when it is not, so a trade with
    // pnl exactly 0 counts as a loser.
    for (const Trade& t : trades)
      if (mark == "all" || (mark == "winners") == (t.pnl > 0)) out.push_back(t);
    return out;
  }
  // Any other mark is a comma list of ids: empty pieces are skipped and repeats collapse, so
  // "7,,3,7" selects ids 3 and 7, still returned in the result's order.
  std::set<std::string> ids;
  std::stringstream list(mark);
  for (std::string id; std::getline(list, id, ',');)
    if (!id.empty()) ids.insert(id);
  for (const Trade& t : trades)
    if (ids.count(t.id)) out.push_back(t);
  return out;
}

int analyzeCommand(const Args& args) {
  return guarded(kUsage, [&] {
    const std::string what = args.empty() ? std::string() : args.front();
    // An empty argument list leaves `what` empty, which fails this check.
    if (what != "features" && what != "suggest" && what != "csv" && what != "test-recipes")
      throw std::invalid_argument("Unbekannte Analyse: " + what);
    const std::string recipe = option(args, "--recipe");
    // The recipe id is checked before the config and bars are read, so a wrong id fails without
    // running a backtest.
    if (!recipe.empty() && std::find(recipeIds().begin(), recipeIds().end(), recipe) == recipeIds().end())
      throw std::invalid_argument("Unbekanntes Rezept: " + recipe);
    const StrategyConfig cfg = readConfigFile(requireConfigPath(args));
    const std::string mark = option(args, "--mark");
    if (mark.empty()) throw std::invalid_argument("Option --mark fehlt.");
    const RunBars run = barsForRun(args, cfg);
    const Series& bars = run.bars;
    // One backtest serves all four analyses; the marks and features are taken from its trades.
    const BacktestResult result = runBacktest(bars, cfg, run.options());
    const std::vector<Trade> marked = markedTrades(result.trades, mark);
    const std::vector<TradeFeatures> features = tradeFeatures(bars, marked);

    if (what == "features") {
      // With no marked trades the averages are written as null instead of being computed.
      const nlohmann::json averages = features.empty() ? nlohmann::json(nullptr) : averagesToJson(featureAverages(features));
      printJson({{"features", featuresToJson(features)}, {"averages", averages}});
    } else if (what == "suggest") {
      printJson(suggestionToJson(suggestFromMarks(features, cfg)));
    } else if (what == "csv") {
      std::optional<FeatureAverages> averages;
      if (!features.empty()) averages = featureAverages(features);
      std::cout << analysisCsv(features, averages);
      std::cout.flush();
      // The stream is checked after the flush, so a failed write to stdout becomes an error
      // instead of a silent exit 0.
      if (!std::cout) throw std::runtime_error("Ausgabe konnte nicht geschrieben werden.");
    } else if (features.empty()) {
      // test-recipes with no marked trades prints null and tests nothing.
      printJson(nullptr);
    } else {
      const MarkSuggestion suggestion = suggestFromMarks(features, cfg);
      const std::vector<Recipe> tried = recipesToTest(suggestion.matches, recipe);
      // The first recipe tried supplies the patch passed to testRecipes and the one echoed as
      // "patch" below.
      nlohmann::json out = recipeTestToJson(testRecipes(cfg, bars, tried.front().patch, tried));
      nlohmann::json ids = nlohmann::json::array();
      for (const Recipe& r : tried) ids.push_back(r.id);
      out["recipes"] = std::move(ids);
      out["patch"] = patchToJson(tried.front().patch);
      printJson(out);
    }
    return 0;
  });
}

const bool registered = registerCommand("analyze", kUsage, analyzeCommand);

}  // namespace
}  // namespace lodrin::cli
