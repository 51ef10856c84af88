#pragma once
// "Preissprung": find the clean price legs of about a given size, read the indicators at their
// starts, switch on what agreed, derive take-profit and stop from the move and the volatility,
// refine with the best-timeframe search, and keep what the user fixed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/research/search_runtime.h"
#include "core/research/walk_forward.h"

namespace lodrin {

// One clean move: at most 13 bars, no pull-back above 32 % of the size, no CHOCH inside the run.
struct PriceLeg {
  std::string side;  // long (up-move) or short (down-move)
  std::size_t start = 0, end = 0;  // first and last bar of the leg
  double from = 0, to = 0, move = 0;
  int bars = 0;
  double retrace = 0;
  std::int64_t t0 = 0, t1 = 0;
  friend bool operator==(const PriceLeg&, const PriceLeg&) = default;
};

// Values the user fixes for the price-leg search; absent ones are derived.
struct FixedValues {
  std::optional<double> capital, leverage, tpPct, slPct;
};

// The legs of 0.85 to 1.75 × max(20, amount) in the bars, left to right, never overlapping; none below 30 bars.
std::vector<PriceLeg> findPriceLegs(std::span<const Bar> bars, double amount);

// cfg with the patch derived from the legs: every switch off, then the families that agreed at
// most leg starts, the directions the legs took, and take-profit and stop (unless fixed).
StrategyConfig legConfig(const StrategyConfig& cfg, std::span<const Bar> bars, std::span<const PriceLeg> legs,
                         double amount, const FixedValues& fixed);

// cfg with the fixed values applied (the stop capped for the leverage, then clampStop).
StrategyConfig applyFixed(const StrategyConfig& cfg, const FixedValues& fixed);

// The price-leg search on the bars (the last 40,000 when there are more than 48,000); no `wf`.
SearchOutcome priceLegSearch(const StrategyConfig& cfg, std::span<const Bar> bars, double amount,
                             const FixedValues& fixed, Evaluator& ev);

}  // namespace lodrin
