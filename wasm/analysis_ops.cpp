// Trade-analysis operations of the bridge: the entry context of marked trades on a run's bars,
// the recipe suggestion, the analysis CSV, the recipe test and the learn cards.
#include "wasm/analysis_ops.h"

#include <vector>

#include "core/json/analysis_json.h"
#include "core/json/config_json.h"
#include "core/json/result_json.h"
#include "core/research/analysis_csv.h"
#include "core/research/learn_recipes.h"
#include "core/research/recipe_test.h"
#include "core/research/recipes.h"
#include "core/research/trade_features.h"

using nlohmann::json;

namespace lodrin::bridge {

std::optional<json> analysisOps(const std::string& op, const json& req,
                                const std::function<SharedSeries(int)>& barsOf) {
  if (op == "analysisFeatures") {
    std::vector<Trade> trades;
    for (const json& t : req.at("trades")) trades.push_back(tradeFromJson(t));
    const std::vector<TradeFeatures> features = tradeFeatures(*barsOf(req.at("handle").get<int>()), trades);
    return json{{"features", featuresToJson(features)},
                {"averages", features.empty() ? json(nullptr) : averagesToJson(featureAverages(features))}};
  }
  if (op == "suggestFromMarks")
    return suggestionToJson(suggestFromMarks(featuresFromJson(req.at("features")), completeConfig(req.at("cfg"))));
  if (op == "analysisCsv") {
    std::optional<FeatureAverages> averages;
    if (req.contains("averages") && !req.at("averages").is_null()) averages = averagesFromJson(req.at("averages"));
    return analysisCsv(featuresFromJson(req.at("features")), averages);
  }
  if (op == "testRecipes") {
    std::vector<Recipe> matches;
    for (const json& r : req.at("matches")) matches.push_back(recipeFromJson(r));
    const std::string picked = req.contains("picked") && req.at("picked").is_string() ? req.at("picked").get<std::string>() : "";
    const std::vector<Recipe> tried = recipesToTest(matches, picked);
    if (tried.empty()) throw std::invalid_argument("Keine Rezepte zum Testen.");
    const SharedSeries bars = barsOf(req.at("handle").get<int>());
    return recipeTestToJson(testRecipes(completeConfig(req.at("cfg")), *bars, tried.front().patch, tried));
  }
  if (op == "learnRecipes") return json{{"cards", learnRecipesToJson(learnRecipes())}, {"bookRef", bookRefToJson(bookRef())}};
  if (op == "learnRecipePatch") return patchToJson(learnRecipePatch(req.at("id").get<std::string>()));
  return std::nullopt;
}

}  // namespace lodrin::bridge
