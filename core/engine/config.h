#pragma once
#include <string>
#include <vector>

#include "core/config/strategy_config.h"

namespace lodrin {

// Normalised copy of a typed record: the numeric "unless greater than ..." rules, htfMode, haEmaEntry
// fallbacks, then clampStop. (Records read from JSON go through the loose reader in core/json first.)
StrategyConfig normalizeConfig(const StrategyConfig& cfg);

// Fee percent by the fee rule: feePct if > 0, else legacy feeBps (/100 when > 0.5), else 0.0432.
double feePercent(const StrategyConfig& cfg);

// Copy with stopAtr clamped to the take-profit and, for percent stops, to the safe stop of the leverage.
StrategyConfig clampStop(const StrategyConfig& cfg);

// `next` with the fields of current's closed locks taken from `current`, then clampStop.
StrategyConfig applyLocked(const StrategyConfig& current, const StrategyConfig& next);

StrategyConfig baseConfig();
StrategyConfig emptyConfig();
StrategyConfig clearedConfig();

struct Preset {
  std::string id;
  std::string label;
  StrategyConfig cfg;
};
const std::vector<Preset>& presets();

// Leverage table helpers (percent values unless named Fraction).
double roundLiqPct(double pct);
double liqDistancePct(double leverage);
double liqFraction(double leverage);
double safeStopPct(double leverage);
double safeStopFraction(double leverage);
double clampStopPct(double stopPct, double leverage);
std::string formatLiqPct(double leverage);

}  // namespace lodrin
