#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"

namespace lodrin {

// A change to a configuration, applied in place. Searches build candidates as cfg + patch.
using ConfigPatch = std::function<void(StrategyConfig&)>;

// Every signal switch off except the EMA cross directions, which keep their values.
void signalSwitchesOff(StrategyConfig& cfg);

// The candidate signal sets of the searches: cfg's own signals (empty patch), the 45 hand-picked
// templates, then one per catalog pattern.
std::vector<ConfigPatch> signalTemplates(const StrategyConfig& cfg);

// Key that is equal for two configurations exactly when they trade alike in every search: the
// switched-on families with the parameters they read, stop, exits, directions and leverage.
std::string configFingerprint(const StrategyConfig& cfg);

// The refinement moves of Auto-Tune around cfg (stop, take-profit, cooldown, trail, exits, filters,
// EMA and Heikin-Ashi variants), in order.
std::vector<ConfigPatch> variationPatches(const StrategyConfig& cfg);

}  // namespace lodrin
