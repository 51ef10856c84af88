/*
 * Condenses marked trades into the averages and shares that recipe scorers read, and provides the
 * threshold predicates applied to that summary. markSummary picks a target group of winners or
 * losers and averages its indicator readings, both overall and per side. It takes feature shares
 * over all trades from featureAverages and copies switches and parameters from the configuration.
 * The predicates only read a finished summary.
 */
#include "core/research/mark_summary.h"

#include <cmath>
#include <vector>

namespace lodrin {
namespace {

// Averages the member selected by the pointer m; an empty group gives 0 rather than dividing by
// zero.
double meanOf(const std::vector<const TradeFeatures*>& fs, double TradeFeatures::*m) {
  if (fs.empty()) return 0;
  double s = 0;
  for (const TradeFeatures* f : fs) s += f->*m;
  return s / static_cast<double>(fs.size());
}

}  // namespace

MarkSummary markSummary(std::span<const TradeFeatures> features, const StrategyConfig& cfg) {
  MarkSummary s;
  std::vector<const TradeFeatures*> wins, losses, all;
  // A trade with pnl exactly 0 counts as a loss.
  for (const TradeFeatures& f : features) {
    all.push_back(&f);
    (f.pnl > 0 ? wins : losses).push_back(&f);
  }
  s.nWins = static_cast<int>(wins.size());
  s.nLoss = static_cast<int>(losses.size());
  // Ties go to the winners: 5 winners and 5 losers use the winners, while 3 winners and 4 losers
  // use the losers.
  s.useWins = s.nWins >= s.nLoss && s.nWins > 0;
  // The all fallback is reached only when there are neither winners nor losers, that is, with no
  // features at all.
  const auto& group = s.useWins ? wins : !losses.empty() ? losses : all;
  s.n = static_cast<int>(group.size());

  std::vector<const TradeFeatures*> longs, shorts;
  for (const TradeFeatures* f : group) {
    // A side other than "long" or "short" enters the group means but neither side list.
    if (f->side == "long") longs.push_back(f);
    if (f->side == "short") shorts.push_back(f);
  }
  s.nLong = static_cast<int>(longs.size());
  s.nShort = static_cast<int>(shorts.size());
  s.rsi = meanOf(group, &TradeFeatures::rsi);
  s.adx = meanOf(group, &TradeFeatures::adx);
  s.atrPct = meanOf(group, &TradeFeatures::atrPct);
  s.macdHist = meanOf(group, &TradeFeatures::macdHist);
  s.plusDi = meanOf(group, &TradeFeatures::plusDi);
  s.minusDi = meanOf(group, &TradeFeatures::minusDi);
  // With no trades of a side, that side's value falls back to the group mean.
  s.rsiL = longs.empty() ? s.rsi : meanOf(longs, &TradeFeatures::rsi);
  s.histL = longs.empty() ? s.macdHist : meanOf(longs, &TradeFeatures::macdHist);
  s.rsiS = shorts.empty() ? s.rsi : meanOf(shorts, &TradeFeatures::rsi);
  s.histS = shorts.empty() ? s.macdHist : meanOf(shorts, &TradeFeatures::macdHist);
  // Volumes are averaged over all winners and all losers, not over the target group.
  s.volWins = meanOf(wins, &TradeFeatures::volume);
  s.volLoss = meanOf(losses, &TradeFeatures::volume);

  if (!group.empty()) {
    double own = 0, slope = 0;
    for (const TradeFeatures* f : group) {
      // A long above the VWAP or a short below it counts as on its own side; a vwapDist of exactly
      // 0 counts for neither.
      if ((f->side == "long" && f->vwapDist > 0) || (f->side == "short" && f->vwapDist < 0)) ++own;
      slope += f->cvd - f->cvdEma;
    }
    s.aboveVwapShare = own / static_cast<double>(group.size());
    s.cvdSlope = slope / static_cast<double>(group.size());
  }
  if (!shorts.empty()) {
    double below = 0;
    for (const TradeFeatures* f : shorts)
      if (f->vwapDist < 0) ++below;
    s.shortBelowVwapShare = below / static_cast<double>(shorts.size());
  }

  // These shares come from all features, not only the target group.
  const FeatureAverages avg = featureAverages(features);
  s.inVaShare = avg.inVa;
  s.brokeVaShare = avg.brokeVa;
  s.goldenShare = avg.golden;
  s.aboveEma9Share = avg.aboveEma9;
  s.qmShare = avg.qmShare;
  s.fakeShare = avg.fakeShare;
  s.flipShare = avg.flipShare;
  s.fibLevel = avg.fib / 100;
  s.compress = avg.compress / 100;

  s.useEma = cfg.useEma, s.useRsi = cfg.useRsi, s.useMacd = cfg.useMacd, s.useDonchian = cfg.useDonchian;
  s.useTrend = cfg.useTrend, s.useAdx = cfg.useAdx, s.useVwap = cfg.useVwap, s.useCvd = cfg.useCvd;
  s.useVp = cfg.useVp, s.useFib = cfg.useFib, s.usePa = cfg.usePa, s.useAtr = cfg.useAtr;
  s.emaFast = cfg.emaFast, s.emaSlow = cfg.emaSlow, s.stopAtr = cfg.stopAtr, s.tpPct = cfg.tpPct;
  return s;
}

// RSI must lie strictly between 34 and 66. For example, adx 20 with rsi 62 qualifies, but rsi 67
// does not.
bool isTrendContext(const MarkSummary& s) { return s.adx >= 18 && std::fabs(s.rsi - 50) < 16; }

bool hasReversionExtremes(const MarkSummary& s) {
  return (s.nLong > 0 && s.rsiL <= 48) || (s.nShort > 0 && s.rsiS >= 52);
}

// A side with no trades does not block alignment.
bool isMacdAligned(const MarkSummary& s) {
  return (s.nLong == 0 || s.histL > 0) && (s.nShort == 0 || s.histS < 0) && s.adx >= 14 &&
         std::fabs(s.macdHist) >= 0.4;
}

// An atrPct of 0, as for an empty group, does not count as low volatility.
bool isLowVol(const MarkSummary& s) { return s.atrPct > 0 && s.atrPct < 0.85; }

bool isHighVolTrend(const MarkSummary& s) { return s.atrPct >= 0.9 && s.adx >= 18; }

bool volumeConfirms(const MarkSummary& s) {
  // For example, a volLoss of 100 needs a volWins above 115. If either mean is 0 (no winners or no
  // losers), the check fails.
  return s.volWins > 0 && s.volLoss > 0 && s.volWins > 1.15 * s.volLoss;
}

}  // namespace lodrin
