/*
 * Tests a strategy out of sample by sliding train and test windows over the bars and judging only
 * the trades entered inside the test windows. walkForwardFolds lays out the windows, and
 * walkForward backtests every training and test stretch. It keeps the in-window test trades,
 * rebuilds a result from them with tradesResult and lets conclude derive counts, efficiency,
 * verdict and the German summary. walkForwardScoreOf reduces a report to one number.
 * pickByWalkForward scores candidate configs that way and re-runs the winner on all bars.
 */
#include "core/research/walk_forward.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/research/scores.h"
#include "core/text/fixed_point.h"

namespace lodrin {
namespace {

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
// 365.25 days in seconds, used to turn the result span into years.
constexpr double kYearSeconds = 31557600;

std::string_view trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  return std::string_view(s).substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

// Report fields that follow from the OOS result, the folds and the two PnL sums.
void conclude(WalkForwardReport& r, double isSum, double oosSum) {
  // This reads r.result and r.folds, so both must be filled before the call.
  const TradeTally t = tradeTally(r.result.trades);
  r.oosN = t.n;
  r.oosWins = t.wins;
  r.oosLosses = t.losses;
  r.oosWr = t.wr;
  r.oosPf = t.pf;
  r.oosFinal = r.result.final;
  r.efficiency = walkForwardEfficiency(isSum, oosSum);
  r.foldsPass = static_cast<int>(std::count_if(r.folds.begin(), r.folds.end(), [](const auto& f) { return f.pass; }));
  const int folds = static_cast<int>(r.folds.size());
  const double passShare = folds > 0 ? static_cast<double>(r.foldsPass) / folds : 0;
  r.verdict = walkForwardVerdict(passShare, r.efficiency, t);
  if (folds == 0) {
    r.blurb = "Walk-Forward: zu wenig Kerzen für Fenster.";
    return;
  }
  r.blurb = "Walk-Forward " + std::to_string(folds) + " Fenster · OOS " + std::to_string(t.wins) + " W / " +
            std::to_string(t.losses) + " L · WR " + formatFixed(t.wr * 100, 1) + " % · PF " + formatFixed(t.pf, 2) +
            " · Effizienz " + formatFixed(r.efficiency * 100, 0) + " % · " + std::to_string(r.foldsPass) + "/" +
            std::to_string(folds) + " Fenster profitabel · Urteil: " + walkForwardVerdictLabel(r.verdict) + ".";
}

}  // namespace

std::vector<WalkForwardWindow> walkForwardFolds(std::size_t count) {
  std::vector<WalkForwardWindow> out;
  if (count < 220) return out;
  const auto n = static_cast<long long>(count);
  const double nd = static_cast<double>(count);
  // For 1000 bars: k = 3, gap g = 2, test length L = 140 and training length T = 460. Working back
  // from the end, the tests are [580, 720), [720, 860) and [860, 1000), trained on [118, 578),
  // [258, 718) and [398, 858).
  const int k = n >= 12000 ? 5 : n >= 5000 ? 4 : n >= 900 ? 3 : 2;
  const long long g = std::min(12LL, std::max(2LL, static_cast<long long>(std::floor(0.002 * nd))));
  const long long L = std::max(48LL, static_cast<long long>(std::floor(nd * (k == 5 ? 0.11 : 0.14))));
  const long long T = std::max(140LL, static_cast<long long>(std::floor(0.46 * nd)));
  long long end = n;
  // Windows are inserted at the front, so the list runs oldest first. Test windows tile the tail
  // without overlap, while a training stretch ends g bars before its test and may overlap earlier
  // tests.
  while (static_cast<int>(out.size()) < k) {
    const long long te1 = end, te0 = end - L, tr1 = te0 - g, tr0 = std::max(0LL, tr1 - T);
    // Once a training stretch clipped at bar 0 would hold under 100 bars the loop stops, so fewer
    // than k windows may come back.
    if (tr1 - tr0 < 100) break;
    out.insert(out.begin(), WalkForwardWindow{static_cast<std::size_t>(tr0), static_cast<std::size_t>(tr1),
                                              static_cast<std::size_t>(te0), static_cast<std::size_t>(te1)});
    end = te0;
  }
  return out;
}

TradeTally tradeTally(std::span<const Trade> trades) {
  TradeTally t;
  double grossWin = 0, grossLoss = 0;
  for (const Trade& tr : trades) {
    ++t.n;
    t.pnl += tr.pnl;
    if (tr.pnl > 0) {
      ++t.wins;
      grossWin += tr.pnl;
    } else {
      ++t.losses;
      grossLoss += tr.pnl;
    }
  }
  t.wr = t.n > 0 ? static_cast<double>(t.wins) / t.n : 0;
  // A zero-PnL trade counts as a loss but adds nothing to the gross loss. Without losses the
  // factor is 8 if there are wins, else 0. PnLs of +30, −10 and −5 give 30 / 15 = 2.
  t.pf = grossLoss != 0 ? grossWin / std::fabs(grossLoss) : (t.wins > 0 ? 8 : 0);
  return t;
}

double walkForwardEfficiency(double inSampleSum, double oosSum) {
  // In-sample 200 and OOS 90 give 0.45. When the in-sample sum is not above 0.000000001, the
  // result is 1 for a positive OOS sum and 0 otherwise.
  return inSampleSum > 0.000000001 ? oosSum / inSampleSum : (oosSum > 0 ? 1 : 0);
}

std::string walkForwardVerdict(double passShare, double efficiency, const TradeTally& t) {
  if (passShare >= 0.6 && efficiency >= 0.45 && t.pf >= 1 && t.n >= 8) return "robust";
  if (passShare >= 0.4 && t.pf >= 0.85 && t.n >= 5) return "maessig";
  return "schwach";
}

std::string walkForwardVerdictLabel(const std::string& verdict) {
  if (verdict == "robust") return "robust";
  if (verdict == "maessig") return "mäßig robust";
  return "schwach / überangepasst";
}

BacktestResult tradesResult(const StrategyConfig& cfg, std::vector<Trade> trades, std::int64_t from, std::int64_t to) {
  // The trades come from several windows, so they are ordered by exit time before the equity curve
  // is built; equal exits keep their incoming order.
  std::stable_sort(trades.begin(), trades.end(), [](const Trade& a, const Trade& b) { return a.exitTime < b.exitTime; });
  BacktestResult r;
  const double capital = cfg.capital;
  r.name = cfg.name + " · Walk-Forward OOS";
  r.initial = capital;
  double equity = capital;
  r.equity.push_back({from, capital});
  for (const Trade& t : trades) {
    equity += t.pnl;
    r.equity.push_back({t.exitTime, equity});
  }
  // The curve starts at from and is extended flat to `to` when the last exit comes earlier;
  // buyhold is a flat line at the capital.
  if (r.equity.back().t < to) r.equity.push_back({to, equity});
  r.final = equity;
  r.buyhold = {{from, capital}, {to, capital}};

  double peak = -std::numeric_limits<double>::infinity(), maxDd = 0;
  for (const EquityPoint& p : r.equity) {
    peak = std::max(peak, p.v);
    // Drawdown is a negative fraction of the running peak, so a peak of 1200 and a value of 1020
    // give −0.15. Nothing is measured while the peak is not positive.
    if (peak > 0) maxDd = std::min(maxDd, (p.v - peak) / peak);
  }
  r.maxDd = maxDd;
  const double years = std::max(static_cast<double>(to - from) / kYearSeconds, 0.000001);
  const double ratio = capital > 0 ? r.final / capital : 0;
  r.totalReturn = capital > 0 ? ratio - 1 : 0;
  // The span is floored at 0.000001 years and the ratio at 0.000000001, so pow stays defined when
  // equity ends at or below zero.
  r.cagr = std::pow(std::max(ratio, 0.000000001), 1 / years) - 1;

  const TradeTally tally = tradeTally(trades);
  const std::size_t n = trades.size();
  if (n > 0 && capital > 0) {
    double sum = 0;
    for (const Trade& t : trades) sum += t.pnl / capital;
    const double mean = sum / static_cast<double>(n);
    double sq = 0;
    for (const Trade& t : trades) sq += (t.pnl / capital - mean) * (t.pnl / capital - mean);
    const double sd = std::sqrt(sq / static_cast<double>(n));
    // Per-trade returns on capital with the population deviation, scaled by the square root of the
    // trade count capped at 365, so 4 trades scale by 2.
    r.sharpe = sd > 0 ? mean / sd * std::sqrt(static_cast<double>(std::min<std::size_t>(n, 365))) : 0;
  }
  r.calmar = r.maxDd < 0 ? r.cagr / std::fabs(r.maxDd) : 0;
  r.winRate = tally.wr;
  r.profitFactor = tally.pf;
  r.nTrades = tally.n;
  r.nWins = tally.wins;
  r.nLosses = tally.losses;
  double rSum = 0;
  for (const Trade& t : trades) {
    rSum += t.rMultiple;
    if (t.side == "long") {
      r.longPnl += t.pnl;
      ++r.longN;
    } else {
      r.shortPnl += t.pnl;
      ++r.shortN;
    }
  }
  r.avgR = n > 0 ? rSum / static_cast<double>(n) : 0;
  r.trades = std::move(trades);
  return r;
}

WalkForwardReport walkForward(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev) {
  WalkForwardReport report;
  const auto windows = walkForwardFolds(bars.size());
  // With too few bars for any window, one plain backtest stands in, with zero sums, no folds and
  // the short blurb from conclude.
  if (windows.empty()) {
    report.result = ev.backtest(bars, cfg);
    report.tested = 1;
    conclude(report, 0, 0);
    return report;
  }
  // Training and test run of every window fan out together: task 2w trains, 2w + 1 tests. Neither
  // needs curves; the test runs keep whole trade records, since their OOS trades are the report's.
  constexpr RunOptions kTestRun{false, TradeDetail::Records};
  const auto runs = ev.map<BacktestResult>(
      windows.size() * 2,
      [&](std::size_t j) {
        const WalkForwardWindow& w = windows[j / 2];
        if (j % 2 == 0) return ev.backtest(bars.subspan(w.tr0, w.tr1 - w.tr0), cfg, kScoringRun);
        // The test run starts up to 80 bars before its window, or fewer when training starts near
        // bar 0. With te0 at 860 and tr0 at 398 it starts at 780. te0 exceeds tr0, so this never
        // underflows. Trades entered in those lead bars are filtered out below.
        const std::size_t from = w.te0 - std::min<std::size_t>(80, w.tr0);
        return ev.backtest(bars.subspan(from, w.te1 - from), cfg, kTestRun);
      },
      1);

  double isSum = 0, oosSum = 0;
  std::vector<Trade> kept;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    const WalkForwardWindow& w = windows[k];
    const BacktestResult& train = runs[2 * k];
    const BacktestResult& test = runs[2 * k + 1];
    // stop is the last test bar's open + 1, so an entry on that bar still counts.
    const std::int64_t start = bars[w.te0].t, stop = bars[w.te1 - 1].t + 1;
    std::vector<Trade> oos;
    for (const Trade& t : test.trades)
      if (t.entryTime >= start && t.entryTime < stop) oos.push_back(t);
    const TradeTally is = tradeTally(train.trades), os = tradeTally(oos);
    isSum += is.pnl;
    oosSum += os.pnl;
    // A fold passes with at least 3 OOS trades and a positive OOS PnL sum.
    report.folds.push_back({static_cast<int>(k + 1), bars[w.tr0].t, bars[w.tr1 - 1].t, bars[w.te0].t, bars[w.te1 - 1].t,
                            is.n, is.wr, is.pf, is.pnl, os.n, os.wr, os.pf, os.pnl, os.n >= 3 && os.pnl > 0});
    kept.insert(kept.end(), oos.begin(), oos.end());
  }
  report.result = tradesResult(cfg, std::move(kept), bars.front().t, bars.back().t);
  report.tested = static_cast<int>(2 * windows.size());
  conclude(report, isSum, oosSum);
  return report;
}

WalkForwardReport walkForward(const StrategyConfig& cfg, std::span<const Bar> bars) {
  Evaluator ev;
  return walkForward(cfg, bars, ev);
}

SearchOutcome walkForwardCheck(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev) {
  SearchOutcome out;
  WalkForwardReport wf = walkForward(cfg, searchSample(bars, cfg.timeframe), ev);
  out.cfg = cfg;
  // A blank or whitespace-only name becomes "Walk-Forward", and any other name gets " WF" appended
  // untrimmed.
  out.cfg.name = trimmed(cfg.name).empty() ? "Walk-Forward" : cfg.name + " WF";
  out.result = wf.result;
  out.tested = wf.tested;
  out.summary =
      wf.blurb + " Angezeigte Trades und Equity sind nur die Out-of-Sample-Fenster — nicht die Trainingsstrecken.";
  out.wf = std::move(wf);
  return out;
}

double walkForwardScoreOf(const WalkForwardReport& wf, double capital) {
  // Fewer than 6 OOS trades score minus infinity, below every finite score.
  if (wf.oosN < 6) return kMinusInf;
  const double c = capital;
  const double folds = static_cast<double>(std::max<std::size_t>(wf.folds.size(), 1));
  // PF 2, WR 0.5, 9 trades, 2 of 3 folds passing, efficiency 0.5, final equal to capital and max
  // drawdown −0.1 give 44 + 20 + 10 + 36.7 + 9 + 0 − 3 = 116.7. That report is "robust", so the
  // score becomes 130.7.
  double score = std::min(wf.oosPf, 4.0) * 22 + wf.oosWr * 40 + std::log10(1.0 + wf.oosN) * 10 +
                 wf.foldsPass / folds * 55 + std::clamp(wf.efficiency, -0.5, 1.5) * 18 +
                 (wf.oosFinal - c) / std::max(c, 1.0) * 12 - std::fabs(wf.result.maxDd) * 30;
  if (wf.verdict == "schwach") score *= 0.55;
  if (wf.verdict == "robust") score *= 1.12;
  if (wf.oosFinal < 0.7 * c) score *= 0.4;
  return score;
}

WalkForwardScore walkForwardScore(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev) {
  WalkForwardScore s;
  s.wf = walkForward(cfg, bars, ev);
  s.tested = s.wf.tested;
  s.score = walkForwardScoreOf(s.wf, cfg.capital);
  return s;
}

WalkForwardPick pickByWalkForward(const StrategyConfig& cfg, std::span<const Bar> bars,
                                  std::span<const StrategyConfig> candidates, Evaluator& ev,
                                  const RunOptions& resultRun) {
  const std::span<const StrategyConfig> list = candidates.empty() ? std::span<const StrategyConfig>(&cfg, 1) : candidates;
  const std::size_t folds = walkForwardFolds(bars.size()).size();
  auto scored = ev.map<WalkForwardScore>(
      list.size(), [&](std::size_t i) { return walkForwardScore(list[i], bars, ev); },
      static_cast<long long>(folds == 0 ? 1 : 2 * folds));
  std::size_t best = 0;
  int tested = 0;
  for (std::size_t i = 0; i < scored.size(); ++i) {
    tested += scored[i].tested;
    // Only a strictly higher score replaces the current best, so ties and an all minus infinity
    // list keep the earliest candidate.
    if (i > 0 && scored[i].score > scored[best].score) best = i;
  }
  WalkForwardPick pick;
  pick.cfg = list[best];
  // The winner is backtested again on all bars with resultRun, and that run adds 1 to tested.
  pick.result = ev.backtest(bars, pick.cfg, resultRun);
  pick.score = scored[best].score;
  pick.tested = tested + 1;
  pick.wf = std::move(scored[best].wf);
  return pick;
}

}  // namespace lodrin
