#pragma once
#include <span>
#include <string_view>

#include "core/config/strategy_config.h"

namespace lodrin {

// What a family can do in a run; a family may have several roles.
enum FamilyRole : unsigned {
  kTrigger = 1u << 0,  // its signal can start a setup (one of the families the engine trades)
  kGate = 1u << 1,     // it can veto a side or a whole bar
  kExit = 1u << 2,     // it can close a position (opposite exit or stop)
};

// The group the regime switch reads: in a trend, reversion-only triggers are cancelled; in a range,
// trend-only ones.
enum class RegimeGroup { None, Trend, Reversion };

// Prepared series a family reads (PreparedSeries), one bit per group of vectors.
enum PreparedNeed : unsigned {
  kNeedEmaFast = 1u << 0,
  kNeedEmaSlow = 1u << 1,
  kNeedEmaTrend = 1u << 2,
  kNeedAdx = 1u << 3,
  kNeedRsi = 1u << 4,
  kNeedDonchian = 1u << 5,
  kNeedMacd = 1u << 6,
  kNeedHa = 1u << 7,
  kNeedVwap = 1u << 8,
  kNeedCvd = 1u << 9,
  kNeedVp = 1u << 10,
  kNeedFib = 1u << 11,
  kNeedPa = 1u << 12,
  kNeedBb = 1u << 13,
  kNeedSt = 1u << 14,
  kNeedCci = 1u << 15,
  kNeedStoch = 1u << 16,
  kNeedWt = 1u << 17,
  kNeedPriceEma = 1u << 18,
  kNeedEnsemble = 1u << 19,
  kNeedObv = 1u << 20,
  kNeedStructure = 1u << 21,
  kNeedSweep = 1u << 22,
  kNeedRvol = 1u << 23,
  kNeedHtf = 1u << 24,
};

// One signal family or filter the engine knows. Its warm-up term is the row of warmupTerms() with
// the same switch (core/data/warmup.h: the window lead reads it below the engine's layer).
struct SignalFamily {
  std::string_view id;          // lower snake case
  std::string_view switchName;  // the StrategyConfig switch, e.g. "useEma"
  bool StrategyConfig::*on;
  std::string_view label;  // German, as the setup panel titles it
  unsigned roles;          // FamilyRole bits
  RegimeGroup regime;
  unsigned needs;  // PreparedNeed bits (the ATR series is always prepared)
};

// Every family and filter, in the order of the setup panel's add menu.
std::span<const SignalFamily> signalFamilies();

// The row of a switch name, or nullptr.
const SignalFamily* findSignalFamily(std::string_view switchName);

// Number of switched-on families that can trigger (27 possible).
int activeSignalFamilies(const StrategyConfig& cfg);

// PreparedNeed bits of every switched-on family.
unsigned preparedNeeds(const StrategyConfig& cfg);

}  // namespace lodrin
