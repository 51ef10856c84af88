#pragma once
#include <string>
#include <vector>

#include "core/config/strategy_config.h"

namespace lodrin {

// Normalised copy of a typed record: every numeric "default unless greater than …" rule (a NaN
// fails each test and stands for a missing number), the MACD lengths when missing, htfMode,
// htfTimeframe when empty, the haEmaEntry fallbacks, then clampStop. The engine calls it at the
// start of every run. Loose JSON records are read by `normalizeConfig(const nlohmann::json&)`
// in core/json/config_json.h, which adds the legacy mapping and the rules for missing fields.
StrategyConfig normalizeConfig(const StrategyConfig& cfg);

// The field rules of normalizeConfig without the final clampStop.
StrategyConfig applyFieldRules(const StrategyConfig& cfg);

// Fee percent by the fee rule: feePct if > 0, else legacy feeBps (/100 when > 0.5) if > 0,
// else 0.0432. A fee of 0 is never used.
double feePercent(const StrategyConfig& cfg);

// Copy with stopAtr clamped: never wider than the ATR take-profit (ATR stops), or than the safe
// stop of the leverage and the percent take-profit (percent stops).
StrategyConfig clampStop(const StrategyConfig& cfg);

// `next` with the fields of current's closed locks taken from `current` (capital; leverage and
// sizeByLeverage; stopAtr, useAtr and atrLen; tpPct and tpAtr), current's four locks, then clampStop.
StrategyConfig applyLocked(const StrategyConfig& current, const StrategyConfig& next);

// What one edit of the desk's record says besides its values: the locks it opens, and whether it
// sets the timeframe or switches the higher-timeframe bias on.
struct ConfigEdit {
  bool opensCapital = false;
  bool opensLeverage = false;
  bool opensStop = false;
  bool opensTp = false;
  bool setsTimeframe = false;
  bool turnsHtfBiasOn = false;
};

// The record after an edit: `edited` (current with the edit's values) under current's closed locks,
// a lock the edit opens releasing its fields at once, the locks as edited; a higher timeframe that
// no longer lies above a changed timeframe, or is missing when the bias is switched on, becomes
// the timeframe's default one; then clampStop.
StrategyConfig editConfig(const StrategyConfig& current, const StrategyConfig& edited, const ConfigEdit& edit);

// The switch and indicator-parameter part of the base configuration: `cfg` with every signal and
// filter switch, their parameters, the Heikin-Ashi setup, the higher-timeframe fields and the
// four locks set to their base values. Other fields (identity, window, exits, sizing, costs,
// the EMA/RSI/Donchian/ADX lengths, goals) are left as they are.
StrategyConfig withBaseSwitches(StrategyConfig cfg);
// Names of the fields withBaseSwitches sets, in record order.
std::vector<std::string> baseSwitchFields();

// Built-in records; each call returns a fresh record.
StrategyConfig baseConfig();     // "V1 EMA-Cross": EMA 21/55 cross with trend filter on 4h
StrategyConfig emptyConfig();    // every switch off and every number 0
StrategyConfig clearedConfig();  // the desk's start record: long-only EMA 45/110 on 15m, 5 USDC at 40x

// Named presets, in display order; `cfg` is baseConfig with the preset's fields replaced
// (not yet completed or clamped: loading goes through completeConfig and applyLocked).
struct Preset {
  std::string id;
  std::string label;
  StrategyConfig cfg;
};
std::vector<Preset> presets();

// The fields a Heikin-Ashi preset sets, besides useHa true and haPreset = its id.
struct HaPatch {
  bool haNoWickOpen = true;
  bool haFullBody = true;
  bool haCloseBeyond = true;
  std::string haEntryMode = "ema_touch";
  double haWaitBars = 12;
};
struct HaPreset {
  std::string id;
  std::string label;
  std::string hint;  // German explanation shown while the preset is selected
  HaPatch patch;
};
// The four Heikin-Ashi presets, in display order.
std::vector<HaPreset> haPresets();

// `cfg` with the preset applied: its patch, useHa true, haPreset = its id; haEmaSignal and
// haEmaEntry keep their values when greater than 0, otherwise become 110 and 21.
StrategyConfig applyHaPreset(const StrategyConfig& cfg, const HaPreset& preset);

// `cfg` with a hand-chosen haEntryMode; a hand change leaves every preset, so haPreset becomes custom.
StrategyConfig withHaEntryMode(const StrategyConfig& cfg, const std::string& mode);

// Hint text for an haPreset id: the preset's hint, or the text for an own combination.
std::string haPresetHint(const std::string& haPresetId);

// Leverage table helpers (percent values unless named Fraction). The leverage is taken as at
// least 1; a NaN leverage counts as 1.
double roundLiqPct(double pct);                       // max(0.12, pct), 1 decimal from 2 on, else 3
double liqDistancePct(double leverage);               // liquidation distance from the entry price
double liqFraction(double leverage);                  // liqDistancePct / 100
double safeStopPct(double leverage);                  // widest allowed stop: 70 % of the distance
double safeStopFraction(double leverage);             // safeStopPct / 100
double clampStopPct(double stopPct, double leverage); // |stop| (0.4 when not > 0) capped by safeStopPct
std::string formatLiqPct(double leverage);            // German text of liqDistancePct ("19", "32,5", "1,265")

}  // namespace lodrin
