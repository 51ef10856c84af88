#pragma once
#include <span>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/result.h"

namespace lodrin {

// Deterministic simulation of the configuration on exactly these bars (no window cut; bars before
// the configuration's window start only warm the indicators up). Never throws on market data.
BacktestResult runBacktest(std::span<const Bar> bars, const StrategyConfig& cfg);

}  // namespace lodrin
