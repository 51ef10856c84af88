/*
 * Builds the shared pieces of the goal searches. keepFixed turns a base plus a patch into a
 * candidate whose capital, costs, window and goals are restored and whose locks are applied.
 * scalpGrid and refineTop generate patches and call the caller's GoalTest directly inside their
 * loops, so the order of the loops is the order in which candidates are offered. The score
 * functions rank backtest results per goal, with minus infinity marking a rejected result. The
 * label and summary functions produce the German texts.
 */
#include "core/research/goal_tools.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/engine/config.h"
#include "core/engine/statistics.h"
#include "core/research/scores.h"
#include "core/research/tuning.h"
#include "core/text/exact_number.h"
#include "core/text/german_number.h"

namespace lodrin {
namespace {

using C = StrategyConfig;
// Returned by every score for results that miss their minimum conditions, so any finite score
// ranks above them.
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

std::string num(double x) { return shortestDecimal(x); }

void bothDirections(C& c) { c.allowLong = c.allowShort = true; }

// Calls signalSwitchesOff before switching on the EMA cross, so the cross is added to a config
// with those switches already off; both cross directions and the exit on the opposite signal are
// enabled.
void emaCore(C& c, double fast, double slow) {
  signalSwitchesOff(c);
  c.kind = "ema_cross";
  c.useEma = true, c.emaFast = fast, c.emaSlow = slow, c.emaCrossUp = c.emaCrossDown = true;
  c.oppositeExit = true;
}

// The member pointers name the bool fields to turn on, e.g. {&C::useBos, &C::useFvg} sets both
// after signalSwitchesOff.
void structureCore(C& c, const char* kind, std::initializer_list<bool C::*> switches) {
  signalSwitchesOff(c);
  c.kind = kind;
  for (bool C::*sw : switches) c.*sw = true;
  c.oppositeExit = true;
}

}  // namespace

// Order matters: the kept fields are copied back after taking next, so no candidate moves capital,
// costs, window or goals, and applyLocked runs last so cfg's locks win over anything next changed.
StrategyConfig keepFixed(const StrategyConfig& cfg, const StrategyConfig& next) {
  C c = next;
  c.capital = cfg.capital;
  c.feePct = cfg.feePct;
  c.slipBps = cfg.slipBps;
  c.timeframe = cfg.timeframe;
  c.sampleWindow = cfg.sampleWindow;
  c.sampleFrom = cfg.sampleFrom;
  c.sampleTo = cfg.sampleTo;
  c.targetWinRate = cfg.targetWinRate;
  c.targetWins = cfg.targetWins;
  c.targetLosses = cfg.targetLosses;
  return applyLocked(cfg, c);
}

// Applies the patch to a copy of cfg, so fields the patch leaves alone keep cfg's values.
StrategyConfig keepFixed(const StrategyConfig& cfg, const ConfigPatch& patch) {
  C c = cfg;
  patch(c);
  return keepFixed(cfg, c);
}

// Calls test 1 + templates × |tps| × |stops| + 24 times: cfg unchanged first, then the grid, then
// six cores × four add-ons.
void scalpGrid(const StrategyConfig& cfg, const GoalTest& test) {
  const double tpValues[] = {cfg.tpPct, 0.35, 0.5, 0.75, 1.1, 1.5};
  const std::vector<double> tps = positiveSet(tpValues);
  // Stops are fixed percentages capped by safeStopPct at the leverage in use (40 when cfg has
  // none); cfg's own stop joins only when it is a fixed-percent stop, clamped to the cap, and
  // values above the cap are dropped, so an empty stop list skips the grid stage.
  const double cap = safeStopPct(cfg.leverage > 0 ? cfg.leverage : 40);
  std::vector<double> stopValues;
  if (!cfg.useAtr && cfg.stopAtr > 0) stopValues.push_back(std::min(cfg.stopAtr, cap));
  stopValues.insert(stopValues.end(), {0.25, 0.4, 0.55, 0.75, 1});
  std::vector<double> stops;
  for (double s : positiveSet(stopValues))
    if (s <= cap) stops.push_back(s);
  // Capital up to 100 also switches on sizeByLeverage; the leverage itself is set in every
  // generated candidate.
  const bool small = cfg.capital <= 100;
  const double leverage = cfg.leverage > 0 ? cfg.leverage : 40;
  auto sizing = [&](C& c) {
    if (small) c.sizeByLeverage = true;
    c.leverage = leverage;
  };

  test(cfg, [](C&) {});
  for (const ConfigPatch& tpl : signalTemplates(cfg))
    for (double tp : tps)
      for (double stop : stops)
        test(cfg, [&, tp, stop](C& c) {
          tpl(c);
          // Shorts are switched on unless the template is an EMA setup without cross-down signals;
          // then allowShort stays as the template or cfg left it.
          c.tpPct = tp, c.stopAtr = stop, c.useAtr = false, c.allowLong = true;
          if (!(c.useEma && !c.emaCrossDown)) c.allowShort = true;
          sizing(c);
        });

  // The combination stage uses one take-profit, the front of tps (0.75 if empty), and the first
  // stop at or below it, falling back to min(0.4, tp0), so the stop never exceeds the target; e.g.
  // tp0 0.5 with stops starting 0.25 gives 0.25.
  const double tp0 = tps.empty() ? 0.75 : tps.front();
  double stop0 = std::min(0.4, tp0);
  for (double s : stops)
    if (s > 0 && s <= tp0) {
      stop0 = s;
      break;
    }
  const std::vector<ConfigPatch> cores{
      [](C& c) { emaCore(c, 8, 21); },
      [](C& c) { emaCore(c, 21, 55); },
      [](C& c) { structureCore(c, "pa_qm", {&C::useBos, &C::useFvg}); },
      [](C& c) { structureCore(c, "pa_qm", {&C::useChoch, &C::useFvg}); },
      [](C& c) { structureCore(c, "macd", {&C::useDiv}); },
      [](C& c) { structureCore(c, "pa_qm", {&C::useBos, &C::useBreaker}); },
  };
  const std::vector<ConfigPatch> addOns{
      [](C& c) { c.useSweep = true, c.sweepTol = 0.15; },
      [](C& c) { c.useRvol = true, c.rvolLen = 20, c.rvolMin = 1.5; },
      [](C& c) { c.useRegime = true, c.regimeAdx = 22; },
      [](C& c) { c.useBe = true, c.bePct = 0.35, c.usePartial = true, c.partialPct = 50, c.partialAt = 0.45; },
  };
  for (const ConfigPatch& core : cores)
    for (const ConfigPatch& addOn : addOns)
      test(cfg, [&](C& c) {
        core(c);
        addOn(c);
        c.tpPct = tp0, c.stopAtr = stop0, c.useAtr = false;
        bothDirections(c);
        sizing(c);
      });
}

void refineTop(const StrategyConfig& cfg, const std::vector<StrategyConfig>& candidates, const GoalTest& test) {
  std::vector<double> leverages;
  // Leverage steps are cfg's leverage, 20, 40 and 75, each passed through roundTo, floored at 2
  // and kept once; e.g. cfg leverage 40 gives {40, 20, 75}.
  for (double v : {cfg.leverage, 20.0, 40.0, 75.0}) {
    const double l = std::max(2.0, roundTo(v, 1));
    if (std::find(leverages.begin(), leverages.end(), l) == leverages.end()) leverages.push_back(l);
  }
  for (const C& cand : candidates) {
    auto t = [&](const ConfigPatch& patch) { test(cand, patch); };
    t([](C& c) { c.useAdx = false, c.adxMin = 0, c.adxLen = 14; });
    t([](C& c) { c.useAdx = true, c.adxMin = 18, c.adxLen = 14; });
    t([](C& c) { c.useAdx = true, c.adxMin = 25, c.adxLen = 14; });
    // The trend move keeps the candidate's own EMA length when it is above 5, else uses 55.
    const double trend = cand.emaTrend > 5 ? cand.emaTrend : 55;
    t([=](C& c) { c.useTrend = true, c.emaTrend = trend; });
    t([](C& c) { c.useTrend = false; });
    // Opposite exit and cooldown are flipped: an existing cooldown is tried at 0, none at 3 bars.
    const bool opposite = !cand.oppositeExit;
    t([=](C& c) { c.oppositeExit = opposite; });
    const double cooldown = cand.cooldownBars > 0 ? 0 : 3;
    t([=](C& c) { c.cooldownBars = cooldown; });
    t([](C& c) { c.allowLong = true, c.allowShort = false; });
    // Only the short-only move clears shortNeedsDownSlope.
    t([](C& c) { c.allowLong = false, c.allowShort = true, c.shortNeedsDownSlope = false; });
    t([](C& c) { c.timeStopBars = 8; });
    t([](C& c) { c.trailAtr = 1.2, c.trailArmAtr = 1.5; });
    if (cand.useRsi) {
      t([](C& c) { c.rsiOversold = 35, c.rsiOverbought = 65; });
      t([](C& c) { c.rsiOversold = 22, c.rsiOverbought = 78; });
    }
    if (cand.useEma) t([](C& c) { c.emaFast = 8, c.emaSlow = 21, c.emaCrossUp = c.emaCrossDown = true; });
    // Leverage moves only for capital up to 100, as in scalpGrid's sizing.
    if (cfg.capital <= 100)
      for (double l : leverages) t([=](C& c) { c.leverage = l, c.sizeByLeverage = true; });
    t([](C& c) { c.useAtr = true, c.stopAtr = 2.2, c.atrLen = 14; });
    // Each add-on move keeps the candidate's own positive setting and uses the scalpGrid default
    // otherwise.
    const double sweep = cand.sweepTol > 0 ? cand.sweepTol : 0.15;
    t([=](C& c) { c.useSweep = true, c.sweepTol = sweep; });
    const double rvol = cand.rvolMin > 0 ? cand.rvolMin : 1.5;
    t([=](C& c) { c.useRvol = true, c.rvolLen = 20, c.rvolMin = rvol; });
    const double regime = cand.regimeAdx > 0 ? cand.regimeAdx : 22;
    t([=](C& c) { c.useRegime = true, c.regimeAdx = regime; });
    const double be = cand.bePct > 0 ? cand.bePct : 0.35, part = cand.partialPct > 0 ? cand.partialPct : 50,
                 at = cand.partialAt > 0 ? cand.partialAt : 0.45;
    t([=](C& c) { c.useBe = true, c.bePct = be, c.usePartial = true, c.partialPct = part, c.partialAt = at; });
  }
}

// Any id not listed, empty included, gets the position ladder with three take-profits instead of
// four.
TimeframeLadder timeframeLadder(const std::string& tf) {
  if (tf == "1m" || tf == "5m") return {{0.25, 0.35, 0.5, 0.75}, 0.35, true, "Scalping"};
  if (tf == "15m") return {{0.35, 0.55, 0.75, 1.1}, 0.4, true, "Intraday"};
  if (tf == "1h") return {{0.55, 0.75, 1.2, 1.8}, 0.55, false, "Swing"};
  if (tf == "4h" || tf == "8h") return {{0.75, 1.2, 2, 3}, 0.75, false, "Swing"};
  return {{1.2, 2, 3.5}, 1.1, false, "Position"};
}

std::string windowLabel(const std::string& w) {
  if (w == "all") return "Gesamt";
  if (w == "1w") return "1 Woche";
  if (w == "1m") return "1 Monat";
  if (w == "3m") return "3 Monate";
  if (w == "6m") return "6 Monate";
  if (w == "1y") return "1 Jahr";
  return w;
}

std::string winLossWindowLabel(const StrategyConfig& cfg) {
  if (cfg.sampleWindow != "custom") return windowLabel(cfg.sampleWindow);
  // Both dates empty keep the id custom; one empty date shows as "?", e.g. "<from> → ?".
  if (cfg.sampleFrom.empty() && cfg.sampleTo.empty()) return "custom";
  return (cfg.sampleFrom.empty() ? "?" : cfg.sampleFrom) + " → " + (cfg.sampleTo.empty() ? "?" : cfg.sampleTo);
}

std::string streakWindowLabel(const StrategyConfig& cfg) {
  if (cfg.sampleWindow != "custom") return windowLabel(cfg.sampleWindow);
  // Unlike the win/loss label, both dates empty still give "… – …".
  return (cfg.sampleFrom.empty() ? "…" : cfg.sampleFrom) + " – " + (cfg.sampleTo.empty() ? "…" : cfg.sampleTo);
}

// Parts follow a fixed order, each only when its switch is on; the stop is always listed (×ATR or
// percent by useAtr), and with both directions off both "Long only" and "Short only" appear.
std::string configSummary(const StrategyConfig& c) {
  std::vector<std::string> items;
  auto add = [&](bool on, std::string text) {
    if (on) items.push_back(std::move(text));
  };
  add(c.useEma, "EMA " + num(c.emaFast) + "/" + num(c.emaSlow));
  add(c.useRsi, "RSI " + num(c.rsiOversold) + "/" + num(c.rsiOverbought));
  add(c.useMacd, "MACD");
  add(c.useDonchian, "Donchian " + num(c.donchianLen));
  add(c.useVwap, "VWAP");
  add(c.useVp, "VP");
  add(c.useCvd, "CVD");
  add(c.useFib, "Fib " + num(c.fibBuy) + "/" + num(c.fibSell));
  add(c.usePa, std::string("PA") + (c.paQm ? " QM" : "") + (c.paFake ? " Fake" : "") + (c.paFlip ? " Flip" : ""));
  add(c.useHa, "Heikin Ashi");
  add(c.useBb, "BB " + num(c.bbLen) + "/" + num(c.bbStd) + "σ");
  add(c.useSt, "Supertrend " + num(c.stPeriod) + "×" + num(c.stMult));
  add(c.useCci, "CCI " + num(c.cciLen));
  add(c.useStoch, "Stoch");
  add(c.useWt, "WaveTrend");
  add(c.usePriceEma, "Preis/EMA " + num(c.priceEmaLen));
  add(c.useEnsemble, "EMA-Ensemble");
  add(c.usePullback, "Trend-Pullback");
  add(c.useAtrBreak, "ATR-Bruch ×" + num(c.atrBreakMult));
  add(c.useObv, "OBV");
  add(c.useBos, "BOS");
  add(c.useChoch, "CHOCH");
  add(c.useFvg, "FVG");
  add(c.useBreaker, "Breaker");
  add(c.useDiv, "Divergenz");
  add(c.useSweep, "Sweep " + num(c.sweepTol) + "%");
  add(c.useRvol, "RVOL ≥ " + num(c.rvolMin));
  add(c.useRegime, "Regime ADX " + num(c.regimeAdx));
  add(c.useBe, "BE ab " + num(c.bePct) + "%");
  add(c.usePartial, "Teil " + num(c.partialPct) + "% bei " + num(c.partialAt) + "%");
  const std::string mode = c.htfMode == "ha" ? "HA" : c.htfMode == "structure" ? "Struktur" : "EMA " + num(c.htfEma);
  add(c.useHtfBias, "HTF " + c.htfTimeframe + " " + mode);
  add(c.useAdx, "ADX≥" + num(c.adxMin));
  add(c.useTrend, "Trend " + num(c.emaTrend));
  items.push_back(c.useAtr ? "SL " + num(c.stopAtr) + "×ATR" : "SL " + num(c.stopAtr) + " %");
  add(c.tpPct > 0, "TP " + num(c.tpPct) + " %");
  add(!c.allowShort, "Long only");
  add(!c.allowLong, "Short only");
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : " · ") + item;
  return out;
}

std::string de1(double x) { return formatGermanNumber(x, 0, 1); }

// E.g. target 70 needs 10 trades, 80 needs 8, 60 needs 12.
int winRateMinTrades(double target) { return target >= 75 ? 8 : target >= 65 ? 10 : 12; }

// Hits and misses use separate scales: a hit starts at 1,000,000 and its other terms, apart from
// the quality term, cannot pull it below 210,000, while a miss scores about wr × 30, so hits
// outrank misses unless qualityScore is extreme.
double winRateScore(const BacktestResult& r, double capital, double target, int minTrades) {
  if (r.nTrades < minTrades || (r.nWins == 0 && r.nLosses == 0)) return kMinusInf;
  const double wr = r.winRate * 100;
  const double ratio = capital > 0 ? r.final / capital : 0;
  const bool ruin = ratio < 0.25;
  // The epsilon lets a rate that float arithmetic puts just below the target, such as 69.9999999
  // against 70, count as a hit.
  const bool hit = wr + 0.000001 >= target;
  const double over = std::max(0.0, wr - target), under = std::max(0.0, target - wr);
  const double q = qualityScore(r, capital);
  const double w = weeklyHitRate(r);
  if (!hit) {
    double s = wr * 30 - under * 40 + std::log10(8 + std::min(r.nTrades, 80)) * 12 + std::clamp(ratio, 0.0, 3.0) * 10;
    if (std::isfinite(q)) s += q * 4;
    if (ruin) s -= 80;
    return s;
  }
  double s = 1000000;
  // Below 0.7 the penalty is proportional: ratio 0.5 adds (0.5 − 1) × 220000 = −110000, floored at
  // −450000.
  s += r.profitFactor >= 1 ? 280000 : -160000;
  if (ratio >= 1) s += 220000;
  else if (ratio >= 0.7) s += 80000;
  else s += std::max(-450000.0, (ratio - 1) * 220000);
  if (ruin) s -= 180000;
  s += std::log10(8 + std::min(r.nTrades, 120)) * 90;
  s += std::min(r.nWins, 80) * 1.5;
  s += std::clamp(r.profitFactor, 0.0, 4.0) * 40;
  s -= std::min(std::fabs(r.maxDd), 0.8) * 90;
  // Overshoot costs 2 per point, e.g. 72 % at target 70 loses 4.
  s -= over * 2;
  if (std::isfinite(q)) s += q * 14;
  s += w * 90;
  return s;
}

double winLossScore(const BacktestResult& r, double capital, int W, int L) {
  const int N = W + L;
  if (N < 1 || r.nTrades < 4) return kMinusInf;
  const double dW = std::abs(r.nWins - W), dL = std::abs(r.nLosses - L), dN = std::abs(r.nTrades - N);
  const double dWR = std::fabs(r.winRate - static_cast<double>(W) / N);
  const double ratio = capital > 0 ? r.final / capital : 0;
  // Each closeness term is k/(1 + deviation): an exact win count gives 4000, three off gives 1000.
  double s = 4000 / (1 + dW) + 4000 / (1 + dL) + 600 / (1 + dN) + 180 / (1 + dWR * 80) +
             std::clamp(r.profitFactor, 0.0, 4.0) * 25 + std::clamp(ratio, 0.0, 3.0) * 40 -
             std::min(std::fabs(r.maxDd), 0.9) * 50;
  // Both cuts apply below 0.25 (0.45 × 0.3 = 0.135); the hit bonuses after them are added
  // unscaled.
  if (ratio < 0.7) s *= 0.45;
  if (ratio < 0.25) s *= 0.3;
  // E.g. W 40, L 10 with 44 wins and 11 losses: dW 4 misses the ±2 bonus, but 4/40 and 1/10 are
  // both ≤ 0.12, so +4000.
  if (dW <= 2 && dL <= 2) s += 8000;
  else if (dW / std::max(W, 1) <= 0.12 && dL / std::max(L, 1) <= 0.12) s += 4000;
  const double q = qualityScore(r, capital);
  if (std::isfinite(q)) s += 6 * q;
  s += 40 * weeklyHitRate(r);
  return s;
}

bool winLossHit(int wins, int losses, int W, int L) {
  const double dW = std::abs(wins - W), dL = std::abs(losses - L);
  // E.g. W 50, L 10: limits are 4 and 2 each, or 7.2 together, so 54 wins and 13 losses fail the
  // first test but pass with dW + dL = 7.
  return (dW <= std::max(2.0, 0.08 * W) && dL <= std::max(2.0, 0.08 * L)) ||
         dW + dL <= std::max(4.0, 0.12 * std::max(1, W + L));
}

double manyWinsScore(const BacktestResult& r, double capital) {
  const double q = qualityScore(r, capital);
  // Without a finite quality score, only results with at least 10 trades and final equity above 65
  // % of capital score, on wins and trades alone.
  if (!std::isfinite(q))
    return r.nTrades >= 10 && r.final > 0.65 * capital ? r.nWins * 2.2 + r.nTrades * 0.35 : kMinusInf;
  // The win/loss ratio term adds e.g. 20/(4 + 1) × 8 = 32 for 20 wins and 4 losses.
  double s = q + std::log10(1 + std::min(r.nTrades, 220)) * 14 + r.nWins * 0.85 - r.nLosses * 0.12 +
             static_cast<double>(r.nWins) / (r.nLosses + 1) * 8;
  if (r.nTrades < 12) s *= 0.78;
  return s;
}

double streakScore(const BacktestResult& r, double capital) {
  const int streak = longestWinStreak(r.trades);
  if (r.nTrades < 6 || streak < 2 || r.final < 0.45 * capital) return kMinusInf;
  // Each streak step is worth 100 and the other terms add at most 32 + 18 plus twice the equity
  // ratio; e.g. streak 5, 30 trades, PF 1.5, equity at capital: 500 + 12 + 4.5 + 2 = 518.5.
  return streak * 100 + std::min(r.nTrades, 80) * 0.4 + std::clamp(r.profitFactor, 0.0, 6.0) * 3 +
         r.final / std::max(capital, 1.0) * 2;
}

}  // namespace lodrin
