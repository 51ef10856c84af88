/*
 * Reads each trade's opening stop and take-profit back from the run's records. The stop comes from
 * the R multiple alone. The take-profit needs the entry bar, found by binary search on time, and
 * is asked again of takeProfitPrice with the fill price and unit rebuilt from that bar.
 */
#include "core/engine/trade_levels.h"

#include <algorithm>
#include <cmath>

#include "core/engine/position.h"

namespace lodrin {

std::vector<TradeLevels> tradeLevels(std::span<const Bar> bars, const StrategyConfig& normalized,
                                     const PreparedSeries& series, std::span<const Trade> trades) {
  const RunTerms terms = runTerms(normalized);
  std::vector<TradeLevels> out(trades.size());
  for (std::size_t k = 0; k < trades.size(); ++k) {
    const Trade& t = trades[k];
    const bool isLong = t.side == "long";
    TradeLevels& levels = out[k];
    // Every record (a partial close too) has R = pnl / (its quantity × the initial stop distance).
    if (t.rMultiple != 0 && t.notional > 0) {
      // Quantity is notional / entry, so distance = pnl × entry / (R × notional); e.g. pnl 50,
      // entry 100, R 2, notional 1000 gives 2.5, a long stop at 97.5.
      const double distance = std::abs(t.pnl * t.entry / (t.rMultiple * t.notional));
      levels.stop = isLong ? t.entry - distance : t.entry + distance;
    }
    // Needs bars ascending by time; a trade whose entry time matches no bar exactly keeps no
    // take-profit.
    const auto it = std::lower_bound(bars.begin(), bars.end(), t.entryTime,
                                     [](const Bar& b, std::int64_t time) { return b.t < time; });
    if (it == bars.end() || it->t != t.entryTime) continue;
    const auto bar = static_cast<std::size_t>(it - bars.begin());
    // Divides the slippage back out of the recorded entry to get the fill price.
    const double fill = isLong ? t.entry / (1 + terms.slippage) : t.entry / (1 - terms.slippage);
    const double atr = bar < series.atr.size() ? series.atr[bar] : std::nan("");
    const double unit = normalized.useAtr && std::isfinite(atr) ? atr : fill * 0.01;
    levels.takeProfit = takeProfitPrice(normalized, series, isLong ? Side::Long : Side::Short, fill, unit, bar);
  }
  return out;
}

}  // namespace lodrin
