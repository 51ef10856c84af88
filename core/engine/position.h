#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/prepared_series.h"
#include "core/engine/result.h"
#include "core/engine/signals.h"
#include "core/engine/statistics.h"

namespace lodrin {

// Accounts up to this capital (USDC) are always sized with a fixed margin.
inline constexpr double kFixedMarginCapital = 100;

// Fixed-margin sizing: every position is capital × leverage, not a share of the account. Asked for
// (sizeByLeverage) or forced by a small account.
bool usesFixedMargin(const StrategyConfig& cfg);

// What a fixed-margin position puts at stake, as the screens and the bot brief state it: the
// notional (capital × leverage as set) and the money at the take-profit and at a percentage stop
// before fees; absent when the configuration has no such exit.
struct FixedMarginFigures {
  bool fixedMargin = false;
  double notional = 0;
  std::optional<double> tpGain;
  std::optional<double> slLoss;
};
FixedMarginFigures fixedMarginFigures(const StrategyConfig& cfg);

// Constants of one run, derived from the normalised configuration.
struct RunTerms {
  double feeFraction = 0;  // of the notional, on every fill
  double slippage = 0;     // fraction of the price, always against the trader
  double leverage = 1;     // effective leverage, at least 1
  bool fixedMargin = false;  // notional = capital × leverage, never compounding
  double capital = 0;
  double riskPct = 0;
  double ddThrottle = 0;
  double ddRiskMult = 1;
  double liquidation = 0;  // fixed margin: the loss share of the notional that liquidates
};

RunTerms runTerms(const StrategyConfig& cfg);

// The open position. `entry` is the fill after slippage; `initialRisk` follows partial closes.
struct Position {
  Side side = Side::Long;
  double quantity = 0;  // BTC still open
  double entry = 0;
  double stop = 0;
  std::optional<double> takeProfit;
  std::size_t entryBar = 0;
  double fees = 0;  // entry fee of the open quantity plus exit fees so far
  int barsHeld = 0;
  double initialRisk = 0;
  bool partialDone = false;
  // The result of the open quantity if it closed at `close` (before slippage and exit fee).
  double unrealised(double close) const {
    return side == Side::Long ? (close - entry) * quantity : (entry - close) * quantity;
  }
};

// Cash, marked peak and funding clock: all that a bar in a position changes when it closes nothing.
// A value, so a stretch of such bars can carry it in registers (Account::ledger, Account::settle).
struct Ledger {
  double cash = 0;
  double peak = 0;
  bool funded = false;
  std::int64_t lastFunding = 0;

  // Whether funding falls on `bar`: it carries a rate and the last charge is 7 hours back or more.
  bool fundingDue(const Bar& bar) const {
    return lodrin::fundingDue(bar, funded, lastFunding);
  }
  // Charges a due funding on `quantity` held on `side`.
  void fund(const Bar& bar, Side side, double quantity) {
    funded = true;
    lastFunding = bar.t;
    double amount = bar.f * quantity * bar.c;
    if (side == Side::Short) amount = -amount;
    cash -= amount;  // positive: a cost; negative: an income
  }
  // Raises the peak to a marked equity.
  void mark(double equity) {
    if (equity > peak) peak = equity;
  }
};

// Realised cash, the marked peak, the funding clock, the one position and the trade records.
// Every fill, fee and funding charge of a run goes through here.
class Account {
 public:
  // `detail`: how much of each close is kept as a trade record; the tally counts every close.
  Account(std::span<const Bar> bars, const RunTerms& terms, TradeDetail detail = TradeDetail::Records);

  const std::optional<Position>& position() const { return position_; }
  std::optional<Position>& position() { return position_; }
  double cash() const { return ledger_.cash; }
  double peak() const { return ledger_.peak; }
  // The ledger as a value, and back once a stretch of held bars that closed nothing has carried it.
  const Ledger& ledger() const { return ledger_; }
  void settle(const Ledger& ledger) { ledger_ = ledger; }
  // True once the cash can no longer carry a position (fixed margin: its margin and both fees; risk
  // mode: the minimum notional at full leverage). Flat cash never changes, so it stays so for the run.
  bool exhausted() const { return exhausted_; }

  // Opens at fill price F with stop S and take-profit T (both from F); false when the entry is refused
  // (no stop distance, no size, below the minimum notional, or the account is exhausted).
  bool open(std::size_t bar, Side side, double fill, double stop, std::optional<double> takeProfit,
            double riskMult);
  // Closes the whole position at X (before slippage) and writes its trade record.
  void close(std::size_t bar, double price, const char* reason);
  // Closes `share` (clamped to 0.1..0.85) of the position at X and writes a partial record.
  void closePartial(std::size_t bar, double price, double share);

  // Funding on the open position, at most once per 7 hours of bar time.
  void chargeFunding(const Bar& bar) {
    if (position_ && std::isfinite(bar.f) && bar.f != 0) fund(bar);
  }
  // Cash plus the unrealised result at `close`; raises the peak.
  double markToMarket(double close) {
    const double equity = position_ ? ledger_.cash + position_->unrealised(close) : ledger_.cash;
    ledger_.mark(equity);
    return equity;
  }
  // Whether the open position is liquidated at this close, given the marked equity.
  bool liquidationDue(double close, double equity) const {
    return position_ && liquidationLine(*position_).reached(position_->unrealised(close), equity);
  }
  // Where `p` (this account's open position or a copy of it) is liquidated: fixed margin when its
  // unrealised result falls to a share of the notional, risk mode when the equity falls to 5 % of
  // the capital.
  struct LiquidationLine {
    bool onUnrealised;
    double level;
    bool reached(double unrealised, double equity) const {
      return onUnrealised ? unrealised <= level : equity <= level;
    }
  };
  LiquidationLine liquidationLine(const Position& p) const {
    if (terms_.fixedMargin) return {true, -(p.quantity * p.entry * terms_.liquidation)};
    return {false, terms_.capital * 0.05};
  }
  // An isolated position never loses more than the account holds: after a liquidation or a stop
  // beyond the cash the account stands at zero, not below.
  void floorCashAtZero();

  const RunTradeTally& tally() const { return tally_; }
  std::vector<Trade> takeTrades() { return std::move(trades_); }

 private:
  double exitPrice(double price) const;
  void fund(const Bar& bar);
  // Counts the close and keeps its trade record as `detail_` asks.
  void book(std::size_t bar, double exit, double notional, double pnl, double rMultiple, const char* reason,
            bool partial);

  std::span<const Bar> bars_;
  RunTerms terms_;
  TradeDetail detail_;
  Ledger ledger_;
  bool exhausted_ = false;
  std::optional<Position> position_;
  RunTradeTally tally_;
  std::vector<Trade> trades_;
};

// Nearest take-profit for fill price P (before slippage) and ATR unit u at bar i, or none.
std::optional<double> takeProfitPrice(const StrategyConfig& cfg, const PreparedSeries& series, Side side,
                                      double fill, double unit, std::size_t bar);

}  // namespace lodrin
