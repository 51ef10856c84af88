#pragma once
#include <span>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/prepared_series.h"
#include "core/engine/result.h"

namespace lodrin {

// How much of the trade list a run returns. The counts, sums and rates of the result are the
// same whatever is chosen.
enum class TradeDetail {
  Records,  // every trade record, as the trade log shows it
  Numbers,  // every trade record without its `id` text (left empty)
  None,     // no trade list
};

// What a run returns besides its figures. The desk shows curves and trade records; a search reads
// the figures (and at most the trades' numbers) and skips the rest.
struct RunOptions {
  bool curves = true;  // `equity` and `buyhold`, thinned for the charts; empty when false
  TradeDetail trades = TradeDetail::Records;
};

// Every figure of the result, bit for bit as a full run gives them; no curves, no trades.
inline constexpr RunOptions kFiguresOnly{false, TradeDetail::None};

// Deterministic simulation of the configuration on exactly these bars (no window cut; bars before
// the configuration's window start only warm the indicators up). Never throws on market data.
BacktestResult runBacktest(std::span<const Bar> bars, const StrategyConfig& cfg, const RunOptions& options = {});

// The same run on series prepared beforehand: `normalized` must be normalizeConfig's output and
// `series` prepareSeries(bars, normalized) (or equal to it). Lets a search reuse series across
// candidates that share them.
BacktestResult runBacktestPrepared(std::span<const Bar> bars, const StrategyConfig& normalized,
                                   const PreparedSeries& series, const RunOptions& options = {});

}  // namespace lodrin
