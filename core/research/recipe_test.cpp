/*
 * Searches for the best strategy configuration among recipe-based candidates in two stages.
 * recipeCandidates builds a duplicate-free list: the patched configuration first, then the patches
 * of up to three recipes, then fixed variants chosen by the first recipe's id or by which switches
 * the patch turns on. testRecipes runs that list as one evaluator stage and keeps the highest
 * score among runs with at least one trade. It then runs refinementGrid around that winner as a
 * second stage, which replaces it only with a strictly higher score. Series above kLongSeries bars
 * are cut to their last kTestBars bars before either stage.
 */
#include "core/research/recipe_test.h"

#include <algorithm>
#include <optional>
#include <string>


namespace lodrin {
namespace {

using S = StrategyConfig;

// A series of exactly 28,000 bars is tested whole; one bar more and only the last kTestBars are
// used.
constexpr std::size_t kLongSeries = 28000;
constexpr std::size_t kTestBars = 24000;

// Two candidates are the same test when these fields agree.
constexpr bool S::*kSameBools[] = {&S::useEma, &S::useTrend, &S::useRsi, &S::useAdx, &S::useMacd, &S::useDonchian,
                                   &S::useVwap, &S::useCvd, &S::useVp, &S::useFib, &S::fibWide, &S::usePa,
                                   &S::paQm, &S::paFake, &S::paFlip, &S::useAtr, &S::oppositeExit};
// Fields in neither list do not separate candidates, e.g. emaCrossUp, fibExt, vpValueArea,
// paSwing, paTol or tpPct, so two variants differing only there collapse into whichever was added
// first.
constexpr double S::*kSameNumbers[] = {&S::emaFast, &S::emaSlow, &S::emaTrend, &S::rsiOversold, &S::rsiOverbought,
                                       &S::adxMin, &S::donchianLen, &S::vwapLen, &S::cvdEma, &S::fibBuy,
                                       &S::fibSell, &S::fibEma, &S::stopAtr};

// Compares through the member-pointer tables and stops at the first field that differs.
bool sameTest(const S& a, const S& b) {
  for (auto m : kSameBools)
    if (a.*m != b.*m) return false;
  for (auto m : kSameNumbers)
    // Equal numbers, NaN included: a NaN field makes the same (failing) test as another NaN.
    if (!(a.*m == b.*m || (a.*m != a.*m && b.*m != b.*m))) return false;
  return true;
}

// Wins weigh three times a loss, and the final balance adds its multiple of capital: 4 wins, 2
// losses, final 11,000 on capital 10,000 gives 12 − 2 + 1.1 = 11.1. Capital below 1 is divided as
// 1.
double scoreOf(const detail::CandidateRun& r, const S& cfg) {
  return r.nWins * 3.0 - r.nLosses + r.final / std::max(cfg.capital, 1.0);
}

// A switched-off filter yields only its current value, so the grid never varies a threshold
// nothing reads. Otherwise value, value − step and value + step are each rounded and clamped, and
// repeats are dropped: value 15, step 5, range 15–45 gives {15, 20}. The first entry is the
// rounded value, so 32.4 becomes 32.
std::vector<double> stepValues(bool on, double value, double step, double lo, double hi) {
  if (!on) return {value};
  std::vector<double> out;
  for (double v : {value, value - step, value + step}) {
    const double r = clampRound(v, lo, hi);
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  }
  return out;
}

}  // namespace

namespace detail {

std::vector<CandidateRun> runCandidates(std::span<const Bar> bars, std::span<const StrategyConfig> cfgs, Evaluator& ev) {
  // The refinement grid differs only in thresholds: its candidates share every series through the
  // evaluator's cache.
  const std::vector<BacktestResult> results = ev.stage(bars, cfgs, kFiguresOnly);
  std::vector<CandidateRun> out;
  out.reserve(results.size());
  // Only trades, wins, losses and final balance are kept from each result, in the order of the
  // configurations.
  for (const BacktestResult& r : results) out.push_back({r.nTrades, r.nWins, r.nLosses, r.final});
  return out;
}

// The order matters: testRecipes keeps the earlier candidate on equal scores and falls back to the
// first one when nothing trades.
std::vector<StrategyConfig> recipeCandidates(const StrategyConfig& cfg, const ConfigPatch& patch,
                                             std::span<const Recipe> recipes) {
  std::vector<S> out;
  const auto addCfg = [&](const S& c) {
    if (std::none_of(out.begin(), out.end(), [&](const S& seen) { return sameTest(seen, c); })) out.push_back(c);
  };
  // Variants added through `add` build on the patched configuration; the recipe patches below
  // apply to the unpatched cfg instead.
  const S patched = patch.applyTo(cfg);
  const auto add = [&](const ConfigPatch& extra) { addCfg(extra.applyTo(patched)); };
  // Applies the field setters left to right to one patch, so a later setter wins when two touch
  // the same member.
  const auto with = [](auto... fields) {
    ConfigPatch p;
    (fields(p), ...);
    return p;
  };
  // With no recipes this is empty, no firstIs test matches, and only the switch-driven variants
  // are added.
  const std::string first = recipes.empty() ? std::string() : recipes.front().id;
  const auto firstIs = [&](std::initializer_list<const char*> ids) {
    return std::any_of(ids.begin(), ids.end(), [&](const char* id) { return first == id; });
  };

  // The patched configuration is always candidates[0], so the list is never empty and testRecipes
  // can read its front.
  add({});
  // Only the first three recipes are tried, and their patches do not carry the user's patch.
  for (std::size_t i = 0; i < recipes.size() && i < 3; ++i) addCfg(recipes[i].patch.applyTo(cfg));
  const auto ema = [](double fast, double slow) {
    return [=](ConfigPatch& p) {
      p.set(&S::useEma, true).set(&S::emaFast, fast).set(&S::emaSlow, slow).set(&S::emaCrossUp, true).set(&S::emaCrossDown, true);
    };
  };
  const auto trend = [](double len) { return [=](ConfigPatch& p) { p.set(&S::useTrend, true).set(&S::emaTrend, len); }; };
  const auto noTrend = [](ConfigPatch& p) { p.set(&S::useTrend, false); };

  if (firstIs({"two_ma"}) || patch.switchesOn(&S::useEma)) {
    add(with(ema(10, 30)));
    add(with(ema(3, 10), trend(21)));
  }
  // Writes the same pair as percentStopPatch with d = 2, only when the first recipe is a
  // moving-average one, take-profit is unset or at least 1.5, and cfg has no ATR stop.
  if (firstIs({"two_ma", "three_ma"}) && (cfg.tpPct == 0 || cfg.tpPct >= 1.5) && !cfg.useAtr)
    add(with([](ConfigPatch& p) { p.set(&S::useAtr, false).set(&S::stopAtr, 2); }));
  // ADX minimum 25 first, then 20; vwapLen 0 and the trend filter off, as in the VWAP + ADX
  // recipe.
  if (firstIs({"vwap_adx"}) || patch.switchesOn(&S::useVwap)) {
    for (double adxMin : {25.0, 20.0})
      add(with([=](ConfigPatch& p) {
        p.set(&S::useVwap, true).set(&S::vwapLen, 0).set(&S::useAdx, true).set(&S::adxMin, adxMin);
      }, noTrend));
  }
  // Signal EMA of 20 first, then 12, value area 70.
  if (firstIs({"vp_cvd"}) || patch.switchesOn(&S::useVp)) {
    for (double len : {20.0, 12.0})
      add(with([=](ConfigPatch& p) {
        p.set(&S::useVp, true).set(&S::useCvd, true).set(&S::cvdEma, len).set(&S::vpValueArea, 70);
      }));
  }
  // Golden-zone levels wide with extension and trend 50, the same narrow without trend, and a
  // 50/50 mid-level with trend 50.
  if (firstIs({"fib_ema", "fib_map"}) || patch.switchesOn(&S::useFib)) {
    const auto fib = [](double buy, double sell, bool wide) {
      return [=](ConfigPatch& p) {
        p.set(&S::useFib, true).set(&S::fibBuy, buy).set(&S::fibSell, sell).set(&S::fibEma, 9).set(&S::fibWide, wide);
      };
    };
    const auto ext = [](ConfigPatch& p) { p.set(&S::fibExt, 134); };
    add(with(fib(61.8, 38.2, true), ext, trend(50)));
    add(with(fib(61.8, 38.2, false), ext));
    add(with(fib(50, 50, true), trend(50)));
  }
  // The Quasimodo pattern with trend, the fakeout and flip patterns without trend, then all three
  // patterns with trend.
  if (firstIs({"pa_qm", "pa_fake"}) || patch.switchesOn(&S::usePa)) {
    const auto pa = [](bool qm, bool fake, bool flip) {
      return [=](ConfigPatch& p) {
        p.set(&S::usePa, true).set(&S::paSwing, 5).set(&S::paTol, 0.4).set(&S::paQm, qm).set(&S::paFake, fake).set(&S::paFlip, flip);
      };
    };
    add(with(pa(true, false, false), trend(50)));
    add(with(pa(false, true, true), noTrend));
    add(with(pa(true, true, true), trend(50)));
  }
  return out;
}

// Up to 3 × 3 × 3 = 27 combinations minus the unchanged one. RSI on at 30/70 with ADX off gives
// {30, 25, 35} × {70, 65, 75} × {adxMin}, 9 combinations, 8 after the skip. With both filters off
// every list holds only the current value and the grid is empty.
std::vector<StrategyConfig> refinementGrid(const StrategyConfig& best) {
  std::vector<S> out;
  for (double os : stepValues(best.useRsi, best.rsiOversold, 5, 15, 45))
    for (double ob : stepValues(best.useRsi, best.rsiOverbought, 5, 55, 85))
      for (double adx : stepValues(best.useAdx, best.adxMin, 5, 0, 50)) {
        // Exact comparison: when rounding changed a value (32.4 to 32) nothing is skipped and a
        // rounded copy of the best is tested as well.
        if (os == best.rsiOversold && ob == best.rsiOverbought && adx == best.adxMin) continue;
        S c = best;
        c.rsiOversold = os;
        c.rsiOverbought = ob;
        c.adxMin = adx;
        out.push_back(c);
      }
  return out;
}

}  // namespace detail

RecipeTestOutcome testRecipes(const StrategyConfig& cfg, std::span<const Bar> bars, const ConfigPatch& patch,
                              std::span<const Recipe> recipes, Evaluator& ev) {
  if (bars.size() > kLongSeries) bars = bars.last(kTestBars);
  RecipeTestOutcome out;
  std::optional<std::size_t> best;
  double bestScore = 0;
  detail::CandidateRun bestRun;
  S bestCfg;
  // Every backtest counts towards tested, including those without trades. Only a strictly greater
  // score replaces the best, so on equal scores the earlier candidate stays. The offset continues
  // the numbering into the second stage.
  const auto consider = [&](const std::vector<S>& cfgs, std::size_t offset) {
    const std::vector<detail::CandidateRun> runs = detail::runCandidates(bars, cfgs, ev);
    out.tested += static_cast<int>(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // A run without trades is never chosen, however its final balance compares.
      if (runs[i].nTrades < 1) continue;
      const double score = scoreOf(runs[i], cfgs[i]);
      if (!best || score > bestScore) {
        best = offset + i;
        bestScore = score;
        bestRun = runs[i];
        bestCfg = cfgs[i];
      }
    }
    return runs;
  };

  const std::vector<S> candidates = detail::recipeCandidates(cfg, patch, recipes);
  const std::vector<detail::CandidateRun> firstRuns = consider(candidates, 0);
  if (!best) {
    // Nothing traded: the patch itself, which was the first candidate, with its own figures.
    out.cfg = candidates.front();
    // front() exists because recipeCandidates always adds the patched configuration first.
    out.nTrades = firstRuns.front().nTrades;
    out.nWins = firstRuns.front().nWins;
    out.final = firstRuns.front().final;
    return out;
  }
  // The refinement stage reads bestCfg before any of its runs can change it.
  consider(detail::refinementGrid(bestCfg), candidates.size());
  out.cfg = bestCfg;
  out.nTrades = bestRun.nTrades;
  out.nWins = bestRun.nWins;
  out.final = bestRun.final;
  return out;
}

// Builds a local Evaluator and delegates to the overload above.
RecipeTestOutcome testRecipes(const StrategyConfig& cfg, std::span<const Bar> bars, const ConfigPatch& patch,
                              std::span<const Recipe> recipes) {
  Evaluator ev;
  return testRecipes(cfg, bars, patch, recipes, ev);
}

}  // namespace lodrin
