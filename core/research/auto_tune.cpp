/*
 * Searches for a better strategy configuration by backtesting generated candidates.
 * zeroTradeSearch acts only when cfg makes no trades, and returns the first of four loosened
 * variants that does trade. autoTune runs staged batches through TuneSearch: a grid of risk,
 * leverage, stop and take-profit, then signal templates, then variations of the best eight.
 * pickByWalkForward then chooses among up to twelve finalists, and the pick is backtested on all
 * bars. Every candidate passes through cfg's locks.
 */
#include "core/research/auto_tune.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/engine/config.h"
#include "core/research/candidates.h"
#include "core/research/scores.h"
#include "core/research/small_account_hints.h"
#include "core/research/tuning.h"
#include "core/text/fixed_point.h"

namespace lodrin {
namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

std::vector<std::string> diffTexts(const StrategyConfig& from, const StrategyConfig& to) {
  std::vector<std::string> out;
  for (const auto& d : paramDiff(from, to)) out.push_back(d.field + " " + d.text);
  return out;
}

// Auto-Tune's candidate bookkeeping: fingerprint dedup in test order, one evaluation stage per
// batch, and the kept (finite-score) candidates in the order they were tested.
class TuneSearch {
 public:
  // Holds references to cfg and the Evaluator, so both must outlive the search.
  TuneSearch(const StrategyConfig& cfg, std::span<const Bar> fit, Evaluator& ev)
      : cfg_(cfg), fit_(fit), ev_(ev), small_(isSmallAccount(cfg)) {}

  // Queues `base` + patch, with cfg's capital, fee and timeframe and through cfg's locks; a
  // fingerprint seen before is dropped without counting.
  void add(const StrategyConfig& base, const ConfigPatch& patch) {
    StrategyConfig c = base;
    patch(c);
    // Capital, fee and timeframe are forced back to cfg's values after the patch, then applyLocked
    // restores locked fields. Only after that is the fingerprint taken, so two patches that end in
    // the same config are tested once.
    c.capital = cfg_.capital;
    c.feePct = cfg_.feePct;
    c.timeframe = cfg_.timeframe;
    c = applyLocked(cfg_, c);
    if (!seen_.insert(configFingerprint(c)).second) return;
    batch_.push_back(std::move(c));
  }

  // Backtests the queued candidates on the fitting bars (in parallel) and keeps the scored ones.
  void evaluate() {
    const auto results = ev_.stage(fit_, batch_, kScoringRun);
    tested_ += static_cast<int>(batch_.size());
    for (std::size_t i = 0; i < batch_.size(); ++i) {
      const double score = tuneScore(results[i], cfg_.capital, small_);
      // Scores that are not finite or are at most -100000000 are dropped and never reach ranked;
      // tested_ still counts those candidates.
      if (std::isfinite(score) && score > -100000000) kept_.push_back({std::move(batch_[i]), score});
    }
    // Only the batch is cleared; seen_ persists, so a config tested in an earlier stage is never
    // queued again.
    batch_.clear();
  }

  // Kept candidates, best score first (ties in test order).
  std::vector<StrategyConfig> ranked(std::size_t count) {
    // The stable sort keeps test order among equal scores. Later evaluations append to kept_, and
    // the next call sorts again.
    std::stable_sort(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    std::vector<StrategyConfig> out;
    for (std::size_t i = 0; i < kept_.size() && i < count; ++i) out.push_back(kept_[i].cfg);
    return out;
  }

  int tested() const { return tested_; }
  bool small() const { return small_; }

 private:
  struct Kept {
    StrategyConfig cfg;
    double score;
  };
  const StrategyConfig& cfg_;
  std::span<const Bar> fit_;
  Evaluator& ev_;
  bool small_;
  std::unordered_set<std::string> seen_;
  std::vector<StrategyConfig> batch_;
  std::vector<Kept> kept_;
  int tested_ = 0;
};

}  // namespace

std::optional<SearchOutcome> zeroTradeSearch(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev) {
  BacktestResult base = ev.backtest(bars, cfg);
  // When cfg already trades on all bars, there is nothing to rescue and the caller gets no
  // outcome.
  if (base.nTrades > 0) return std::nullopt;
  const auto sample = tuneSample(bars, cfg.timeframe);
  // Fallback EMA lengths: a fast length of 1 or less becomes 8, and a slow length not above fast
  // becomes max(fast + 13, 21). For example, fast 8 gives slow 21 and fast 12 gives slow 25.
  const double fast = cfg.emaFast > 1 ? cfg.emaFast : 8;
  const double slow = cfg.emaSlow > fast ? cfg.emaSlow : std::max(fast + 13, 21.0);

  StrategyConfig common = cfg;
  // common raises capital, leverage, risk multipliers, stop width and drawdown risk to floors and
  // opens both directions. Each later candidate builds on it, loosening one step further.
  common.capital = std::max(cfg.capital, 5.0);
  common.leverage = std::max(cfg.leverage, 10.0);
  common.sizeByLeverage = true;
  common.allowLong = common.allowShort = true;
  common.longRiskMult = std::max(cfg.longRiskMult, 1.0);
  common.shortRiskMult = std::max(cfg.shortRiskMult, 1.0);
  common.stopAtr = std::max(cfg.stopAtr, 1.5);
  common.ddRiskMult = std::max(cfg.ddRiskMult, 0.5);

  std::vector<StrategyConfig> candidates{common};
  StrategyConfig withEma = common;
  withEma.useEma = true;
  withEma.emaFast = fast;
  withEma.emaSlow = slow;
  candidates.push_back(withEma);
  StrategyConfig open = withEma;
  open.useTrend = open.useAdx = open.shortNeedsDownSlope = false;
  candidates.push_back(open);
  StrategyConfig widest = common;
  widest.useEma = true;
  widest.emaFast = 8;
  widest.emaSlow = 21;
  widest.useTrend = widest.useAdx = widest.shortNeedsDownSlope = false;
  widest.tpPct = cfg.tpPct > 0 ? cfg.tpPct : 0.75;
  widest.riskPct = std::max(cfg.riskPct, 2.0);
  widest.oppositeExit = true;
  candidates.push_back(widest);

  SearchOutcome out;
  // Counting starts at 1 for the base backtest on all bars.
  out.tested = 1;
  for (const StrategyConfig& candidate : candidates) {
    const StrategyConfig c = applyLocked(cfg, candidate);
    ++out.tested;
    // Each candidate is first tried cheaply on the tuning sample with figures only. Only a
    // candidate that trades there is backtested on all bars, and the first one that trades on all
    // bars is returned.
    if (ev.backtest(sample, c, kFiguresOnly).nTrades == 0) continue;
    BacktestResult all = ev.backtest(bars, c);
    if (all.nTrades == 0) continue;
    std::vector<std::string> changes;
    if (cfg.useTrend && !c.useTrend) changes.push_back("Trend-Filter aus");
    if (!cfg.allowLong && c.allowLong) changes.push_back("Long an");
    if (!cfg.useEma && c.useEma) changes.push_back("EMA Cross an");
    for (auto& d : diffTexts(cfg, c)) changes.push_back(std::move(d));
    out.summary = "0 Trades → kleinste Werte (" + std::to_string(out.tested) +
                  " Tests): " + (changes.empty() ? std::string("Size") : joined(changes)) + ". Jetzt " +
                  std::to_string(all.nTrades) + " Trades.";
    out.cfg = c;
    out.result = std::move(all);
    return out;
  }
  // No candidate traded, so the outcome keeps cfg and its zero-trade result and tells the user how
  // to widen the window.
  out.cfg = cfg;
  out.result = std::move(base);
  out.summary =
      "Keine Trades in diesem Fenster. Zeitraum verlängern (1 Monat / Gesamt), EMA schnell < langsam, Long oder Short an.";
  return out;
}

std::optional<SearchOutcome> zeroTradeSearch(const StrategyConfig& cfg, std::span<const Bar> bars) {
  Evaluator ev;
  return zeroTradeSearch(cfg, bars, ev);
}

SearchOutcome autoTune(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev) {
  const auto sample = tuneSample(bars, cfg.timeframe);
  // Candidates are scored only on trainPart of the sample; the whole sample is used later by the
  // walk-forward pick.
  TuneSearch search(cfg, trainPart(sample), ev);
  const bool small = search.small();

  // Step 1: cfg itself and the risk × leverage × stop × take-profit grid.
  const std::vector<double> risks = small ? std::vector<double>{2.5, 5, 8, 12} : std::vector<double>{0.75, 1, 1.5, 2.5};
  const std::vector<double> levers =
      small ? std::vector<double>{8, 10, 13, std::max(cfg.leverage, 5.0)} : std::vector<double>{3, 5, 8};
  const double stopValues[] = {cfg.stopAtr, 0.8, 1.5, 2.5, 4};
  // With ATR stops on, fixed stop multiples are tried. Otherwise cfg's own stop joins the list
  // through positiveSet, as cfg's take-profit does for tps.
  const std::vector<double> stops = cfg.useAtr ? std::vector<double>{1.5, 2.2, 2.8, 3.4} : positiveSet(stopValues);
  const double tpValues[] = {cfg.tpPct, 0.55, 0.75, 1.5, 2.5};
  const std::vector<double> tps = positiveSet(tpValues);
  // cfg itself is queued first with an empty patch, so the unchanged configuration is ranked
  // against the rest if it scores.
  search.add(cfg, [](StrategyConfig&) {});
  for (double risk : risks)
    for (double lev : levers)
      for (double stop : stops)
        for (double tp : tps)
          search.add(cfg, [=](StrategyConfig& c) {
            c.riskPct = risk, c.leverage = lev, c.stopAtr = stop, c.tpPct = tp, c.cooldownBars = 0;
          });
  search.evaluate();

  // Step 2: every signal template with a few exits, both directions.
  std::vector<double> stops2Values;
  if (!cfg.useAtr) stops2Values.push_back(cfg.stopAtr);
  stops2Values.insert(stops2Values.end(), {0.8, 1.6, 2.5});
  const std::vector<double> stops2 = positiveSet(stops2Values);
  const double tps2Values[] = {cfg.tpPct, 0.55, 0.9, 1.4};
  const std::vector<double> tps2 = positiveSet(tps2Values);
  for (const ConfigPatch& tpl : signalTemplates(cfg)) {
    StrategyConfig probe = cfg;
    probe.useHa = false;
    tpl(probe);
    // The template is tried on a probe with Heikin Ashi off, to see whether the template itself
    // switches it on. ATR stops stay on only when cfg uses them and the template enables useHa.
    const bool keepAtr = cfg.useAtr && probe.useHa;
    for (double tp : tps2)
      for (double stop : stops2)
        search.add(cfg, [&, tp, stop](StrategyConfig& c) {
          tpl(c);
          c.tpPct = tp, c.stopAtr = stop, c.allowLong = c.allowShort = true, c.useAtr = keepAtr;
        });
  }
  search.evaluate();

  // Step 3: refine the 8 best.
  for (const StrategyConfig& best : search.ranked(8))
    for (const ConfigPatch& patch : variationPatches(best)) search.add(best, patch);
  search.evaluate();

  // Step 4: up to 12 finalists, chosen by walk-forward score on the whole sample.
  std::vector<StrategyConfig> finalists = search.ranked(12);
  // If nothing kept a finite score, cfg alone goes to the pick.
  if (finalists.empty()) finalists.push_back(cfg);
  // The pick's own run on the sample only counts; the outcome's result is the run on all bars.
  WalkForwardPick pick = pickByWalkForward(cfg, sample, finalists, ev, kFiguresOnly);
  int tested = search.tested() + pick.tested;

  SearchOutcome out;
  out.cfg = pick.cfg;
  out.result = ev.backtest(bars, pick.cfg);
  tested += 1;
  out.tested = tested;

  std::vector<std::string> changes;
  if (cfg.useEma != out.cfg.useEma) changes.push_back(out.cfg.useEma ? "EMA an" : "EMA aus");
  if (cfg.useHa != out.cfg.useHa) changes.push_back(out.cfg.useHa ? "Heikin Ashi an" : "Heikin Ashi aus");
  for (auto& d : diffTexts(cfg, out.cfg)) changes.push_back(std::move(d));
  const std::string tests = std::to_string(tested);
  if (changes.empty()) {
    out.summary = "Keine bessere Variante unter " + tests + " Tests. " + pick.wf.blurb;
  } else {
    // The weekly hit rate comes from the run on all bars and is shown as a whole percent.
    out.summary = "Auto-Tune (" + tests + " Tests" + (small ? ", Mini-Konto 5–100 USDC" : "") + "): " + joined(changes) +
                  ". " + pick.wf.blurb + " Wochen-Treffer " + formatFixed(weeklyHitRate(out.result) * 100, 0) + " %.";
  }
  // wf is moved only after the summary has copied its blurb.
  out.wf = std::move(pick.wf);
  return out;
}

SearchOutcome autoTune(const StrategyConfig& cfg, std::span<const Bar> bars) {
  // This overload builds its own Evaluator for a single call.
  Evaluator ev;
  return autoTune(cfg, bars, ev);
}

}  // namespace lodrin
