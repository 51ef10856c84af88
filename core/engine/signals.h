#pragma once
#include <optional>
#include <span>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/prepared_series.h"
#include "core/engine/signal_families.h"

namespace lodrin {

enum class Side { Long, Short };
enum class EntryMode { NextOpen, EmaTouch, EmaClose, Unknown };

EntryMode entryModeOf(const std::string& id);

// The pending entry produced by one bar's close.
struct Setup {
  Side side = Side::Long;
  double stopAtr = 0;                 // stop distance in ATR units
  double riskMult = 1;                // side factor on the risk
  EntryMode mode = EntryMode::NextOpen;
  std::size_t setupI = 0;             // bar whose close produced it
  std::optional<double> stopPx;       // fixed stop (HA stop EMA at the setup bar)
};

// Heikin-Ashi "break first" arming, one flag per side; both start disarmed.
struct HaArming {
  bool longArmed = false;
  bool shortArmed = false;
};

// What the signal rules read: the run's bars, its normalised configuration and prepared series.
struct SignalInputs {
  SignalInputs(std::span<const Bar> b, const StrategyConfig& c, const PreparedSeries& s)
      : bars(b), cfg(c), series(s), families(activeSignalFamilies(c)) {}
  std::span<const Bar> bars;
  const StrategyConfig& cfg;
  const PreparedSeries& series;
  int families;  // counted once per run
};

// The setup that bar i's close produces, if any. With haBreakFirst a counted HA setup disarms its
// side in `arming` even when a later rule drops the setup.
std::optional<Setup> evaluateSetup(const SignalInputs& in, std::size_t i, HaArming& arming);

// Arms or disarms the HA sides on bar t (t ≥ 1) from the close against the HA signal EMA.
void armHeikinAshi(const SignalInputs& in, std::size_t t, HaArming& arming);

// True when an active family reports against `side` on bar i (only with oppositeExit on).
bool oppositeSignal(const SignalInputs& in, std::size_t i, Side side);

}  // namespace lodrin
