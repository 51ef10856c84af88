// Trade-analysis operations of the bridge: the entry context of marked trades on a run's bars,
// the recipe suggestion, the analysis CSV, the recipe test and the learn cards.
#include <optional>
#include <string>
#include <vector>

#include "core/json/analysis_json.h"
#include "core/json/config_json.h"
#include "core/json/result_json.h"
#include "core/research/analysis_csv.h"
#include "core/research/learn_recipes.h"
#include "core/research/recipe_test.h"
#include "core/research/recipes.h"
#include "core/research/trade_features.h"
#include "wasm/ops.h"

namespace lodrin::bridge {

Operations analysisOps() {
  return {
      {"analysisFeatures",
       [](const json& req) -> json {
         std::vector<Trade> trades;
         for (const json& t : req.at("trades")) trades.push_back(tradeFromJson(t));
         const std::vector<TradeFeatures> features = tradeFeatures(*handleBars(req.at("handle")), trades);
         return {{"features", featuresToJson(features)},
                 {"averages", features.empty() ? json(nullptr) : averagesToJson(featureAverages(features))}};
       }},
      {"suggestFromMarks",
       [](const json& req) -> json {
         return suggestionToJson(suggestFromMarks(featuresFromJson(req.at("features")), completeConfig(req.at("cfg"))));
       }},
      {"analysisCsv",
       [](const json& req) -> json {
         std::optional<FeatureAverages> averages;
         if (req.contains("averages") && !req.at("averages").is_null()) averages = averagesFromJson(req.at("averages"));
         return analysisCsv(featuresFromJson(req.at("features")), averages);
       }},
      {"testRecipes",
       [](const json& req) -> json {
         // The picked recipe (else the best match) and the next matches, as "Freigeben und anwenden" tests them.
         std::vector<Recipe> matches;
         for (const json& r : req.at("matches")) matches.push_back(recipeFromJson(r));
         const json& picked = req.contains("picked") ? req.at("picked") : json();
         const std::vector<Recipe> tried = recipesToTest(matches, picked.is_string() ? picked.get<std::string>() : "");
         if (tried.empty()) throw std::invalid_argument("Keine Rezepte zum Testen.");
         const SharedSeries bars = handleBars(req.at("handle"));
         // Scored like the run that follows: trades only from the window's start, the lead warms up.
         SearchOptions options;
         options.tradeFrom = tradeFromArg(req);
         Evaluator ev(options);
         return recipeTestToJson(testRecipes(completeConfig(req.at("cfg")), *bars, tried.front().patch, tried, ev));
       }},
      {"learnRecipes",
       [](const json&) -> json {
         return {{"cards", learnRecipesToJson(learnRecipes())}, {"bookRef", bookRefToJson(bookRef())}};
       }},
      {"learnRecipePatch",
       [](const json& req) -> json { return patchToJson(learnRecipePatch(req.at("id").get<std::string>())); }},
  };
}

}  // namespace lodrin::bridge
