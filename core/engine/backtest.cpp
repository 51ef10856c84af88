#include "core/engine/backtest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/engine/config.h"
#include "core/engine/position.h"
#include "core/engine/prepared_series.h"
#include "core/engine/signals.h"
#include "core/engine/statistics.h"

namespace lodrin {
namespace {

// One run: the bars, the normalised configuration, its series and the mutable engine state.
class Run {
 public:
  Run(std::span<const Bar> bars, const StrategyConfig& cfg, const PreparedSeries& series, const RunOptions& options)
      : bars_(bars),
        cfg_(cfg),
        series_(series),
        options_(options),
        warmup_(warmupIndex(cfg)),
        start_(firstTradableBar()),
        firstSetup_(std::max(firstSetupBar(), start_)),
        in_{bars, cfg_, series_},
        account_(bars, runTerms(cfg), options.trades),
        curve_(bars.subspan(start_), options.curves),
        hold_(cfg_, bars.subspan(start_), static_cast<int>(firstSetup_ - start_)) {
    if (options_.curves) curve_.keepHoldPoints(&hold_);
  }

  BacktestResult go() {
    const std::size_t n = bars_.size(), s = start_;
    if (s == 0) {
      barLoop<false>(0, n);
    } else {
      // The lead: nothing is open or pending before firstSetup_ ≥ s, so of a bar's steps only the
      // HA arming and the mark (the account's peak) do anything, and nothing is measured.
      for (std::size_t t = 0; t < s; ++t) {
        if (cfg_.useHa && cfg_.haBreakFirst && t >= 1) armHeikinAshi(in_, t, arming_);
        account_.markToMarket(bars_[t].c);
      }
      barLoop<true>(s, n);
    }
    // The last marked equity stays the run's final value; the flatten's costs only show in its trade.
    if (account_.position()) account_.close(n - 1, bars_[n - 1].c, "eod_flatten");

    const std::span<const Bar> measured = bars_.subspan(start_);
    BacktestResult result = summarizeFigures(cfg_, measured, curve_, account_.tally());
    if (options_.curves) {
      result.equity = curve_.takePoints();
      result.buyhold = curve_.takeHoldPoints();
    }
    result.trades = account_.takeTrades();
    result.exhaustedAt = exhaustedAt_;
    return result;
  }

 private:
  // The bars [from, n), measured from `from` on. A run without a lead (the default) gets its own
  // instance: the offset costs a plain run's loop a few instructions per bar.
  template <bool kOffset>
  void barLoop(const std::size_t from, const std::size_t n) {
    for (std::size_t t = from; t < n; ++t) {
      // Flat with nothing pending, no cooldown and no HA arming, steps 1–4 and 6 do nothing and the
      // marked equity is the cash, so bars that fire no family only record it.
      if (!account_.position() && !pending_ && cooldown_ <= 0 && !(cfg_.useHa && cfg_.haBreakFirst)) {
        const double cash = account_.markToMarket(bars_[t].c);
        const bool mayEvaluate = !exhaustedAt_;
        const std::size_t first = t;
        for (; t < n; ++t)
          if (t >= firstSetup_ && mayEvaluate && (setups_.at(t) & setup_bits::kMayFire)) break;
        curve_.recordSame(kOffset ? first - from : first, kOffset ? t - from : t, cash);
        if (t == n) break;
      } else if (account_.position() && steady(*account_.position())) {
        t = holdSteady<kOffset>(t, n, from);
        if (t == n) break;
      }
      const Bar& bar = bars_[t];
      account_.chargeFunding(bar);                                       // 1. funding
      if (account_.position()) managePosition(t);                        // 2. management and exits
      if (pending_ && !account_.position()) fillPending(t);              // 3. fill
      if (cfg_.useHa && cfg_.haBreakFirst && t >= 1) armHeikinAshi(in_, t, arming_);  // 4. HA arming
      if (t >= firstSetup_ && !account_.position() && !pending_ && cooldown_ <= 0 && !exhaustedAt_)
        evaluate(t);                                                     // 5. setup on the close
      if (cooldown_ > 0 && !account_.position()) cooldown_ -= 1;         // 6. cooldown
      double equity = account_.markToMarket(bar.c);                      // 7. mark-to-market
      if (account_.liquidationDue(bar.c, equity)) {                      // 8. liquidation on the close
        account_.close(t, bar.c, "liquidation");
        account_.floorCashAtZero();
        equity = account_.cash();
      }
      const std::size_t i = kOffset ? t - from : t;
      curve_.record(i, equity);
    }
  }

  // Whether the position's stop and size can change only by an exit: no trailing, and a partial and
  // a break-even that are off or done (a break-even stop already at the entry or beyond stays put).
  bool steady(const Position& p) const {
    if (cfg_.trailAtr > 0) return false;
    if (cfg_.usePartial && !p.partialDone && cfg_.partialAt > 0) return false;
    return !(cfg_.useBe && cfg_.bePct > 0 && (p.side == Side::Long ? p.stop < p.entry : p.entry < p.stop));
  }

  // Bars of a steady position that reach neither stop nor take-profit and give no time stop,
  // opposite exit or liquidation: of their steps only the funding, the mark (and the HA arming) do
  // anything, so they run here with the ledger and the position's levels in registers, in the
  // steps' order and arithmetic. Returns the first bar that does more (or n); nothing of that bar
  // is kept, so it runs every step again.
  template <bool kOffset>
  std::size_t holdSteady(std::size_t t, const std::size_t n, const std::size_t from) {
    Position& open = *account_.position();
    const Position p = open;
    const bool isLong = p.side == Side::Long;
    const double takeProfit = p.takeProfit.value_or(std::numeric_limits<double>::quiet_NaN());  // NaN: never reached
    const SetupBits against = !cfg_.oppositeExit ? 0 : isLong ? setup_bits::kExitLong : setup_bits::kExitShort;
    const double timeStop = cfg_.timeStopBars;
    const bool arming = cfg_.useHa && cfg_.haBreakFirst;
    const Account::LiquidationLine liquidation = account_.liquidationLine(p);
    Ledger ledger = account_.ledger();
    int held = p.barsHeld;
    for (; t < n; ++t) {
      const Bar& bar = bars_[t];
      Ledger next = ledger;
      if (next.fundingDue(bar)) next.fund(bar, p.side, p.quantity);
      if (isLong ? bar.l <= p.stop : bar.h >= p.stop) break;
      if (isLong ? bar.h >= takeProfit : bar.l <= takeProfit) break;
      if (timeStop > 0 && held + 1 >= timeStop && (isLong ? bar.c - p.entry : p.entry - bar.c) * p.quantity <= 0) break;
      if (against && t >= firstSetup_ && (setups_.exitAt(t) & against)) break;
      const double unrealised = p.unrealised(bar.c), equity = next.cash + unrealised;
      if (liquidation.reached(unrealised, equity)) break;
      next.mark(equity);
      ledger = next;
      ++held;
      if (arming && t >= 1) armHeikinAshi(in_, t, arming_);
      const std::size_t i = kOffset ? t - from : t;
      curve_.record(i, equity);
    }
    open.barsHeld = held;
    account_.settle(ledger);
    return t;
  }

  // ATR unit at bar t for reference price p: the ATR, or 1 % of the price with ATR stops off.
  double unit(std::size_t t, double price) const {
    const double a = series_.atr[t];
    return cfg_.useAtr && std::isfinite(a) ? a : price * 0.01;
  }

  // First bar at or after the first tradable time (the bar count when none is). A linear search:
  // it stops at once for the default, and bars out of order cannot mislead it.
  std::size_t firstTradableBar() const {
    const auto it = std::find_if(bars_.begin(), bars_.end(), [&](const Bar& b) { return b.t >= options_.tradeFrom; });
    return static_cast<std::size_t>(it - bars_.begin());
  }

  // First bar index at or after the warm-up index (the bar count when it is not a number).
  std::size_t firstSetupBar() const {
    if (std::isnan(warmup_)) return bars_.size();
    return static_cast<std::size_t>(std::clamp(std::ceil(warmup_), 0.0, static_cast<double>(bars_.size())));
  }

  // Stop for fill price p: the setup's fixed stop when it lies on the right side, else stopAtr units.
  std::optional<double> stopFor(const Setup& s, double price, double u) const {
    const bool isLong = s.side == Side::Long;
    if (s.stopPx && *s.stopPx > 0) {
      if (isLong ? *s.stopPx < price : *s.stopPx > price) return *s.stopPx;
      return std::nullopt;
    }
    return isLong ? price - s.stopAtr * u : price + s.stopAtr * u;
  }

  void tryOpen(std::size_t t, const Setup& s, double price) {
    const double u = unit(t, price);
    const auto stop = stopFor(s, price, u);
    if (!(u > 0) || !stop) return;
    account_.open(t, s.side, price, *stop, takeProfitPrice(cfg_, series_, s.side, price, u, t), s.riskMult);
    if (account_.exhausted() && !exhaustedAt_) exhaustedAt_ = bars_[t].t;  // trading ends here
  }

  // Step 5: most bars fire no family, so only their bits are read.
  void evaluate(std::size_t t) {
    const SetupBits bits = setups_.at(t);
    if (bits & setup_bits::kMayFire) pending_ = setupFromBits(in_, t, bits, arming_);
  }

  // Step 3: the pending setup fills at the next open, or (HA modes) at the entry EMA while it waits.
  void fillPending(std::size_t t) {
    const Setup s = *pending_;
    const Bar& bar = bars_[t];
    const bool isLong = s.side == Side::Long;
    if (s.mode == EntryMode::NextOpen) {
      if (t == s.setupI + 1) tryOpen(t, s, bar.o);
      pending_.reset();
      return;
    }
    const double wait = cfg_.haWaitBars > 0 ? cfg_.haWaitBars : 12;
    if (static_cast<double>(t - s.setupI) > wait) {
      pending_.reset();
      return;
    }
    if (s.mode == EntryMode::Unknown) return;  // never fills; expires after the wait
    const double haClose = series_.haC[t], signal = series_.haSignalEma[t];
    if (isLong ? haClose < signal : haClose > signal) {
      pending_.reset();
      return;
    }
    const double x = series_.haEntryEma[t];
    if (!std::isfinite(x)) return;
    std::optional<double> fill;
    if (s.mode == EntryMode::EmaTouch) {
      if (isLong) {
        if (bar.o <= x) fill = bar.o;
        else if (bar.l <= x) fill = x;
      } else {
        if (bar.o >= x) fill = bar.o;
        else if (bar.h >= x) fill = x;
      }
    } else if (isLong ? (bar.c <= x && bar.h >= x) : (bar.c >= x && bar.l <= x)) {
      fill = bar.c;
    }
    if (!fill) return;
    tryOpen(t, s, *fill);
    pending_.reset();
  }

  // Step 2: bars held, partial, break-even, trailing, then exactly one exit by priority. Inlined into
  // both bar loops, as it was into the one loop before.
  [[gnu::always_inline]] void managePosition(std::size_t t) {
    const Bar& bar = bars_[t];
    Position& p = *account_.position();
    const bool isLong = p.side == Side::Long;
    p.barsHeld += 1;
    const bool earlyStop = isLong ? bar.l <= p.stop : bar.h >= p.stop;
    const double excursion = !(cfg_.usePartial || cfg_.useBe) ? 0
                             : isLong ? (bar.h - p.entry) / p.entry * 100
                                      : (p.entry - bar.l) / p.entry * 100;

    if (!earlyStop && cfg_.usePartial && !p.partialDone && cfg_.partialAt > 0 && excursion >= cfg_.partialAt) {
      const double price = isLong ? p.entry * (1 + cfg_.partialAt / 100) : p.entry * (1 - cfg_.partialAt / 100);
      const double share = cfg_.partialPct > 1 ? cfg_.partialPct / 100 : cfg_.partialPct;
      account_.closePartial(t, price, share);
    }
    if (!earlyStop && cfg_.useBe && cfg_.bePct > 0 && excursion >= cfg_.bePct)
      p.stop = isLong ? std::max(p.stop, p.entry) : std::min(p.stop, p.entry);
    if (cfg_.trailAtr > 0) {
      const double u = unit(t, bar.c);
      const double profit = isLong ? bar.c - p.entry : p.entry - bar.c;
      if (profit >= cfg_.trailArmAtr * u)
        p.stop = isLong ? std::max(p.stop, bar.h - cfg_.trailAtr * u) : std::min(p.stop, bar.l + cfg_.trailAtr * u);
    }

    const bool stopHit = isLong ? bar.l <= p.stop : bar.h >= p.stop;
    const bool tpHit = p.takeProfit && (isLong ? bar.h >= *p.takeProfit : bar.l <= *p.takeProfit);
    if (stopHit) {
      account_.close(t, p.stop, "stop");
      cooldown_ = cfg_.cooldownBars;
    } else if (tpHit) {
      account_.close(t, *p.takeProfit, "take_profit");
    } else if (cfg_.timeStopBars > 0 && p.barsHeld >= cfg_.timeStopBars &&
               (isLong ? bar.c - p.entry : p.entry - bar.c) * p.quantity <= 0) {
      account_.close(t, bar.c, "time_stop");
    } else if (cfg_.oppositeExit && t >= firstSetup_ &&
               (setups_.exitAt(t) & (isLong ? setup_bits::kExitLong : setup_bits::kExitShort))) {
      account_.close(t, bar.c, "signal_exit");
    }
  }

  std::span<const Bar> bars_;
  const StrategyConfig& cfg_;
  const PreparedSeries& series_;
  const RunOptions options_;
  const double warmup_;
  const std::size_t start_;       // the first tradable bar: the figures start here
  const std::size_t firstSetup_;  // the first bar at or after both the warm-up index and start_
  const SignalInputs in_;
  SetupStream setups_{in_};
  Account account_;
  EquityCurve curve_;
  BuyAndHoldWalk hold_;  // buy-and-hold beside the run, for the chart only: walked at its points
  std::optional<Setup> pending_;
  HaArming arming_;
  double cooldown_ = 0;
  std::optional<std::int64_t> exhaustedAt_;
};

}  // namespace

BacktestResult runBacktest(std::span<const Bar> bars, const StrategyConfig& input, const RunOptions& options) {
  return runBacktest(bars, input, nullptr, options);
}

BacktestResult runBacktest(std::span<const Bar> bars, const StrategyConfig& input, SeriesMemo* memo,
                           const RunOptions& options) {
  const StrategyConfig cfg = normalizeConfig(input);
  const PreparedSeries series = prepareSeries(bars, cfg, memo);
  return Run(bars, cfg, series, options).go();
}

BacktestResult runBacktestPrepared(std::span<const Bar> bars, const StrategyConfig& normalized,
                                   const PreparedSeries& series, const RunOptions& options) {
  return Run(bars, normalized, series, options).go();
}

}  // namespace lodrin
