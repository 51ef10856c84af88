#pragma once
#include "core/config/strategy_config.h"
#include "core/research/tune_hint.h"

namespace lodrin {

// True for an account of 5 to 100 USDC inclusive.
bool isSmallAccount(const StrategyConfig& cfg);

// Hints that follow from the configuration alone for a small account (none otherwise): risk
// and leverage high enough for the minimum notional, a tighter ATR stop, a percent take-profit
// against fees, and a fee warning. Every hint is of impact "low" except the take-profit one.
TuneHints smallAccountHints(const StrategyConfig& cfg);

}  // namespace lodrin
