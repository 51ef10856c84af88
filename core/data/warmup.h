#pragma once
#include <span>
#include <string_view>

#include "core/config/strategy_config.h"

namespace lodrin {

// One switch whose indicators need bars before their first usable value, with its term in bars of
// the configuration's timeframe. The list is the one both warm-up counts read: the lead a window
// cut hands to the engine (warmupBars) and the engine's own warm-up index, so a window's first bar
// is always the first bar the engine may trade on.
struct WarmupTerm {
  std::string_view switchName;
  bool StrategyConfig::*on;
  double (*bars)(const StrategyConfig& cfg);
};

// Every warm-up term, one row per switch (the five market-structure switches share their term).
std::span<const WarmupTerm> warmupTerms();

// Every count has at least this many bars, and a margin of kWarmupMargin on top.
inline constexpr double kWarmupFloor = 30;
inline constexpr double kWarmupMargin = 5;

// What a term that is not a number does to the count.
enum class MissingTerm {
  Spoils,  // the count is not a number (the engine then never evaluates a setup)
  Ignored  // the term counts as 0 (a lead must be a number of bars)
};

// The largest term of the switched-on rows and the floor, plus the margin.
double warmupLength(const StrategyConfig& cfg, MissingTerm missing);

}  // namespace lodrin
