#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/data/bar.h"
#include "core/engine/result.h"

namespace lodrin {

// Indicator context of one marked trade at its entry bar. Percent values are in percent; an
// indicator without a value at that bar stays NaN.
struct TradeFeatures {
  std::string id;
  std::string side;
  std::int64_t entryTime = 0;
  double entry = 0;
  double pnl = 0;
  double pnlPct = 0;  // price move in the trade's favour; 0 without a positive entry price
  double macd = 0, macdSignal = 0, macdHist = 0;
  double rsi = 0;
  double volume = 0;
  double atr = 0, atrPct = 0;
  double adx = 0, plusDi = 0, minusDi = 0;
  double vwap = 0, vwapDist = 0;
  double cvd = 0, cvdEma = 0;
  double poc = 0, vah = 0, val = 0;
  std::string zone = "—";      // "vah", "val", "va" or "—"
  double fib = 0;              // position in the swing range × 100, 0 when unknown
  double fibMark = 50;         // nearest Fibonacci level
  std::string pullback = "—";  // "weak", "normal", "stronger", "strong" or "—"
  double ema9Dist = 0;
  std::string pa = "—";        // "qm", "fake", "flip" or "—"
  double paDist = 0;
  double compress = 0;
  friend bool operator==(const TradeFeatures&, const TradeFeatures&) = default;
};

// Means and shares over a list of TradeFeatures (all 0 for an empty list); shares are fractions.
struct FeatureAverages {
  int n = 0;
  double macd = 0, macdSignal = 0, macdHist = 0;
  double rsi = 0, volume = 0, atr = 0, atrPct = 0;
  double adx = 0, plusDi = 0, minusDi = 0;
  double vwapDist = 0, cvd = 0, compress = 0;
  double fib = 0;  // mean over the trades with a known position (fib > 0)
  double aboveVwap = 0, inVa = 0, brokeVa = 0, golden = 0, aboveEma9 = 0;
  double qmShare = 0, fakeShare = 0, flipShare = 0;
  friend bool operator==(const FeatureAverages&, const FeatureAverages&) = default;
};

// Index of the last bar opening at or before `time`: 0 before the first bar, the last index after
// the last one, −1 without bars.
std::int64_t barIndexAt(std::span<const Bar> bars, std::int64_t time);

// Context of each marked trade, in their order; empty without bars or trades. The bars are those
// of the run that produced the trades.
std::vector<TradeFeatures> tradeFeatures(std::span<const Bar> bars, std::span<const Trade> trades);

FeatureAverages featureAverages(std::span<const TradeFeatures> features);

}  // namespace lodrin
