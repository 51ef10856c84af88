#pragma once
#include <optional>
#include <span>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/research/search_runtime.h"
#include "core/research/walk_forward.h"

namespace lodrin {

// Nothing when cfg trades on the bars; otherwise the first of four ever larger relaxations that
// trades (through cfg's locks), or cfg unchanged with advice when none does.
std::optional<SearchOutcome> zeroTradeSearch(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev);
std::optional<SearchOutcome> zeroTradeSearch(const StrategyConfig& cfg, std::span<const Bar> bars);

// "Strategie verbessern": grid, signal templates and refinement fitted on the training part of the
// tuning sample, the finalists chosen by walk-forward score on the whole sample.
SearchOutcome autoTune(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev);
SearchOutcome autoTune(const StrategyConfig& cfg, std::span<const Bar> bars);

}  // namespace lodrin
