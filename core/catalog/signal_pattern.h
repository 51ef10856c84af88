#pragma once
#include <map>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/catalog/catalog_entry.h"

namespace lodrin {

// The fields of a configuration that decide when it trades (no risk, sizing, stop or
// take-profit), in their fixed order. X(name) for each StrategyConfig field of the pattern.
#define LODRIN_SIGNAL_PATTERN_FIELDS(X)                                                                     \
  X(kind) X(useEma) X(emaFast) X(emaSlow) X(emaCrossUp) X(emaCrossDown) X(useTrend) X(emaTrend) X(useAdx)  \
  X(adxMin) X(useRsi) X(rsiLen) X(rsiOversold) X(rsiOverbought) X(useMacd) X(useDonchian) X(donchianLen)   \
  X(useHa) X(haEmaSignal) X(haEmaEntry) X(haNoWickOpen) X(haFullBody) X(haCloseBeyond) X(haEntryMode)      \
  X(useBb) X(bbLen) X(bbStd) X(useSt) X(stPeriod) X(stMult) X(useCci) X(cciLen) X(cciBuy) X(cciSell)       \
  X(useStoch) X(stochLen) X(stochOs) X(stochOb) X(useWt) X(usePriceEma) X(priceEmaLen) X(emaExitPct)       \
  X(useEnsemble) X(ensEnter) X(ensExit) X(usePullback) X(useAtrBreak) X(atrBreakMult) X(useObv)            \
  X(useFundingFilter) X(fundingMax) X(useVwap) X(useCvd) X(useVp) X(useFib) X(usePa) X(paQm) X(paFake)     \
  X(paFlip) X(useBos) X(useChoch) X(useFvg) X(useBreaker) X(useDiv) X(useSweep) X(useRvol) X(rvolMin)      \
  X(useRegime) X(regimeAdx) X(useBe) X(bePct) X(usePartial) X(partialPct) X(partialAt) X(useHtfBias)       \
  X(htfMode) X(allowLong) X(allowShort) X(oppositeExit)

// The signal pattern of a configuration. Two patterns are the same when every field is equal.
struct SignalPattern {
#define LODRIN_PATTERN_MEMBER(name) std::remove_cvref_t<decltype(StrategyConfig::name)> name{};
  LODRIN_SIGNAL_PATTERN_FIELDS(LODRIN_PATTERN_MEMBER)
#undef LODRIN_PATTERN_MEMBER

  friend bool operator==(const SignalPattern&, const SignalPattern&) = default;
};

// Calls visit(name, &SignalPattern::field, &StrategyConfig::field) for every pattern field, in order.
template <class Visit>
constexpr void forEachPatternField(Visit&& visit) {
#define LODRIN_PATTERN_VISIT(name) visit(#name, &SignalPattern::name, &StrategyConfig::name);
  LODRIN_SIGNAL_PATTERN_FIELDS(LODRIN_PATTERN_VISIT)
#undef LODRIN_PATTERN_VISIT
}

// The signal pattern of `cfg`.
SignalPattern signalPattern(const StrategyConfig& cfg);

// `cfg` with the pattern's fields laid over it; everything else (exits, sizing, costs) stays.
StrategyConfig withSignalPattern(StrategyConfig cfg, const SignalPattern& pattern);

// A byte key that is equal exactly when two patterns are equal (for sets and maps).
std::string patternKey(const SignalPattern& pattern);

// The pool of distinct signal patterns drawn from a catalog, and how it was drawn.
struct CatalogPatterns {
  std::vector<SignalPattern> patterns;  // library patterns first, then the vault draws
  std::vector<std::string> ids;         // the catalog entry each pattern came from
  std::size_t libraryCount = 0;         // patterns from library entries
  std::size_t draws = 0;                // round-robin draws made over the vault groups
  std::map<std::string, std::size_t> perGroup;  // vault patterns per group
};

inline constexpr std::size_t kCatalogVaultPatterns = 96;
inline constexpr std::size_t kCatalogMaxDraws = 8000;

// The distinct signal patterns of the runnable library entries (library order), then up to 96 of
// the runnable vault entries drawn round-robin over their groups (visited in order of first
// occurrence, catalog order inside each), at most 8,000 draws. Deterministic.
CatalogPatterns catalogPatterns(std::span<const CatalogEntry> catalog);

}  // namespace lodrin
