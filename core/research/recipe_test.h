#pragma once
#include <span>
#include <vector>

#include "core/config/config_patch.h"
#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/research/recipes.h"
#include "core/research/search_runtime.h"

namespace lodrin {

// What testing the recipes on the run's bars settled on.
struct RecipeTestOutcome {
  StrategyConfig cfg;  // the best candidate, or the configuration with the patch when none traded
  int nTrades = 0;
  int nWins = 0;
  double final = 0;
  int tested = 0;      // backtests run
};

// Tests the patch, the recipes' patches (the first recipe leads) and their variants on the run's
// bars (only the last 24,000 of more than 28,000), refines the best by its RSI bands and ADX
// minimum, and returns the best by wins × 3 − losses + final / capital. Each of the two stages is
// evaluated by `ev` (threads, cancellation, progress); the outcome never depends on its threads.
RecipeTestOutcome testRecipes(const StrategyConfig& cfg, std::span<const Bar> bars, const ConfigPatch& patch,
                              std::span<const Recipe> recipes, Evaluator& ev);
RecipeTestOutcome testRecipes(const StrategyConfig& cfg, std::span<const Bar> bars, const ConfigPatch& patch,
                              std::span<const Recipe> recipes);

namespace detail {

// Figures of one candidate run, all a recipe test reads.
struct CandidateRun {
  int nTrades = 0, nWins = 0, nLosses = 0;
  double final = 0;
};

// Runs every configuration on the bars as one stage of `ev`, results in the order of the
// configurations. The one place the recipe test reaches the engine.
std::vector<CandidateRun> runCandidates(std::span<const Bar> bars, std::span<const StrategyConfig> cfgs, Evaluator& ev);

// Candidate configurations of a recipe test, in test order and without duplicates.
std::vector<StrategyConfig> recipeCandidates(const StrategyConfig& cfg, const ConfigPatch& patch,
                                             std::span<const Recipe> recipes);

// Refinement variants of the best configuration (every combination except itself).
std::vector<StrategyConfig> refinementGrid(const StrategyConfig& best);

}  // namespace detail
}  // namespace lodrin
