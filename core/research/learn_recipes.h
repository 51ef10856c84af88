#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config_patch.h"

namespace lodrin {

// A learn card explaining one of the desk's own setups.
struct LearnRecipe {
  std::string id;
  std::string kicker;
  std::string title;
  std::string blurb;
  std::array<std::string, 4> steps;
  std::array<std::string, 3> takeaways;
};

// The six learn cards, in display order.
const std::vector<LearnRecipe>& learnRecipes();

// The rule set a card applies; empty for an id without one (then nothing is applied).
ConfigPatch learnRecipePatch(std::string_view id);

}  // namespace lodrin
