/*
 * Stress-tests a backtest by replaying its trade results in random orders. monteCarlo and
 * monteCarloChecked vet the input through monteCarloRefusal, then simulate runs bootstrap paths
 * (trades drawn with replacement) and shuffle paths (each trade once, reordered) from a generator
 * seeded by monteCarloSeed, so the same result always gives the same figures. Bootstrap paths feed
 * the profit chance, final-equity percentiles, checkpoint band and histogram; every path feeds
 * drawdown and ruin. The verdict and German blurb are built from those figures. monteCarlo turns
 * every failure into an empty result, while monteCarloChecked throws on a bad path count, a
 * refusal or lack of memory.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "core/engine/statistics.h"
#include "core/text/fixed_point.h"
#include "core/text/german_number.h"

namespace lodrin {
namespace {

constexpr int kMinTrades = 6;
constexpr int kMaxCheckpoints = 40;
constexpr int kBins = 12;

// JavaScript's ToUint32 of an integral double: the value modulo 2^32.
std::uint32_t wrapUint32(double integral) {
  // Infinity and NaN map to 0.
  if (!std::isfinite(integral)) return 0;
  double m = std::fmod(std::trunc(integral), 4294967296.0);  // fmod is exact
  if (m < 0) m += 4294967296.0;
  return static_cast<std::uint32_t>(m);
}

// Checkpoint j (1..d) lies after max(1, round(j × n / d)) trades; the last after all n.
std::vector<int> checkpoints(int n) {
  // Traced: n = 100 gives d = 40, checkpoint 1 after round(2.5) = 3 trades and checkpoint 40 after
  // 100; since d ≤ n the step is at least 1, so no two checkpoints fall on the same trade.
  const int d = std::min(kMaxCheckpoints, n);
  std::vector<int> after;
  after.reserve(static_cast<std::size_t>(d));
  for (int j = 1; j <= d; ++j)
    after.push_back(std::max(1, static_cast<int>(roundHalfUp(static_cast<double>(j) * n / d))));
  return after;
}

MonteCarloResult simulate(const StrategyConfig& cfg, const BacktestResult& result, int paths) {
  std::vector<double> pnl;
  pnl.reserve(result.trades.size());
  for (const Trade& t : result.trades) pnl.push_back(t.pnl);
  const int n = static_cast<int>(pnl.size());
  const double capital = cfg.capital > 0 ? cfg.capital : result.initial;
  // Ruin is touching 20 % of the start: capital 5 gives a line at 1.
  const double ruinLine = std::max(capital * 0.2, 0.0);

  // Traced: 1000 paths give 650 bootstrap and 350 shuffle; 100 give 400 and 200, so nPaths can
  // exceed the request.
  const int bootstrapPaths =
      std::max(400, static_cast<int>(roundHalfUp(static_cast<double>(paths) * 0.65)));
  const int shufflePaths = std::max(200, paths - bootstrapPaths);
  const int totalPaths = bootstrapPaths + shufflePaths;

  const std::vector<int> after = checkpoints(n);
  const std::size_t nCheck = after.size();
  // checkpointEquity[c * bootstrapPaths + p]: equity of bootstrap path p at checkpoint c.
  std::vector<double> checkpointEquity(nCheck * static_cast<std::size_t>(bootstrapPaths));
  std::vector<double> finals;
  finals.reserve(static_cast<std::size_t>(bootstrapPaths));
  std::vector<double> drawdowns;
  drawdowns.reserve(static_cast<std::size_t>(totalPaths));
  int profitable = 0;
  int ruined = 0;

  Mulberry32 random(monteCarloSeed(result));
  std::vector<double> sequence(pnl.size());
  const double count = static_cast<double>(n);

  for (int path = 0; path < totalPaths; ++path) {
    const bool bootstrap = path < bootstrapPaths;
    if (bootstrap) {
      for (int k = 0; k < n; ++k)
        sequence[static_cast<std::size_t>(k)] =
            pnl[static_cast<std::size_t>(std::floor(random.next() * count))];
    } else {
      sequence = pnl;
      // Fisher–Yates from the end; every shuffle path holds the same trades, so they all end at
      // the same equity and add only drawdown and ruin, not finals.
      for (int k = n - 1; k >= 1; --k) {
        const auto j = static_cast<std::size_t>(std::floor(random.next() * (k + 1)));
        std::swap(sequence[static_cast<std::size_t>(k)], sequence[j]);
      }
    }
    double equity = capital;
    double peak = capital;
    double worst = 0;
    bool ruin = false;
    std::size_t nextCheck = 0;
    for (int k = 0; k < n; ++k) {
      equity += sequence[static_cast<std::size_t>(k)];
      if (equity > peak) peak = equity;
      // Drawdown against the running peak, which starts at capital; a peak of 0 or less counts as
      // no drawdown.
      const double dd = peak > 0 ? equity / peak - 1 : 0;
      if (dd < worst) worst = dd;
      // Ruin sticks for the path once touched, even if equity recovers.
      if (equity <= ruinLine) ruin = true;
      while (bootstrap && nextCheck < nCheck && after[nextCheck] == k + 1) {
        checkpointEquity[nextCheck * static_cast<std::size_t>(bootstrapPaths) +
                         static_cast<std::size_t>(path)] = equity;
        ++nextCheck;
      }
    }
    if (bootstrap) {
      finals.push_back(equity);
      if (equity > capital) ++profitable;
    }
    drawdowns.push_back(worst);
    if (ruin) ++ruined;
  }

  MonteCarloResult mc;
  mc.nPaths = totalPaths;
  // Profit counts only bootstrap paths, ruin counts every path.
  mc.pProfit = static_cast<double>(profitable) / bootstrapPaths;
  mc.pRuin = static_cast<double>(ruined) / totalPaths;

  std::sort(finals.begin(), finals.end());
  std::sort(drawdowns.begin(), drawdowns.end());
  // percentile is given sorted input.
  mc.medianFinal = percentile(finals, 0.5);
  mc.p5Final = percentile(finals, 0.05);
  mc.medianDd = percentile(drawdowns, 0.5);

  mc.band.reserve(nCheck);
  for (std::size_t c = 0; c < nCheck; ++c) {
    const auto first = checkpointEquity.begin() + static_cast<std::ptrdiff_t>(c * bootstrapPaths);
    const auto last = first + bootstrapPaths;
    std::sort(first, last);
    const std::span<const double> sorted(&*first, static_cast<std::size_t>(bootstrapPaths));
    mc.band.push_back({after[c], percentile(sorted, 0.05), percentile(sorted, 0.5),
                       percentile(sorted, 0.95)});
  }

  // finals is never empty: there are at least 400 bootstrap paths.
  const double lo = finals.front();
  const double hi = finals.back();
  // When every final is equal the width falls back to 5 % of capital: capital 5 gives 0.25, so
  // bins about 0.021 wide.
  const double width = std::max({hi - lo, capital * 0.05, 0.000001});
  const double binWidth = width / kBins;
  std::vector<int> counts(kBins, 0);
  for (double v : finals) {
    // Bin k spans [lo + k·w, lo + (k+1)·w); the last bin also takes its upper edge (and any
    // value a rounding of the edges would leave beyond it).
    int k = 0;
    while (k < kBins - 1 && !(v < lo + (k + 1) * binWidth)) ++k;
    ++counts[static_cast<std::size_t>(k)];
  }
  mc.hist.reserve(kBins);
  // Each entry is a bin centre and its share of bootstrap paths; the shares add up to 1.
  for (int k = 0; k < kBins; ++k)
    mc.hist.push_back({lo + (k + 0.5) * binWidth,
                       static_cast<double>(counts[static_cast<std::size_t>(k)]) / bootstrapPaths});

  mc.verdict = monteCarloVerdict(mc.pProfit, mc.pRuin, mc.p5Final, capital);
  mc.blurb = monteCarloBlurb(mc);
  return mc;
}

}  // namespace

// One step of the generator in wrapping 32-bit arithmetic.
std::uint32_t Mulberry32::nextUint() {
  state_ += 1831565813u;
  std::uint32_t t = state_;
  t = (t ^ (t >> 15)) * (t | 1u);
  t ^= t + (t ^ (t >> 7)) * (t | 61u);
  return t ^ (t >> 14);
}

// Mixes the first entry time, the trade count and the final equity in cents; a zero seed is
// replaced by 1.
std::uint32_t monteCarloSeed(const BacktestResult& result) {
  const auto firstEntry =
      result.trades.empty() ? 0u : static_cast<std::uint32_t>(result.trades.front().entryTime);
  const auto count = static_cast<std::uint32_t>(result.trades.size()) * 2654435761u;
  const std::uint32_t finalCents = wrapUint32(roundHalfUp(result.final * 100));
  const std::uint32_t seed = firstEntry ^ count ^ finalCents;
  return seed == 0 ? 1u : seed;
}

// Tested in order. Traced with capital 5: pProfit 0.75, pRuin 0.05 and p5Final 4.5 (≥ 4.25) give
// robust.
std::string monteCarloVerdict(double pProfit, double pRuin, double p5Final, double capital) {
  if (pProfit >= 0.7 && pRuin <= 0.08 && p5Final >= capital * 0.85) return "robust";
  if (pProfit >= 0.52 && pRuin <= 0.22 && p5Final >= capital * 0.55) return "maessig";
  return "schwach";
}

std::string monteCarloBlurb(const MonteCarloResult& mc) {
  return "Monte Carlo " + std::to_string(mc.nPaths) + " Pfade · P(Gewinn) " +
         formatFixed(mc.pProfit * 100, 0) + " % · P(Ruin) " + formatFixed(mc.pRuin * 100, 1) +
         " % · Median " + formatGermanNumber(mc.medianFinal, 2, 2) + " USDC · 5 %-Band " +
         formatGermanNumber(mc.p5Final, 2, 2) + " USDC · Median-DD " +
         formatFixed(mc.medianDd * 100, 0) + " % · Urteil: " + verdictLabel(mc.verdict) + ".";
}

// Any unknown verdict reads the same as schwach.
std::string verdictLabel(const std::string& verdict) {
  if (verdict == "robust") return "robust";
  if (verdict == "maessig") return "mäßig robust";
  return "anfällig";
}

// An empty string means the result may be simulated.
std::string monteCarloRefusal(const StrategyConfig& cfg, const BacktestResult& result) {
  if (result.trades.size() < static_cast<std::size_t>(kMinTrades))
    return "Zu wenig Trades für Monte Carlo (mindestens 6).";
  // Non-finite inputs would poison every figure (and the sorts); treat them as a failed spread.
  const double capital = cfg.capital > 0 ? cfg.capital : result.initial;
  // A NaN cfg.capital fails "> 0", so a non-finite value here comes from result.initial.
  if (!std::isfinite(capital)) return "Monte Carlo nicht möglich: das Startkapital ist keine endliche Zahl.";
  for (const Trade& t : result.trades)
    if (!std::isfinite(t.pnl)) return "Monte Carlo nicht möglich: ein Trade-Ergebnis ist keine endliche Zahl.";
  return {};
}

std::optional<MonteCarloResult> monteCarlo(const StrategyConfig& cfg, const BacktestResult& result,
                                           int paths) {
  // The reason text is dropped; any std::exception from simulate also ends in an empty result.
  if (!monteCarloRefusal(cfg, result).empty()) return std::nullopt;
  try {
    return simulate(cfg, result, paths);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<MonteCarloResult> monteCarloChecked(const StrategyConfig& cfg, const BacktestResult& result,
                                                  int paths) {
  // Checked before anything else, so a bad count throws even for a result with no trades.
  if (paths < 1 || paths > kMaxMonteCarloPaths)
    throw std::invalid_argument("Monte Carlo: die Zahl der Pfade muss zwischen 1 und " +
                                std::to_string(kMaxMonteCarloPaths) + " liegen.");
  // Too few trades is not an error here: it returns empty before monteCarloRefusal would give a
  // reason to throw.
  if (result.trades.size() < static_cast<std::size_t>(kMinTrades)) return std::nullopt;
  if (const std::string why = monteCarloRefusal(cfg, result); !why.empty()) throw std::runtime_error(why);
  try {
    return simulate(cfg, result, paths);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("Monte Carlo fehlgeschlagen: zu wenig Speicher für " + std::to_string(paths) + " Pfade.");
  }
}

}  // namespace lodrin
