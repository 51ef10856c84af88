#pragma once
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/config_patch.h"
#include "core/research/learn_recipes.h"
#include "core/research/recipe_test.h"
#include "core/research/recipes.h"
#include "core/research/trade_features.h"

namespace lodrin {

// Records of the trade analysis as JSON objects under their field names; non-finite numbers are
// written as null and read back as NaN.
nlohmann::json featuresToJson(std::span<const TradeFeatures> features);
nlohmann::json averagesToJson(const FeatureAverages& averages);
nlohmann::json patchToJson(const ConfigPatch& patch);
nlohmann::json recipeToJson(const Recipe& recipe);
nlohmann::json suggestionToJson(const MarkSuggestion& suggestion);
nlohmann::json recipeTestToJson(const RecipeTestOutcome& outcome);
nlohmann::json learnRecipesToJson(const std::vector<LearnRecipe>& cards);
nlohmann::json bookRefToJson(const BookRef& ref);

// Reads records written above back. Throws std::invalid_argument with a German message for a
// document of the wrong shape; a patch ignores fields that are not configuration fields or hold
// a value of the wrong type (as loose configuration records do).
std::vector<TradeFeatures> featuresFromJson(const nlohmann::json& json);
FeatureAverages averagesFromJson(const nlohmann::json& json);
ConfigPatch patchFromJson(const nlohmann::json& json);
// Only `id` and `patch` (what a recipe test reads).
Recipe recipeFromJson(const nlohmann::json& json);

}  // namespace lodrin
