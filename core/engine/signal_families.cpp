/*
 * Holds the engine's single table of signal families and filters and answers every question about
 * them by scanning it. Each row binds a switch name to the StrategyConfig bool it reads through a
 * pointer-to-member, plus its role bits, regime group and PreparedNeed bits. Lookup by name, the
 * count of switched-on triggers and the union of needed series all walk the same rows, so adding a
 * row updates all three.
 */
#include "core/engine/signal_families.h"

namespace lodrin {
namespace {

// Short aliases keep each table row on one line.
constexpr unsigned T = kTrigger, G = kGate, X = kExit;
using enum RegimeGroup;

// Stringizing `sw` makes switchName and the member pointer come from one token, so they cannot
// drift apart.
#define FAMILY(id, sw, label, roles, regime, needs) {id, #sw, &StrategyConfig::sw, label, roles, regime, needs}

// Rows with no need bits read only the always-prepared ATR series or bar fields (the funding
// filter reads each bar's funding rate).
const SignalFamily kFamilies[] = {
    FAMILY("heikin_ashi", useHa, "Heikin Ashi + EMA", T, None, kNeedHa),
    FAMILY("ema_cross", useEma, "EMA Cross", T | X, Trend, kNeedEmaFast | kNeedEmaSlow),
    FAMILY("ema_trend", useTrend, "EMA Trend-Filter", G, None, kNeedEmaFast | kNeedEmaTrend),
    FAMILY("htf_bias", useHtfBias, "Multi-TF Bias", G, None, kNeedHtf),
    FAMILY("macd", useMacd, "MACD Line", T | X, Trend, kNeedMacd),
    FAMILY("rsi", useRsi, "RSI", T | X, Reversion, kNeedRsi),
    FAMILY("donchian", useDonchian, "Donchian", T | X, Trend, kNeedDonchian),
    FAMILY("vwap", useVwap, "VWAP + Richtung", T | G | X, None, kNeedVwap),
    FAMILY("volume_profile", useVp, "Volume Profile", T | X, None, kNeedVp),
    FAMILY("cvd", useCvd, "CVD (Volume Delta)", T | X, None, kNeedCvd),
    FAMILY("fibonacci", useFib, "Fibonacci + EMA 9", T | X, None, kNeedFib),
    FAMILY("price_action", usePa, "Price Action (QM / Fakeout)", T | X, None, kNeedPa),
    FAMILY("adx", useAdx, "ADX Filter", G, None, kNeedAdx),
    FAMILY("atr_stop", useAtr, "ATR Stops", X, None, 0),
    FAMILY("bollinger", useBb, "Bollinger Bänder", T, Reversion, kNeedBb),
    FAMILY("supertrend", useSt, "Supertrend", T | X, Trend, kNeedSt),
    FAMILY("cci", useCci, "CCI", T, Reversion, kNeedCci),
    FAMILY("stochastic", useStoch, "Stochastic", T, Reversion, kNeedStoch),
    FAMILY("wavetrend", useWt, "WaveTrend", T | X, Reversion, kNeedWt),
    FAMILY("price_ema", usePriceEma, "Preis vs EMA", T | X, None, kNeedPriceEma),
    FAMILY("ema_ensemble", useEnsemble, "EMA-Ensemble", T | X, None, kNeedEnsemble),
    FAMILY("pullback", usePullback, "Trend-Pullback", T, None, kNeedRsi | kNeedMacd),
    FAMILY("atr_break", useAtrBreak, "ATR-Bruch", T, Trend, 0),
    FAMILY("obv", useObv, "OBV", T | X, None, kNeedObv),
    FAMILY("bos", useBos, "BOS", T | X, Trend, kNeedStructure),
    FAMILY("choch", useChoch, "CHOCH", T | X, Trend, kNeedStructure),
    FAMILY("fvg", useFvg, "FVG", T, None, kNeedStructure),
    FAMILY("breaker", useBreaker, "Breaker Block", T, None, kNeedStructure),
    FAMILY("divergence", useDiv, "Divergenz RSI/MACD", T, None, kNeedStructure | kNeedRsi | kNeedMacd),
    FAMILY("sweep", useSweep, "Liquidity Sweep", T, None, kNeedSweep),
    FAMILY("relative_volume", useRvol, "Relatives Volumen", T | G, None, kNeedRvol),
    FAMILY("regime", useRegime, "Regime-Schalter", G, None, kNeedAdx),
    FAMILY("funding_filter", useFundingFilter, "Funding-Filter", G, None, 0),
};

#undef FAMILY

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const SignalFamily> signalFamilies() { return kFamilies; }

const SignalFamily* findSignalFamily(std::string_view switchName) {
  // Linear scan with an exact, case-sensitive match; the first matching row wins.
  for (const SignalFamily& f : kFamilies)
    if (f.switchName == switchName) return &f;
  return nullptr;
}

int activeSignalFamilies(const StrategyConfig& cfg) {
  int n = 0;
  // Only trigger-role rows count: with useEma and useAdx on, the result is 1, since ADX is a gate
  // only.
  for (const SignalFamily& f : kFamilies)
    if ((f.roles & kTrigger) && cfg.*f.on) ++n;
  return n;
}

unsigned preparedNeeds(const StrategyConfig& cfg) {
  unsigned needs = 0;
  // Shared bits merge: useFvg plus useDiv gives kNeedStructure | kNeedRsi | kNeedMacd, with
  // kNeedStructure once.
  for (const SignalFamily& f : kFamilies)
    if (cfg.*f.on) needs |= f.needs;
  return needs;
}

}  // namespace lodrin
