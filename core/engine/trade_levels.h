#pragma once
// The levels a trade started with, for drawing it on the price chart: the initial stop (before any
// break-even or trailing move) and the take-profit. Both are read back from the run's own records,
// so the chart never needs a second simulation.
#include <optional>
#include <span>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/prepared_series.h"
#include "core/engine/result.h"

namespace lodrin {

struct TradeLevels {
  std::optional<double> stop;        // none when the trade's R multiple is 0 (its risk cannot be read back)
  std::optional<double> takeProfit;  // none when the configuration sets none
};

// Levels of each trade of a run of `normalized` on `bars` (`series` its prepared series), in trade order.
std::vector<TradeLevels> tradeLevels(std::span<const Bar> bars, const StrategyConfig& normalized,
                                     const PreparedSeries& series, std::span<const Trade> trades);

}  // namespace lodrin
