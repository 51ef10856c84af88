#include "core/data/warmup.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/data/timeframe.h"

namespace lodrin {
namespace {

// Largest value; one that is not a number makes the whole maximum not a number.
double maxOrNan(std::initializer_list<double> xs) {
  double best = -std::numeric_limits<double>::infinity();
  for (double x : xs) {
    if (std::isnan(x)) return x;
    best = std::max(best, x);
  }
  return best;
}

// A session VWAP or volume profile (length 1 or less) starts afresh every UTC day, so its value on
// the window's first bar needs that day from its first bar on: a whole day of bars (288 on 5m,
// 1440 on 1m), and never fewer than 96.
constexpr double kSessionBars = 96;
double sessionBars(const StrategyConfig& c) {
  const auto step = timeframeSeconds(c.timeframe);
  return step && *step > 0 ? std::max(kSessionBars, std::ceil(86400.0 / static_cast<double>(*step))) : kSessionBars;
}
constexpr double kStructureBars = 24;

#define TERM(sw, expr) {#sw, &StrategyConfig::sw, []([[maybe_unused]] const StrategyConfig& c) -> double { return expr; }}

const WarmupTerm kTerms[] = {
    TERM(useTrend, c.emaTrend),
    TERM(useEma, c.emaSlow),
    TERM(useAdx, 2 * c.adxLen),
    TERM(useDonchian, c.donchianLen),
    TERM(useRsi, c.rsiLen),
    TERM(useMacd, c.macdSlow + c.macdSignal),
    TERM(useAtr, c.atrLen),
    TERM(useHa, maxOrNan({c.haEmaSignal, c.haEmaEntry, c.haStopEma})),
    TERM(useVwap, c.vwapLen > 1 ? c.vwapLen : sessionBars(c)),
    TERM(useCvd, c.cvdEma),
    TERM(useVp, c.vpLookback > 1 ? c.vpLookback : sessionBars(c)),
    TERM(useFib, maxOrNan({3 * c.fibSwing, c.fibEma})),
    TERM(usePa, maxOrNan({3 * c.paSwing, 24})),
    TERM(useBb, c.bbLen),
    TERM(useSt, 2 * c.stPeriod),
    TERM(useCci, c.cciLen),
    TERM(useStoch, c.stochLen),
    TERM(useWt, 40),
    TERM(usePriceEma, c.priceEmaLen),
    TERM(useEnsemble, 1200),
    TERM(useObv, 30),
    TERM(useBos, kStructureBars),
    TERM(useChoch, kStructureBars),
    TERM(useFvg, kStructureBars),
    TERM(useBreaker, kStructureBars),
    TERM(useDiv, kStructureBars),
    TERM(useSweep, 12),
    TERM(useRvol, c.rvolLen),
    TERM(useRegime, c.adxLen > 2 ? 2 * c.adxLen : 28),
    TERM(useHtfBias, static_cast<double>(htfBarsNeeded(c.timeframe, c.htfTimeframe, c.htfEma))),
};

#undef TERM

}  // namespace

std::span<const WarmupTerm> warmupTerms() { return kTerms; }

double warmupLength(const StrategyConfig& cfg, MissingTerm missing) {
  double most = kWarmupFloor;
  for (const WarmupTerm& t : kTerms) {
    if (!(cfg.*t.on)) continue;
    const double x = t.bars(cfg);
    if (std::isnan(x)) {
      if (missing == MissingTerm::Spoils) return x;
      continue;
    }
    most = std::max(most, x);
  }
  return most + kWarmupMargin;
}

}  // namespace lodrin
