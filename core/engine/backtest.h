#pragma once
#include <span>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/prepared_series.h"
#include "core/engine/result.h"

namespace lodrin {

// Deterministic simulation of the configuration on exactly these bars (no window cut; bars before
// `options.tradeFrom` only warm the indicators up). Never throws on market data.
BacktestResult runBacktest(std::span<const Bar> bars, const StrategyConfig& cfg, const RunOptions& options = {});

// The same run, taking the indicator series from a search's memo where it has them.
BacktestResult runBacktest(std::span<const Bar> bars, const StrategyConfig& cfg, SeriesMemo* memo,
                           const RunOptions& options = {});

// The same run on series prepared beforehand: `normalized` must be normalizeConfig's output and
// `series` prepareSeries(bars, normalized) (or equal to it). Lets a search reuse series across
// candidates that share them.
BacktestResult runBacktestPrepared(std::span<const Bar> bars, const StrategyConfig& normalized,
                                   const PreparedSeries& series, const RunOptions& options = {});

}  // namespace lodrin
