/*
 * Runs the goal searches for a target win rate, target win/loss counts, the best setup on the
 * current timeframe, the longest win streak, and a walk-forward pick. Each returns a SearchOutcome
 * holding the config, its result, a test count and a German summary. The first four collect
 * candidates in a GoalSearch: candidates are added through test() or add(), skipped when their
 * fingerprint was already seen, backtested a stage at a time by evaluate() and ranked by sort().
 * top() then seeds the next stage or gives the finalists, which pickFinalist judges on the bars
 * and sample with a bonus specific to each search. The walk-forward search bypasses GoalSearch and
 * hands up to 28 distinct candidates to pickByWalkForward.
 */
#include "core/research/goal_searches.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/engine/config.h"
#include "core/engine/statistics.h"
#include "core/research/candidates.h"
#include "core/research/goal_tools.h"
#include "core/research/robustness.h"
#include "core/research/scores.h"
#include "core/research/tuning.h"
#include "core/text/exact_number.h"
#include "core/text/fixed_point.h"

namespace lodrin {
namespace {

using C = StrategyConfig;
using Build = std::function<C(const C& base, const ConfigPatch& patch)>;
using Score = std::function<double(const BacktestResult&)>;

std::string num(double x) { return shortestDecimal(x); }

// True for an empty string or one made only of whitespace. The unsigned char parameter keeps
// std::isspace defined for bytes above 127.
bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isspace(ch); });
}

// A goal search's candidates: built from base + patch, tested once per fingerprint (in test order),
// evaluated a stage at a time, and the scored ones kept in the order of the last sort.
class GoalSearch {
 public:
  // fit_ is a span and ev_ a reference, so the bars and the evaluator must outlive the search.
  // floor switches on the lower score bound in evaluate().
  GoalSearch(std::span<const Bar> fit, Evaluator& ev, Build build, Score score, bool floor)
      : fit_(fit), ev_(ev), build_(std::move(build)), score_(std::move(score)), floor_(floor) {}

  // The returned closure holds this, so it is usable only while the search exists. scalpGrid and
  // refineTop call it once per candidate.
  GoalTest test() {
    return [this](const C& base, const ConfigPatch& patch) { add(base, patch); };
  }

  void add(const C& base, const ConfigPatch& patch) {
    // The fingerprint is taken after build_, so two patches that end up equal after keepFixed or
    // clamping are tested once.
    C c = build_(base, patch);
    // seen_ is never cleared. A config produced again in a later stage is skipped rather than
    // re-scored, and its earlier entry in kept_ stands.
    if (!seen_.insert(configFingerprint(c)).second) return;
    batch_.push_back(std::move(c));
  }

  // Scores each result where it was computed: a stage of thousands of candidates never holds
  // their equity curves at once.
  void evaluate() {
    struct Scored {
      double score = 0;
      int streak = 0;
    };
    const auto scored = ev_.map<Scored>(
        batch_.size(),
        [this](std::size_t i) {
          // The full result lives only inside this call; each index returns just the score and the
          // longest win streak.
          const BacktestResult r = ev_.backtest(fit_, batch_[i], kScoringRun);
          return Scored{score_(r), longestWinStreak(r.trades)};
        },
        1);
    // Counts every candidate run, including those dropped below for their score.
    tested_ += static_cast<int>(batch_.size());
    for (std::size_t i = 0; i < batch_.size(); ++i) {
      const double score = scored[i].score;
      // Non-finite scores are always dropped. With floor_ set, any score at or below -100000000 is
      // dropped too, so exactly -1e8 is rejected.
      if (!std::isfinite(score) || (floor_ && !(score > -100000000))) continue;
      // The config is moved out, which is why batch_ is cleared after the loop and must not be
      // read in between.
      kept_.push_back({std::move(batch_[i]), score, scored[i].streak});
    }
    batch_.clear();
  }

  // Stable, best score first; with byStreak the longest streak first and the score on ties.
  void sort(bool byStreak = false) {
    // kept_ accumulates across stages, so a later sort ranks old and new candidates together.
    // stable_sort keeps the earlier-added one first on equal keys.
    std::stable_sort(kept_.begin(), kept_.end(), [byStreak](const Kept& a, const Kept& b) {
      if (byStreak && a.streak != b.streak) return a.streak > b.streak;
      return a.score > b.score;
    });
  }

  // Copies at most count configs in the current order; fewer, or none, when less was kept.
  std::vector<C> top(std::size_t count) const {
    std::vector<C> out;
    for (std::size_t i = 0; i < kept_.size() && i < count; ++i) out.push_back(kept_[i].cfg);
    return out;
  }

  int tested() const { return tested_; }

 private:
  struct Kept {
    C cfg;
    double score;
    int streak;
  };
  std::span<const Bar> fit_;
  Evaluator& ev_;
  Build build_;
  Score score_;
  bool floor_;
  std::unordered_set<std::string> seen_;
  std::vector<C> batch_;
  std::vector<Kept> kept_;
  int tested_ = 0;
};

Build keepFixedBuild(const C& cfg) {
  // cfg is captured by reference, so the Build is valid only while the caller's cfg lives; each
  // search below finishes with it before returning. keepFixed with cfg runs after the patch, so
  // its output is what gets fingerprinted and tested.
  return [&cfg](const C& base, const ConfigPatch& patch) {
    C c = base;
    patch(c);
    return keepFixed(cfg, c);
  };
}

// The shared stages of the win-rate and win/loss searches: scalp grid, then refinement of the
// `refine` best and the variation patches of the `vary` best of that first ranking.
std::vector<C> fitStages(const C& cfg, GoalSearch& search, std::size_t refine, std::size_t vary,
                         std::size_t finalists) {
  // First stage: the scalp grid around cfg, evaluated and ranked on its own.
  scalpGrid(cfg, search.test());
  search.evaluate();
  search.sort();
  // Both seed lists come from the first ranking, since nothing is evaluated between them. The
  // refineTop candidates and the variation patches are then tested as one stage.
  refineTop(cfg, search.top(refine), search.test());
  for (const C& best : search.top(vary))
    for (const ConfigPatch& patch : variationPatches(best)) search.add(best, patch);
  search.evaluate();
  search.sort();
  std::vector<C> out = search.top(finalists);
  // When nothing was kept, cfg itself becomes the only finalist, so pickFinalist always receives a
  // candidate.
  if (out.empty()) out.push_back(cfg);
  return out;
}

// winRate is a fraction and is scaled to percent before formatting.
std::string winRateText(const BacktestResult& r) { return de1(r.winRate * 100); }

std::string robustnessText(const FinalistPick& pick) {
  return pick.wf.blurb + " " + neighbourText(pick.neighborOk, pick.neighbor);
}

}  // namespace

SearchOutcome winRateSearch(const StrategyConfig& cfg, std::span<const Bar> bars, double target, Evaluator& ev) {
  // Targets are held to 20 through 95, so a target of 99 is searched and reported as 95.
  const double T = std::clamp(target, 20.0, 95.0);
  const int m = winRateMinTrades(T);
  const auto sample = searchSample(bars, cfg.timeframe);
  const double capital = cfg.capital;
  // Candidates are fitted on the training part only. floor is off, so only non-finite scores are
  // dropped.
  GoalSearch search(trainPart(sample), ev, keepFixedBuild(cfg),
                    [=](const BacktestResult& r) { return winRateScore(r, capital, T, m); }, false);
  const std::vector<C> finalists = fitStages(cfg, search, 6, 5, 12);
  // Finalist bonus: 12 at the exact target, less 0.45 per point away. T 70 with a 60 % win rate
  // gives 7.5, and 26.7 or more points off gives 0.
  FinalistPick pick = pickFinalist(
      finalists, bars, sample, [T](const BacktestResult& r) { return std::max(0.0, 12 - std::fabs(r.winRate * 100 - T) * 0.45); },
      ev);

  SearchOutcome out;
  out.cfg = keepFixed(cfg, pick.cfg);
  out.cfg.name = blank(cfg.name) ? "WR " + num(T) + " %" : cfg.name;
  out.tested = search.tested() + pick.tested;
  const BacktestResult& r = pick.result;
  // Reached needs the win rate at T, with a tiny epsilon that absorbs rounding in winRate*100, and
  // at least max(6, m - 4) trades; for m of 20 that is 16.
  const bool reached = r.winRate * 100 + 0.000001 >= T && r.nTrades >= std::max(6, m - 4);
  const std::string tests = std::to_string(out.tested);
  if (reached) {
    out.summary = "Ziel " + de1(T) + " % erreicht: " + winRateText(r) + " % (" + std::to_string(r.nWins) + " Wins / " +
                  std::to_string(r.nTrades) + " Trades, PF " + de1(r.profitFactor) + ", Wochen " +
                  de1(weeklyHitRate(r) * 100) + " %, " + tests + " Tests). " + configSummary(out.cfg) + ". " +
                  robustnessText(pick) + ". Kapital unverändert " + num(cfg.capital) + " USDC.";
    // Appended when final capital ends below 70 % of the start, for example below 700 of 1000.
    if (r.final < 0.7 * cfg.capital) out.summary += " Achtung: Endkapital unter Start — WR oft durch engen TP, Risiko prüfen.";
  } else {
    out.summary = "Kein Setup mit " + de1(T) + " % bei mind. " + std::to_string(m) + " Trades. Nächste: " + winRateText(r) +
                  " % (" + std::to_string(r.nWins) + " / " + std::to_string(r.nTrades) + ", PF " + de1(r.profitFactor) +
                  ", " + tests + " Tests). " + configSummary(out.cfg) + ". " + robustnessText(pick) +
                  ". Kapital unverändert.";
  }
  out.result = std::move(pick.result);
  out.wf = std::move(pick.wf);
  return out;
}

SearchOutcome winLossSearch(const StrategyConfig& cfg, std::span<const Bar> bars, double wins, double losses,
                            Evaluator& ev) {
  // Counts round half up, and negative inputs become 0: 4.5 wins gives 5, and -2 losses gives 0.
  const int W = static_cast<int>(std::max(0.0, roundHalfUp(wins)));
  const int L = static_cast<int>(std::max(0.0, roundHalfUp(losses)));
  const int N = W + L;
  const auto sample = searchSample(bars, cfg.timeframe);
  const double capital = cfg.capital;
  GoalSearch search(trainPart(sample), ev, keepFixedBuild(cfg),
                    [=](const BacktestResult& r) { return winLossScore(r, capital, W, L); }, true);
  const std::vector<C> finalists = fitStages(cfg, search, 8, 4, 12);
  // Bonus of 14 less 1.4 per win or loss missed. Target 10/3 with a result of 8/5 misses by 4 and
  // gives 8.4; a miss of 10 or more gives 0.
  FinalistPick pick = pickFinalist(
      finalists, bars, sample,
      [=](const BacktestResult& r) { return std::max(0.0, 14 - (std::abs(r.nWins - W) + std::abs(r.nLosses - L)) * 1.4); },
      ev);

  SearchOutcome out;
  out.cfg = keepFixed(cfg, pick.cfg);
  out.cfg.name = blank(cfg.name) ? "W/L " + std::to_string(W) + "/" + std::to_string(L) : cfg.name;
  out.tested = search.tested() + pick.tested;
  const BacktestResult& r = pick.result;
  const std::string window = winLossWindowLabel(cfg), tests = std::to_string(out.tested);
  const std::string counts = std::to_string(r.nWins) + " W / " + std::to_string(r.nLosses) + " L";
  // winLossHit alone picks the message; both texts report the picked result's counts.
  if (winLossHit(r.nWins, r.nLosses, W, L)) {
    out.summary = "Ziel " + std::to_string(W) + " W / " + std::to_string(L) + " L im Zeitraum " + window +
                  " erreicht: " + counts + " (" + std::to_string(r.nTrades) + " Trades, WR " + winRateText(r) +
                  " %, PF " + de1(r.profitFactor) + ", " + tests + " Tests). " + configSummary(out.cfg) + ". " +
                  robustnessText(pick) + ". Kapital unverändert " + num(cfg.capital) + " USDC.";
    if (r.final < 0.7 * cfg.capital) out.summary += " Achtung: Endkapital unter Start — Counts oft durch engen TP.";
  } else {
    out.summary = "Kein Setup mit " + std::to_string(W) + " W / " + std::to_string(L) + " L im Zeitraum " + window +
                  " (Ziel " + std::to_string(N) + " Trades). Nächste: " + counts + ", WR " + winRateText(r) + " %, PF " +
                  de1(r.profitFactor) + ", " + tests + " Tests. " + configSummary(out.cfg) + ". " + robustnessText(pick) +
                  ". Kapital unverändert.";
  }
  out.result = std::move(pick.result);
  out.wf = std::move(pick.wf);
  return out;
}

SearchOutcome bestTimeframeSearch(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev,
                                  const RunOptions& resultRun) {
  const TimeframeLadder ladder = timeframeLadder(cfg.timeframe);
  // The stop is the ladder's stop or the safe stop for the leverage, whichever is smaller; a
  // leverage of 0 or below is treated as 40.
  const double stop = std::min(ladder.stop, safeStopPct(cfg.leverage > 0 ? cfg.leverage : 40));
  const auto sample = searchSample(bars, cfg.timeframe);
  const double capital = cfg.capital;
  GoalSearch search(
      trainPart(sample), ev,
      [&cfg](const C& base, const ConfigPatch& patch) {
        C c = base;
        patch(c);
        // clampStop runs after keepFixed, and the timeframe is reset after both, so every
        // candidate stays on cfg's timeframe.
        c = clampStop(keepFixed(cfg, c));
        c.timeframe = cfg.timeframe;
        return c;
      },
      [=](const BacktestResult& r) { return manyWinsScore(r, capital); }, true);

  scalpGrid(cfg, search.test());
  for (double tp : ladder.tps) {
    // Adds one structure candidate per take-profit. The patch clears the switches, sets the kind
    // and the given switches, allows both directions with opposite exit, and fixes tp and stop
    // with useAtr off. It applies `more` last for the family's extras.
    auto structure = [&, tp](const char* kind, std::initializer_list<bool C::*> switches, const ConfigPatch& more) {
      search.add(cfg, [=](C& c) {
        signalSwitchesOff(c);
        c.kind = kind;
        for (bool C::*sw : switches) c.*sw = true;
        c.allowLong = c.allowShort = true, c.oppositeExit = true;
        c.tpPct = tp, c.useAtr = false, c.stopAtr = stop;
        more(c);
      });
    };
    structure("pa_qm", {&C::useChoch, &C::useFvg}, [](C&) {});
    structure("pa_qm", {&C::useBos, &C::useBreaker}, [](C&) {});
    const double trend = ladder.scalp ? 21 : 50;
    structure("macd", {&C::useDiv}, [=](C& c) { c.useTrend = true, c.emaTrend = trend; });
    // Scalp ladders add a fast 3/10 EMA cross with FVG; other ladders add a break-of-structure
    // entry behind a 200 trend EMA and ADX of at least 18.
    if (ladder.scalp)
      structure("ema_cross", {&C::useEma, &C::useFvg},
                [](C& c) { c.emaFast = 3, c.emaSlow = 10, c.emaCrossUp = c.emaCrossDown = true; });
    else
      structure("ema_cross", {&C::useBos}, [](C& c) { c.useTrend = true, c.emaTrend = 200, c.useAdx = true, c.adxMin = 18; });
  }
  search.evaluate();
  search.sort();
  // Same two-stage pattern as fitStages, with the top 6 refined, the top 5 varied and up to 10
  // finalists.
  refineTop(cfg, search.top(6), search.test());
  for (const C& best : search.top(5))
    for (const ConfigPatch& patch : variationPatches(best)) search.add(best, patch);
  search.evaluate();
  search.sort();
  std::vector<C> finalists = search.top(10);
  if (finalists.empty()) finalists.push_back(cfg);
  // A bonus of zero, so no goal term is added in the finalist pick; resultRun is passed on to
  // pickFinalist.
  FinalistPick pick = pickFinalist(finalists, bars, sample, [](const BacktestResult&) { return 0.0; }, ev, resultRun);

  SearchOutcome out;
  out.cfg = keepFixed(cfg, pick.cfg);
  out.cfg.timeframe = cfg.timeframe;
  // The name is always replaced, unlike the win-rate and win/loss searches, which keep a non-blank
  // name.
  out.cfg.name = "Best " + cfg.timeframe;
  out.tested = search.tested() + pick.tested;
  const BacktestResult& r = pick.result;
  out.summary = "Best Timeframe " + cfg.timeframe + " · " + ladder.label + ": " + std::to_string(r.nWins) + " W / " +
                std::to_string(r.nLosses) + " L (" + std::to_string(r.nTrades) + " Trades, WR " + winRateText(r) +
                " %, PF " + de1(r.profitFactor) + ", " + std::to_string(out.tested) + " Tests). " +
                configSummary(out.cfg) + ". " + robustnessText(pick) + ". Kapital " + num(out.cfg.capital) + " USDC · " +
                num(out.cfg.leverage) + "x.";
  out.result = std::move(pick.result);
  out.wf = std::move(pick.wf);
  return out;
}

SearchOutcome winStreakSearch(const StrategyConfig& cfg, std::span<const Bar> bars, bool ignoreLocks, Evaluator& ev) {
  const TimeframeLadder ladder = timeframeLadder(cfg.timeframe);
  // cap is the safe stop for the leverage (40 when the leverage is 0 or below) and bounds every
  // stop tried below.
  const double cap = safeStopPct(cfg.leverage > 0 ? cfg.leverage : 40);
  const auto sample = searchSample(bars, cfg.timeframe);
  const double capital = cfg.capital;
  // Copies timeframe, fee and sample window from cfg, applies cfg's locks unless they are ignored,
  // clamps the stop and resets the timeframe after the clamp. With ignoreLocks it clears the lock
  // flags, so the outcome carries none.
  auto rebuild = [&cfg, ignoreLocks](const C& next) {
    C c = next;
    c.timeframe = cfg.timeframe, c.feePct = cfg.feePct;
    c.sampleWindow = cfg.sampleWindow, c.sampleFrom = cfg.sampleFrom, c.sampleTo = cfg.sampleTo;
    if (!ignoreLocks) c = applyLocked(cfg, c);
    c = clampStop(c);
    c.timeframe = cfg.timeframe;
    if (ignoreLocks) c.lockCapital = c.lockLeverage = c.lockStop = c.lockTp = false;
    return c;
  };
  // Unlike the other goal searches, candidates here are scored on the whole sample, not its
  // training part.
  GoalSearch search(
      sample, ev,
      [&](const C& base, const ConfigPatch& patch) {
        C c = base;
        patch(c);
        return rebuild(c);
      },
      [=](const BacktestResult& r) { return streakScore(r, capital); }, false);

  const bool freeTp = ignoreLocks || !cfg.lockTp, freeLeverage = ignoreLocks || !cfg.lockLeverage,
             freeStop = ignoreLocks || !cfg.lockStop;
  // With the take-profit locked, only cfg's value is tried, or the ladder's first when cfg's is 0
  // or below.
  const std::vector<double> tps =
      freeTp ? ladder.tps : std::vector<double>{cfg.tpPct > 0 ? cfg.tpPct : ladder.tps.front()};
  std::vector<double> leverages{cfg.leverage};
  if (freeLeverage) {
    // Leverage candidates are cfg's, 10, 20 and 40 after positiveSet, keeping only values of at
    // least 1.
    const double values[] = {cfg.leverage, 10, 20, 40};
    leverages.clear();
    for (double l : positiveSet(values))
      if (l >= 1) leverages.push_back(l);
  }
  // This loop adds templates × leverages × take-profits × stops candidates before fingerprint
  // duplicates are dropped.
  for (const ConfigPatch& tpl : signalTemplates(cfg))
    for (double leverage : leverages)
      for (double tp : tps) {
        std::vector<double> stops{cfg.stopAtr};
        if (freeStop) {
          // Example: ladder stop 0.5, tp 1.2 and cap 0.8 give 0.5, 0.72 and 0.8; only stops not
          // above tp are kept.
          const double values[] = {std::min({ladder.stop, tp, cap}), std::min(0.6 * tp, cap), std::min(tp, cap)};
          stops.clear();
          for (double s : positiveSet(values))
            if (s <= tp + 0.000000001) stops.push_back(s);
        }
        for (double stop : stops)
          search.add(cfg, [&, leverage, tp, stop](C& c) {
            c.allowLong = c.allowShort = true;  // a template may turn shorts off explicitly
            tpl(c);
            // Longs are always switched back on after the template; shorts stay as the template
            // left them.
            c.allowLong = true;
            // tpAtr is zeroed and useAtr turned off, so tpPct and stopAtr are used as given.
            c.leverage = leverage, c.tpPct = tp, c.tpAtr = 0, c.useAtr = false, c.stopAtr = stop;
            c.sizeByLeverage = true;
          });
      }

  // tp0 falls back to 0.75 only when tps is empty.
  const double tp0 = tps.empty() ? 0.75 : tps.front();
  // stop0 is cfg's stop, or the ladder's when cfg's is 0 or below, held to at most tp0 and cap.
  const double stop0 = std::min({cfg.stopAtr > 0 ? cfg.stopAtr : ladder.stop, tp0, cap});
  auto ema = [](double fast, double slow) {
    return ConfigPatch([=](C& c) {
      signalSwitchesOff(c);
      c.kind = "ema_cross";
      c.useEma = true, c.emaFast = fast, c.emaSlow = slow, c.emaCrossUp = c.emaCrossDown = true;
    });
  };
  auto structure = [](bool C::*first, bool C::*second) {
    return ConfigPatch([=](C& c) {
      signalSwitchesOff(c);
      c.kind = "pa_qm";
      c.*first = c.*second = true;
    });
  };
  // Four cores times four add-ons give 16 combined candidates, all at cfg's leverage, tp0 and
  // stop0.
  const std::vector<ConfigPatch> cores{ema(8, 21), ema(21, 55), structure(&C::useBos, &C::useFvg),
                                       structure(&C::useChoch, &C::useFvg)};
  const std::vector<ConfigPatch> addOns{
      [](C& c) { c.useSweep = true, c.sweepTol = 0.15; },
      [](C& c) { c.useRvol = true, c.rvolLen = 20, c.rvolMin = 1.5; },
      [](C& c) { c.useRegime = true, c.regimeAdx = 22; },
      [](C& c) { c.useBe = true, c.bePct = 0.35, c.usePartial = true, c.partialPct = 50, c.partialAt = 0.45; },
  };
  for (const ConfigPatch& core : cores)
    for (const ConfigPatch& addOn : addOns)
      search.add(cfg, [&](C& c) {
        core(c);
        addOn(c);
        c.oppositeExit = true, c.allowLong = c.allowShort = true;
        c.leverage = cfg.leverage, c.tpPct = tp0, c.tpAtr = 0, c.useAtr = false, c.stopAtr = stop0;
        c.sizeByLeverage = true;
      });
  search.evaluate();
  // The longest win streak ranks first, and the score decides only between equal streaks.
  search.sort(true);
  std::vector<C> finalists = search.top(6);
  if (finalists.empty()) finalists.push_back(rebuild(cfg));
  FinalistPick pick = pickFinalist(
      finalists, bars, sample,
      [](const BacktestResult& r) { return std::min(longestWinStreak(r.trades), 10) * 1.1; }, ev);

  SearchOutcome out;
  // The pick is rebuilt and renamed, so its result is recomputed on all bars rather than taken
  // from pick.result; that extra run is the +1 in tested.
  out.cfg = rebuild(pick.cfg);
  out.cfg.name = "Win-Streak " + cfg.timeframe;
  out.result = ev.backtest(bars, out.cfg);
  out.tested = search.tested() + pick.tested + 1;
  const BacktestResult& r = out.result;
  out.summary = "Win-Streak " + cfg.timeframe + " · " + ladder.label + " · " + streakWindowLabel(cfg) + ": " +
                std::to_string(longestWinStreak(r.trades)) + " Gewinne in Folge (" + std::to_string(r.nWins) +
                " W / " + std::to_string(r.nLosses) + " L, " + std::to_string(r.nTrades) + " Trades, WR " +
                winRateText(r) + " %, PF " + de1(r.profitFactor) + ", " + std::to_string(out.tested) + " Tests). " +
                configSummary(out.cfg) + ". " + robustnessText(pick) + ". " +
                (ignoreLocks ? "Schlösser ignoriert" : "Schlösser akzeptiert") + ". Kapital " + num(out.cfg.capital) +
                " USDC · " + num(out.cfg.leverage) + "x · TP " + num(out.cfg.tpPct) + " % · SL " +
                num(out.cfg.stopAtr) + " %.";
  out.wf = std::move(pick.wf);
  return out;
}

SearchOutcome walkForwardSearch(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev) {
  const auto sample = searchSample(bars, cfg.timeframe);
  // At most 28 distinct candidates go to the walk-forward pick.
  constexpr std::size_t kCandidates = 28;
  std::vector<C> candidates;
  std::unordered_set<std::string> seen;
  // cfg itself comes first. signalTemplates starts with another empty patch, which yields the same
  // config and is dropped by its fingerprint.
  std::vector<ConfigPatch> patches{[](C&) {}};
  for (ConfigPatch& tpl : signalTemplates(cfg)) patches.push_back(std::move(tpl));
  for (const ConfigPatch& patch : patches) {
    if (candidates.size() >= kCandidates) break;
    C c = cfg;
    patch(c);
    // Both directions are switched on before keepFixed is applied.
    c.allowLong = c.allowShort = true;
    c = keepFixed(cfg, c);
    if (seen.insert(configFingerprint(c)).second) candidates.push_back(std::move(c));
  }
  WalkForwardPick pick = pickByWalkForward(cfg, sample, candidates, ev);

  SearchOutcome out;
  out.cfg = keepFixed(cfg, pick.cfg);
  out.cfg.name = "Walk-Forward";
  // Only the walk-forward pick's tests are counted; building the candidates runs no backtests.
  out.tested = pick.tested;
  out.summary = "Walk-Forward Suche (" + std::to_string(out.tested) + " Tests, gleiche Parameter in allen Fenstern). " +
                configSummary(out.cfg) + ". " + pick.wf.blurb + " Vollsample im Chart, Urteil aus den OOS-Fenstern.";
  out.result = std::move(pick.result);
  out.wf = std::move(pick.wf);
  return out;
}

}  // namespace lodrin
