/*
 * Checks whether a strong configuration keeps its quality under small parameter moves, and picks
 * the finalist a search publishes. pickFinalist scores up to six candidates through the Evaluator:
 * quality plus a clamped bonus, weighted by the walk-forward verdict. It then runs
 * neighbourStability on the top three, which builds the moves with neighbourConfigs and compares
 * their mean quality with the base. The chosen candidate is backtested again with the caller's run
 * options, and every backtest the pick ran is summed into its tested figure.
 */
#include "core/research/robustness.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/engine/config.h"
#include "core/research/scores.h"
#include "core/text/german_number.h"

namespace lodrin {

// Each move copies cfg and changes a single field through a member pointer, and a switch that is
// off adds no moves; e.g. emaFast 9, emaSlow 21 gives fast 8 and 10, slow 19 and 23.
std::vector<StrategyConfig> neighbourConfigs(const StrategyConfig& cfg) {
  std::vector<StrategyConfig> out;
  auto with = [&](auto field, double value) {
    StrategyConfig c = cfg;
    c.*field = value;
    out.push_back(std::move(c));
  };
  if (cfg.useEma && cfg.emaFast > 2 && cfg.emaSlow > cfg.emaFast) {
    with(&StrategyConfig::emaFast, std::max(2.0, cfg.emaFast - 1));
    with(&StrategyConfig::emaFast, cfg.emaFast + 1);
    with(&StrategyConfig::emaSlow, std::max(cfg.emaFast + 2, cfg.emaSlow - 2));
    with(&StrategyConfig::emaSlow, cfg.emaSlow + 2);
  }
  if (!cfg.lockTp && !cfg.useAtr && cfg.tpPct > 0) {
    with(&StrategyConfig::tpPct, roundTo(cfg.tpPct * 1.12, 3));
    const double lower = roundTo(cfg.tpPct * 0.88, 3);
    // The lower take-profit is tried only while it stays at or above the stop; e.g. tpPct 2 gives
    // 2.24 and 1.76, and 1.76 is dropped for stopAtr 1.8.
    if (lower >= cfg.stopAtr) with(&StrategyConfig::tpPct, lower);
  }
  if (!cfg.lockStop && !cfg.useAtr && cfg.stopAtr > 0 && cfg.tpPct > 0) {
    const double tighter = roundTo(cfg.stopAtr * 0.85, 3);
    if (tighter > 0) with(&StrategyConfig::stopAtr, tighter);
    // The wider stop is capped at the take-profit and skipped when the cap leaves it unchanged;
    // e.g. stopAtr 1 with tpPct 1.1 gives 0.85 and 1.1.
    const double wider = std::min(cfg.tpPct, roundTo(cfg.stopAtr * 1.15, 3));
    if (wider > 0 && wider != cfg.stopAtr) with(&StrategyConfig::stopAtr, wider);
  }
  // Filters only loosen: sweep tolerance, relative volume and ADX move down, floored at 0.05, 1.1
  // and 12.
  if (cfg.useSweep) with(&StrategyConfig::sweepTol, std::max(0.05, roundTo(cfg.sweepTol - 0.05, 2)));
  if (cfg.useRvol) with(&StrategyConfig::rvolMin, std::max(1.1, roundTo(cfg.rvolMin - 0.2, 1)));
  if (cfg.useRegime) with(&StrategyConfig::regimeAdx, std::max(12.0, cfg.regimeAdx - 4));
  if (cfg.useBe && cfg.bePct > 0) with(&StrategyConfig::bePct, roundTo(cfg.bePct * 0.8, 3));
  return out;
}

NeighbourCheck neighbourStability(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev) {
  const double base = qualityScore(ev.backtest(bars, cfg, kScoringRun), cfg.capital);
  std::vector<StrategyConfig> neighbours = neighbourConfigs(cfg);
  // Without moves, or without a positive finite base, no ratio can be formed, so the configuration
  // reads as stable at {1, 1} and no neighbour runs.
  if (neighbours.empty() || !std::isfinite(base) || base <= 0) return {1, 1};
  for (auto& n : neighbours) n = clampStop(n);
  const auto results = ev.stage(bars, neighbours, kScoringRun);
  double sum = 0;
  int finite = 0;
  for (const auto& r : results) {
    const double q = qualityScore(r, cfg.capital);
    // Neighbours with minus-infinity quality are left out of the mean; with none finite the mean
    // is 0, so the ratio is 0. E.g. base 40 with neighbours 30 and 34 gives 0.8.
    if (!std::isfinite(q)) continue;
    sum += q;
    ++finite;
  }
  const double mean = finite > 0 ? sum / finite : 0;
  // The count includes the base run next to the neighbours.
  return {mean / base, 1 + static_cast<int>(neighbours.size())};
}

std::string neighbourText(bool ok, double ratio) {
  return std::string(ok ? "Nachbar stabil " : "Nachbar dünn ") + formatGermanNumber(ratio * 100, 0, 1) + " %";
}

FinalistPick pickFinalist(std::span<const StrategyConfig> candidates, std::span<const Bar> bars,
                          std::span<const Bar> wfBars, const std::function<double(const BacktestResult&)>& bonus,
                          Evaluator& ev, const RunOptions& resultRun) {
  struct Finalist {
    std::size_t index = 0;
    BacktestResult result;
    WalkForwardReport wf;
    double score = 0;
  };
  const std::size_t count = std::min<std::size_t>(6, candidates.size());
  const std::size_t folds = walkForwardFolds(wfBars.size()).size();
  auto finalists = ev.map<Finalist>(
      count,
      [&](std::size_t i) {
        Finalist f;
        f.index = i;
        f.result = ev.backtest(bars, candidates[i], kScoringRun);
        double q = qualityScore(f.result, candidates[i].capital);
        // A non-finite quality becomes -30, so such a candidate still ranks by its bonus and
        // verdict.
        if (!std::isfinite(q)) q = -30;
        const double b = std::clamp(bonus(f.result), -8.0, 16.0);
        f.wf = walkForward(candidates[i], wfBars, ev);
        // E.g. quality 20, bonus 5 and verdict maessig give 25 × 0.78 = 19.5.
        f.score = (q + b) * verdictWeight(f.wf.verdict);
        return f;
      },
      static_cast<long long>(1 + (folds == 0 ? 1 : 2 * folds)));
  int tested = 0;
  for (const auto& f : finalists) tested += 1 + f.wf.tested;
  // The stable sort keeps candidate order among equal scores.
  std::stable_sort(finalists.begin(), finalists.end(), [](const Finalist& a, const Finalist& b) { return a.score > b.score; });

  const std::size_t top = std::min<std::size_t>(3, finalists.size());
  const auto checks = ev.map<NeighbourCheck>(
      top, [&](std::size_t i) { return neighbourStability(candidates[finalists[i].index], wfBars, ev); }, 1);
  std::size_t chosen = 0;
  double best = -1;
  bool ok = false;
  for (std::size_t i = 0; i < top; ++i) {
    tested += checks[i].tested;
    // Among finalists reaching 0.7, the highest-scored one wins.
    if (!ok && checks[i].ratio >= 0.7) {
      chosen = i;
      best = checks[i].ratio;
      ok = true;
    }
  }
  // Otherwise the highest ratio wins; best starts at -1, so the first check always qualifies, and
  // ties keep the higher-scored finalist.
  if (!ok)
    for (std::size_t i = 0; i < top; ++i)
      if (checks[i].ratio > best) {
        best = checks[i].ratio;
        chosen = i;
      }

  // The finalists were scored on lighter runs; the chosen one's result is published, so it runs
  // again in full (not counted as a test: the pick tested it already).
  Finalist& f = finalists[chosen];
  FinalistPick pick;
  pick.cfg = candidates[f.index];
  // The rerun is added to the planned total so progress stays consistent.
  ev.plan(1);
  pick.result = ev.backtest(bars, pick.cfg, resultRun);
  pick.score = f.score;
  pick.tested = tested;
  pick.wf = std::move(f.wf);
  pick.neighbor = best;
  pick.neighborOk = ok;
  return pick;
}

}  // namespace lodrin
