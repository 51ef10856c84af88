#pragma once
#include <span>

#include "core/config/strategy_config.h"
#include "core/research/trade_features.h"

namespace lodrin {

// What the recipe scorers read from the marked trades and the configuration. The target group is
// the winners when `useWins`, otherwise the losers, or every marked trade when there are no losers.
struct MarkSummary {
  int nWins = 0, nLoss = 0;  // marked trades with pnl > 0 and with pnl <= 0
  bool useWins = false;      // at least as many winners as losers, and at least one
  int n = 0;                 // size of the target group
  // Averages of the target group; rsiL/histL over its longs, rsiS/histS over its shorts (the
  // group mean when it has none of that side).
  double rsi = 0, adx = 0, atrPct = 0, macdHist = 0, plusDi = 0, minusDi = 0;
  double rsiL = 0, histL = 0, rsiS = 0, histS = 0;
  int nLong = 0, nShort = 0;
  double volWins = 0, volLoss = 0;  // mean volume of all winners / all losers (0 without any)
  double aboveVwapShare = 0;        // target group on its own side of the VWAP
  double shortBelowVwapShare = 0;   // target group's shorts below the VWAP (0 without shorts)
  double cvdSlope = 0;              // mean of cvd − cvdEma over the target group
  // Shares over all marked trades.
  double inVaShare = 0, brokeVaShare = 0, goldenShare = 0, aboveEma9Share = 0;
  double qmShare = 0, fakeShare = 0, flipShare = 0;
  double fibLevel = 0;  // average fib / 100
  double compress = 0;  // average compress / 100
  // From the configuration.
  bool useEma = false, useRsi = false, useMacd = false, useDonchian = false, useTrend = false,
       useAdx = false, useVwap = false, useCvd = false, useVp = false, useFib = false,
       usePa = false, useAtr = false;
  double emaFast = 0, emaSlow = 0, stopAtr = 0, tpPct = 0;
};

MarkSummary markSummary(std::span<const TradeFeatures> features, const StrategyConfig& cfg);

// Predicates the recipes score with.
bool isTrendContext(const MarkSummary& s);        // adx >= 18 and |rsi − 50| < 16
bool hasReversionExtremes(const MarkSummary& s);  // long RSI <= 48 or short RSI >= 52
bool isMacdAligned(const MarkSummary& s);         // histogram with the sides, adx >= 14, |hist| >= 0.4
bool isLowVol(const MarkSummary& s);              // 0 < atrPct < 0.85
bool isHighVolTrend(const MarkSummary& s);        // atrPct >= 0.9 and adx >= 18
bool volumeConfirms(const MarkSummary& s);        // winners traded more than 1.15 × the losers' volume

}  // namespace lodrin
