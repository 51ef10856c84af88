/*
 * Sizes, opens, closes and books the single position of a backtest account. runTerms turns the
 * configuration into per-run constants; Account::open applies entry slippage, tightens the stop
 * under fixed margin, sizes the position and charges the entry fee. close and closePartial apply
 * exit slippage and fees, credit the cash and pass the result to book. book updates the tally and,
 * depending on detail_, writes a trade record. takeProfitPrice picks the nearest of the configured
 * targets.
 */
#include "core/engine/position.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/engine/config.h"
#include "core/indicators/percent.h"

namespace lodrin {
namespace {

// Lowest notional any entry may have; the risk-mode minimum is never below it.
constexpr double kMinNotional = 0.5;            // USDC

const char* sideName(Side side) { return side == Side::Long ? "long" : "short"; }

}  // namespace

bool usesFixedMargin(const StrategyConfig& cfg) { return cfg.sizeByLeverage || cfg.capital <= kFixedMarginCapital; }

FixedMarginFigures fixedMarginFigures(const StrategyConfig& cfg) {
  FixedMarginFigures f;
  f.fixedMargin = usesFixedMargin(cfg);
  f.notional = cfg.capital * cfg.leverage;
  if (cfg.tpPct > 0) f.tpGain = f.notional * cfg.tpPct / 100;
  // Only a percentage stop has a fixed money loss, since an ATR stop depends on the bar; std::abs
  // turns a negative stopAtr into a positive loss.
  if (!cfg.useAtr && cfg.stopAtr > 0) f.slLoss = f.notional * std::abs(cfg.stopAtr) / 100;
  return f;
}

RunTerms runTerms(const StrategyConfig& cfg) {
  RunTerms r;
  r.feeFraction = feePercent(cfg) / 100;
  r.slippage = cfg.slipBps / 10000;
  r.leverage = std::max(1.0, cfg.leverage);
  r.fixedMargin = usesFixedMargin(cfg);
  r.capital = cfg.capital;
  r.riskPct = cfg.riskPct;
  r.ddThrottle = cfg.ddThrottle;
  r.ddRiskMult = cfg.ddRiskMult;
  r.liquidation = liqFraction(r.leverage);
  return r;
}

Account::Account(std::span<const Bar> bars, const RunTerms& terms, TradeDetail detail)
    : bars_(bars), terms_(terms), detail_(detail), ledger_{terms.capital, terms.capital} {}

bool Account::open(std::size_t bar, Side side, double fill, double stop, std::optional<double> takeProfit,
                   double riskMult) {
  const bool isLong = side == Side::Long;
  // Slippage always works against the trader: a fill of 100 with slippage 0.001 enters a long at
  // 100.1 and a short at 99.9.
  const double entry = isLong ? fill * (1 + terms_.slippage) : fill * (1 - terms_.slippage);
  if (terms_.fixedMargin) {
    // The stop must sit well inside the liquidation distance of the fixed leverage.
    const double d = entry * safeStopFraction(terms_.leverage);
    // This only ever tightens the stop: for a long entered at 100 with d = 3, a stop at 90 moves
    // up to 97, while a stop at 98 stays.
    stop = isLong ? std::max(stop, entry - d) : std::min(stop, entry + d);
  }
  const double distance = std::abs(entry - stop);
  // Written as a negation so that a NaN distance is refused as well.
  if (!(distance > 0)) return false;

  double quantity;
  if (terms_.fixedMargin) {
    quantity = terms_.capital * terms_.leverage / entry;
    // The exchange locks the margin (the capital) before the fill and takes the fees from the rest
    // of the account; an account below its margin opens nothing, and a flat account never refills.
    if (!(ledger_.cash >= terms_.capital)) {
      exhausted_ = true;
      return false;
    }
  } else {
    const double drawdown = ledger_.peak > 0 ? (ledger_.peak - ledger_.cash) / ledger_.peak : 0;
    double riskFraction = terms_.riskPct / 100 * riskMult;
    // Example: a peak of 1000 and cash of 850 give a drawdown of 0.15; with ddThrottle 10 this
    // exceeds 0.10, so the risk is multiplied by ddRiskMult.
    if (terms_.ddThrottle > 0 && drawdown > terms_.ddThrottle / 100) riskFraction *= terms_.ddRiskMult;
    const double riskQuantity = ledger_.cash * riskFraction / distance;
    const double leverageCap = ledger_.cash * terms_.leverage / entry;
    // Example: cash 1000, risk 1 % and distance 200 give 0.05; at entry 40000 with leverage 3 the
    // cap is 0.075, so 0.05 is used.
    quantity = std::min(riskQuantity, leverageCap);
    // Capital 200 gives min(50, 20) = 20; capital 2 gives 0.2, which is raised to 0.5.
    const double minNotional = std::max(kMinNotional, std::min(50.0, terms_.capital * 0.1));
    if (quantity * entry < minNotional) {
      if (!(minNotional / entry <= leverageCap)) {
        exhausted_ = true;  // minNotional ≤ cash × leverage does not depend on the price
        return false;
      }
      quantity = minNotional / entry;
    }
  }
  // Final check for both sizing modes.
  if (!(quantity > 0) || !(quantity * entry >= kMinNotional)) return false;

  const double fee = quantity * entry * terms_.feeFraction;
  ledger_.cash -= fee;
  Position p;
  p.side = side;
  p.quantity = quantity;
  p.entry = entry;
  p.stop = stop;
  p.takeProfit = takeProfit;
  p.entryBar = bar;
  p.fees = fee;
  // The money lost at the stop before fees; R multiples are measured against it.
  p.initialRisk = quantity * distance;
  position_ = p;
  return true;
}

double Account::exitPrice(double price) const {
  return position_->side == Side::Long ? price * (1 - terms_.slippage) : price * (1 + terms_.slippage);
}

void Account::book(std::size_t bar, double exit, double notional, double pnl, double rMultiple, const char* reason,
                   bool partial) {
  const Position& p = *position_;
  // Read before tally_.add, so the first close is numbered 0.
  const std::size_t number = static_cast<std::size_t>(tally_.nTrades);
  tally_.add(pnl, rMultiple, p.side == Side::Long, p.side == Side::Short);
  if (detail_ == TradeDetail::None) return;
  Trade& t = trades_.emplace_back();
  if (detail_ == TradeDetail::Records) {
    // "<entry time>-<side>-[p]<number>", written in place: one allocation per id at most.
    char text[64];
    char* end = std::to_chars(text, text + 24, bars_[p.entryBar].t).ptr;
    for (const char* part : {"-", sideName(p.side), partial ? "-p" : "-"})
      for (; *part; ++part) *end++ = *part;
    end = std::to_chars(end, text + sizeof text, number).ptr;
    t.id.assign(text, end);
  }
  t.side = sideName(p.side);
  t.entryTime = bars_[p.entryBar].t;
  t.exitTime = bars_[bar].t;
  t.entry = p.entry;
  t.exit = exit;
  t.notional = notional;
  t.margin = notional / terms_.leverage;
  t.pnl = pnl;
  t.rMultiple = rMultiple;
  t.barsHeld = p.barsHeld;
  t.reason = reason;
}

void Account::close(std::size_t bar, double price, const char* reason) {
  Position& p = *position_;
  const double exit = exitPrice(price);
  const double fee = p.quantity * exit * terms_.feeFraction;
  const double ret = p.side == Side::Long ? (exit - p.entry) / p.entry : (p.entry - exit) / p.entry;
  const double notional = p.quantity * p.entry;
  const double gross = notional * ret;
  ledger_.cash += gross - fee;
  p.fees += fee;
  // pnl deducts the entry fee as well, which the cash already paid in open; only the exit fee
  // leaves the cash here.
  const double pnl = gross - p.fees;
  const double r = p.initialRisk > 0 ? pnl / p.initialRisk : 0;
  book(bar, exit, notional, pnl, r, reason, false);
  position_.reset();
  // The floor is applied after the close has credited the cash, so a loss larger than the cash
  // leaves it at zero.
  floorCashAtZero();
}

void Account::closePartial(std::size_t bar, double price, double share) {
  Position& p = *position_;
  share = std::clamp(share, 0.1, 0.85);
  const double q = p.quantity * share;
  const double exit = exitPrice(price);
  const double fee = q * exit * terms_.feeFraction;
  const double ret = p.side == Side::Long ? (exit - p.entry) / p.entry : (p.entry - exit) / p.entry;
  const double notional = q * p.entry;
  const double gross = notional * ret;
  ledger_.cash += gross - fee;
  // The record takes its proportional part of the entry fee: with share 0.5, half of it moves to
  // this record and half stays with the open quantity.
  const double entryFeeShare = p.fees * share;
  p.fees -= entryFeeShare;
  const double pnl = gross - entryFeeShare - fee;
  // R is measured against the part of the risk that was closed; initialRisk is then scaled down,
  // so later closes are measured against the risk that remains.
  const double r = p.initialRisk > 0 ? pnl / (p.initialRisk * share) : 0;
  book(bar, exit, notional, pnl, r, "partial", true);
  p.quantity -= q;
  p.initialRisk *= (1 - share);
  p.partialDone = true;
}

void Account::fund(const Bar& bar) {
  // Dereferences position_ without a check; chargeFunding calls this only when a position exists.
  if (ledger_.fundingDue(bar)) ledger_.fund(bar, position_->side, position_->quantity);
}

void Account::floorCashAtZero() { ledger_.cash = std::max(ledger_.cash, 0.0); }

std::optional<double> takeProfitPrice(const StrategyConfig& cfg, const PreparedSeries& series, Side side,
                                      double fill, double unit, std::size_t bar) {
  const bool isLong = side == Side::Long;
  std::optional<double> best;
  auto consider = [&](double price) {
    // Nearest target: a long keeps the lowest price and a short keeps the highest.
    if (!best || (isLong ? price < *best : price > *best)) best = price;
  };
  if (cfg.tpPct > 0) consider(isLong ? fill * (1 + cfg.tpPct / 100) : fill * (1 - cfg.tpPct / 100));
  if (cfg.tpAtr > 0) {
    const double distance = cfg.useAtr ? cfg.tpAtr * unit : fill * cfg.tpAtr / 100;
    consider(isLong ? fill + distance : fill - distance);
  }
  if (cfg.useFib && cfg.fibExt > 0) {
    const double lo = series.swingLow[bar], hi = series.swingHigh[bar];
    if (std::isfinite(lo) && std::isfinite(hi) && hi > lo) {
      const double x = pctOrFraction(cfg.fibExt, 1.34);
      // Example: lo 100, hi 110 and x 1.34 give a long target of 113.4, which is used only if it
      // lies beyond the fill.
      const double target = isLong ? lo + x * (hi - lo) : hi - x * (hi - lo);
      if (isLong ? target > fill : target < fill) consider(target);
    }
  }
  return best;
}

}  // namespace lodrin
