#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lodrin {

// One closed position or one partial close, in the order of closing.
struct Trade {
  std::string id;       // entry bar time, side and running number; unique within a result
  std::string side;     // "long" or "short"
  std::int64_t entryTime = 0;
  std::int64_t exitTime = 0;
  double entry = 0;     // after slippage
  double exit = 0;      // after slippage
  double notional = 0;  // closed quantity × entry price
  double margin = 0;    // notional / effective leverage
  double pnl = 0;       // after entry and exit fees, without funding
  double rMultiple = 0;
  int barsHeld = 0;
  std::string reason;   // stop, take_profit, time_stop, signal_exit, partial, liquidation, eod_flatten
  friend bool operator==(const Trade&, const Trade&) = default;
};

struct EquityPoint {
  std::int64_t t = 0;
  double v = 0;
  friend bool operator==(const EquityPoint&, const EquityPoint&) = default;
};

struct BacktestResult {
  std::string name;
  std::vector<EquityPoint> equity;
  std::vector<EquityPoint> buyhold;
  std::vector<Trade> trades;
  double initial = 0;
  double final = 0;
  double totalReturn = 0;
  double cagr = 0;
  double maxDd = 0;
  double sharpe = 0;
  double calmar = 0;
  double winRate = 0;
  double profitFactor = 0;
  double avgR = 0;
  double longPnl = 0;
  double shortPnl = 0;
  int longN = 0;
  int shortN = 0;
  int nTrades = 0;
  int nWins = 0;
  int nLosses = 0;
  // Bar time of the first entry the account could no longer carry; no trade opens after it.
  std::optional<std::int64_t> exhaustedAt;
  friend bool operator==(const BacktestResult&, const BacktestResult&) = default;
};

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
  // First tradable time (seconds): bars before it only warm the indicators up. No setup is
  // evaluated before it, and the figures, the equity curve and buy-and-hold start at its first
  // bar. The default makes every bar tradable.
  std::int64_t tradeFrom = std::numeric_limits<std::int64_t>::min();
};

// Every figure of the result, bit for bit as a full run gives them; no curves, no trades.
inline constexpr RunOptions kFiguresOnly{false, TradeDetail::None};

struct MonteCarloBandPoint {
  int i = 0;
  double p5 = 0, p50 = 0, p95 = 0;
  friend bool operator==(const MonteCarloBandPoint&, const MonteCarloBandPoint&) = default;
};

struct MonteCarloBin {
  double mid = 0;
  double share = 0;
  friend bool operator==(const MonteCarloBin&, const MonteCarloBin&) = default;
};

struct MonteCarloResult {
  int nPaths = 0;
  double pProfit = 0;
  double pRuin = 0;
  double medianFinal = 0;
  double p5Final = 0;
  double medianDd = 0;
  std::vector<MonteCarloBandPoint> band;
  std::vector<MonteCarloBin> hist;
  std::string verdict;  // "robust", "maessig" or "schwach"
  std::string blurb;
  friend bool operator==(const MonteCarloResult&, const MonteCarloResult&) = default;
};

}  // namespace lodrin
