// Normalisation, the fee rule, the stop clamp and the locked merge of StrategyConfig.
#include <algorithm>
#include <cmath>

#include "core/data/timeframe.h"
#include "core/engine/config.h"

namespace lodrin {
namespace {

// The value when it is greater than `limit`, else the fallback; NaN (a missing number) fails.
double unlessAbove(double value, double limit, double fallback) { return value > limit ? value : fallback; }

// Only NaN is replaced; 0 and negatives are kept, so macdFast 0 stays 0 while a NaN tpPct becomes
// 0.
double whenMissing(double value, double fallback) { return std::isnan(value) ? fallback : value; }

// Replaces NaN and both infinities but keeps negatives, which the CCI thresholds need: cciBuy
// defaults to −100.
double unlessFinite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// Works on a copy; each rule reads only its own field except the Heikin-Ashi EMA pair, where the
// order of the two lines matters.
StrategyConfig applyFieldRules(const StrategyConfig& in) {
  StrategyConfig c = in;

  if (c.sampleWindow.empty()) c.sampleWindow = "all";

  // Only fills an empty value; a set htfTimeframe is not checked against the timeframe here,
  // editConfig does that on timeframe edits.
  if (c.htfTimeframe.empty()) c.htfTimeframe = defaultHtf(c.timeframe);
  // Any mode other than ha or structure, misspelt ones included, becomes ema.
  if (c.htfMode != "ha" && c.htfMode != "structure") c.htfMode = "ema";
  c.htfEma = unlessAbove(c.htfEma, 1, 50);
  c.fundingMax = unlessAbove(c.fundingMax, 0, 0.03);
  c.regimeAdx = unlessAbove(c.regimeAdx, 0, 22);

  c.macdFast = whenMissing(c.macdFast, 12);
  c.macdSlow = whenMissing(c.macdSlow, 26);
  c.macdSignal = whenMissing(c.macdSignal, 9);
  // With fallback 0, every non-positive or NaN value collapses to 0: a vwapLen of −3 becomes 0.
  c.vwapLen = unlessAbove(c.vwapLen, 0, 0);
  c.cvdEma = unlessAbove(c.cvdEma, 1, 20);
  c.vpLookback = unlessAbove(c.vpLookback, 0, 0);
  c.vpValueArea = unlessAbove(c.vpValueArea, 0, 70);
  c.fibSwing = unlessAbove(c.fibSwing, 1, 5);
  c.fibBuy = unlessAbove(c.fibBuy, 0, 61.8);
  c.fibSell = unlessAbove(c.fibSell, 0, 38.2);
  c.fibTol = unlessAbove(c.fibTol, 0, 4);
  c.fibEma = unlessAbove(c.fibEma, 1, 9);
  c.fibExt = unlessAbove(c.fibExt, 0, 0);
  c.paSwing = unlessAbove(c.paSwing, 1, 5);
  c.paTol = unlessAbove(c.paTol, 0, 0.4);
  c.bbLen = unlessAbove(c.bbLen, 1, 20);
  c.bbStd = unlessAbove(c.bbStd, 0, 2);
  c.stPeriod = unlessAbove(c.stPeriod, 1, 10);
  c.stMult = unlessAbove(c.stMult, 0, 3);
  c.cciLen = unlessAbove(c.cciLen, 1, 20);
  c.cciBuy = unlessFinite(c.cciBuy, -100);
  c.cciSell = unlessFinite(c.cciSell, 100);
  c.stochLen = unlessAbove(c.stochLen, 1, 14);
  c.stochOs = unlessAbove(c.stochOs, 0, 20);
  c.stochOb = unlessAbove(c.stochOb, 0, 80);
  c.priceEmaLen = unlessAbove(c.priceEmaLen, 1, 800);
  c.emaExitPct = unlessAbove(c.emaExitPct, 0, 0);
  c.ensEnter = unlessAbove(c.ensEnter, 0, 0.5);
  // Unlike ensEnter, an ensExit of exactly 0 is kept; NaN fails ">= 0" and becomes 0.5.
  c.ensExit = c.ensExit >= 0 ? c.ensExit : 0.5;
  c.atrBreakMult = unlessAbove(c.atrBreakMult, 0, 2);
  c.sweepTol = unlessAbove(c.sweepTol, 0, 0.15);
  // The length must exceed 2: an rvolLen of 2 becomes 20.
  c.rvolLen = unlessAbove(c.rvolLen, 2, 20);
  c.rvolMin = unlessAbove(c.rvolMin, 0, 1.5);

  // The entry EMA falls back to the signal EMA as stored, before the signal EMA gets its default.
  c.haEmaEntry = c.haEmaEntry > 1 ? c.haEmaEntry : c.haEmaSignal > 1 ? c.haEmaSignal : 21;
  // Traced: signal 0 and entry 0 give entry 21 and signal 110; signal 34 and entry 0 give entry 34
  // and signal 34.
  c.haEmaSignal = unlessAbove(c.haEmaSignal, 1, 110);
  if (c.haEntryMode.empty()) c.haEntryMode = "ema_touch";
  c.haWaitBars = unlessAbove(c.haWaitBars, 0, 12);
  c.haStopEma = unlessAbove(c.haStopEma, 1, 0);

  c.atrLen = unlessAbove(c.atrLen, 1, 14);
  // A negative or NaN stop becomes 2.5 here, before clampStop sees it.
  c.stopAtr = unlessAbove(c.stopAtr, 0, 2.5);
  c.tpPct = whenMissing(c.tpPct, 0);
  c.bePct = unlessAbove(c.bePct, 0, 0.4);
  c.partialPct = unlessAbove(c.partialPct, 0, 50);
  c.partialAt = unlessAbove(c.partialAt, 0, 0.5);

  c.longRiskMult = unlessAbove(c.longRiskMult, 0, 1);
  c.shortRiskMult = unlessAbove(c.shortRiskMult, 0, 1);
  c.ddRiskMult = unlessAbove(c.ddRiskMult, 0, 0.6);
  return c;
}

// The clamp runs last so it sees the defaulted stopAtr, tpAtr and tpPct.
StrategyConfig normalizeConfig(const StrategyConfig& cfg) { return clampStop(applyFieldRules(cfg)); }

// feeBps 4 gives 0.04 %, while 0.3 is read as already a percent; a NaN feePct fails "> 0" and
// moves on to feeBps.
double feePercent(const StrategyConfig& cfg) {
  if (cfg.feePct > 0) return cfg.feePct;
  if (cfg.feeBps && *cfg.feeBps > 0) return *cfg.feeBps > 0.5 ? *cfg.feeBps / 100 : *cfg.feeBps;
  return 0.0432;
}

StrategyConfig clampStop(const StrategyConfig& cfg) {
  StrategyConfig c = cfg;
  if (c.useAtr) {
    if (c.tpAtr > 0 && c.stopAtr > c.tpAtr) c.stopAtr = c.tpAtr;
  } else {
    if (c.leverage >= 1 && c.stopAtr > 0) c.stopAtr = std::min(std::fabs(c.stopAtr), safeStopPct(c.leverage));
    if (c.tpPct > 0 && c.stopAtr > c.tpPct) c.stopAtr = c.tpPct;
  }
  return c;
}

// The locks are read from `current`, never from `next`, so `next` cannot open a lock by itself.
StrategyConfig applyLocked(const StrategyConfig& current, const StrategyConfig& next) {
  StrategyConfig c = next;
  if (current.lockCapital) c.capital = current.capital;
  if (current.lockLeverage) {
    c.leverage = current.leverage;
    c.sizeByLeverage = current.sizeByLeverage;
  }
  if (current.lockStop) {
    c.stopAtr = current.stopAtr;
    c.useAtr = current.useAtr;
    c.atrLen = current.atrLen;
  }
  if (current.lockTp) {
    c.tpPct = current.tpPct;
    c.tpAtr = current.tpAtr;
  }
  c.lockCapital = current.lockCapital;
  c.lockLeverage = current.lockLeverage;
  c.lockStop = current.lockStop;
  c.lockTp = current.lockTp;
  return clampStop(c);
}

StrategyConfig editConfig(const StrategyConfig& current, const StrategyConfig& edited, const ConfigEdit& edit) {
  // Opening the edited locks on a copy of `current` lets the edit's values for those fields pass
  // through applyLocked at once.
  StrategyConfig guard = current;
  if (edit.opensCapital) guard.lockCapital = false;
  if (edit.opensLeverage) guard.lockLeverage = false;
  if (edit.opensStop) guard.lockStop = false;
  if (edit.opensTp) guard.lockTp = false;
  StrategyConfig c = applyLocked(guard, edited);
  // The edit's lock flags replace current's only after the merge, so a lock closed by this edit
  // guards from the next edit on.
  c.lockCapital = edited.lockCapital;
  c.lockLeverage = edited.lockLeverage;
  c.lockStop = edited.lockStop;
  c.lockTp = edited.lockTp;
  // Traced: a 4h timeframe with htfTimeframe 1h and the bias on resets it to defaultHtf of 4h;
  // with the bias off the stale value is kept.
  if (edit.setsTimeframe && c.useHtfBias) {
    const std::vector<std::string> higher = higherTimeframes(c.timeframe);
    if (std::find(higher.begin(), higher.end(), c.htfTimeframe) == higher.end()) c.htfTimeframe = defaultHtf(c.timeframe);
  }
  // Fires only on an empty value; a set one is kept even when it is no longer above the timeframe.
  if (edit.turnsHtfBiasOn && c.htfTimeframe.empty()) c.htfTimeframe = defaultHtf(c.timeframe);
  return clampStop(c);
}

}  // namespace lodrin
