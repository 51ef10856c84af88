// The built-in configurations: base, empty and cleared records, named and Heikin-Ashi presets.
#include <algorithm>
#include <string_view>
#include <type_traits>

#include "core/engine/config.h"

namespace lodrin {
namespace {

// The switch and indicator-parameter part of the base configuration.
constexpr std::string_view kBaseSwitchFields[] = {
    "haPreset",    "useTrend",     "useAdx",       "useHtfBias",   "htfTimeframe", "htfMode",
    "htfEma",      "useFundingFilter", "fundingMax", "useRegime",  "regimeAdx",    "useEma",
    "emaCrossUp",  "emaCrossDown", "useRsi",       "useDonchian",  "useMacd",      "macdFast",
    "macdSlow",    "macdSignal",   "useVwap",      "vwapLen",      "useCvd",       "cvdEma",
    "useVp",       "vpLookback",   "vpValueArea",  "useFib",       "fibSwing",     "fibBuy",
    "fibSell",     "fibTol",       "fibEma",       "fibExt",       "fibWide",      "usePa",
    "paSwing",     "paTol",        "paQm",         "paFake",       "paFlip",       "useBb",
    "bbLen",       "bbStd",        "useSt",        "stPeriod",     "stMult",       "useCci",
    "cciLen",      "cciBuy",       "cciSell",      "useStoch",     "stochLen",     "stochOs",
    "stochOb",     "useWt",        "usePriceEma",  "priceEmaLen",  "emaExitPct",   "useEnsemble",
    "ensEnter",    "ensExit",      "usePullback",  "useAtrBreak",  "atrBreakMult", "useObv",
    "useBos",      "useChoch",     "useFvg",       "useBreaker",   "useDiv",       "useSweep",
    "sweepTol",    "useRvol",      "rvolLen",      "rvolMin",      "useHa",        "haEmaSignal",
    "haEmaEntry",  "haNoWickOpen", "haFullBody",   "haCloseBeyond", "haEntryMode", "haWaitBars",
    "haStopEma",   "haBreakFirst", "useAtr",       "useBe",        "bePct",        "usePartial",
    "partialPct",  "partialAt",    "lockCapital",  "lockLeverage", "lockStop",     "lockTp",
};

// Linear search over the table, so each call costs up to one pass over every name; a field counts
// only when the name forEachField reports matches an entry exactly.
bool isBaseSwitchField(std::string_view name) {
  return std::find(std::begin(kBaseSwitchFields), std::end(kBaseSwitchFields), name) !=
         std::end(kBaseSwitchFields);
}

// Returned by haPresetHint for any id that matches no entry of haPresets, such as custom.
constexpr const char* kOwnHaCombination = "Eigene Kombination aus Docht, ganzer Kerze und Entry-Modus.";

// The record's name is set to the label, so a loaded preset carries its label as its name; v2
// overwrites it after this call to give the record a longer name than its label.
Preset preset(std::string id, std::string label, StrategyConfig cfg) {
  cfg.name = label;
  return Preset{std::move(id), std::move(label), std::move(cfg)};
}

}  // namespace

// Names come out in the order forEachField visits the record, not in table order; a table entry
// appears only if forEachField reports a field of that name.
std::vector<std::string> baseSwitchFields() {
  std::vector<std::string> names;
  forEachField([&](std::string_view name, auto) {
    if (isBaseSwitchField(name)) names.emplace_back(name);
  });
  return names;
}

// Takes the record by value and overwrites only the listed fields from a default-constructed
// record, so identity, window, exits, sizing and costs come through untouched.
StrategyConfig withBaseSwitches(StrategyConfig cfg) {
  const StrategyConfig base;  // default member values are the base configuration
  forEachField([&](std::string_view name, auto member) {
    // The lambda is generic and `member` is a pointer to member, so one assignment serves bool,
    // double and string fields alike.
    if (isBaseSwitchField(name)) cfg.*member = base.*member;
  });
  return cfg;
}

// The default member values are the base record, so baseConfig and withBaseSwitches agree on every
// switch field.
StrategyConfig baseConfig() { return StrategyConfig{}; }

// Zeroes every field by its type, then gives the string ids fixed values and closes all four
// locks.
StrategyConfig emptyConfig() {
  StrategyConfig c;
  // The branches are chosen at compile time per member type; any type not named here is
  // value-initialised with T{}.
  forEachField([&](std::string_view, auto member) {
    using T = std::remove_reference_t<decltype(c.*member)>;
    if constexpr (std::is_same_v<T, bool>) {
      c.*member = false;
    } else if constexpr (std::is_same_v<T, double>) {
      // Zero is a real number to applyFieldRules, not a missing one, yet it fails every "greater
      // than" test: an htfEma of 0 becomes 50 on normalisation.
      c.*member = 0;
    } else if constexpr (std::is_same_v<T, std::string>) {
      c.*member = std::string();
    } else {
      c.*member = T{};
    }
  });
  c.timeframe = "4h";
  c.sampleWindow = "all";
  c.kind = "ema_cross";
  c.haPreset = "custom";
  c.haEntryMode = "next_open";
  c.htfTimeframe = "4h";
  c.htfMode = "ema";
  // With every lock closed, applyLocked(emptyConfig(), next) would carry this record's zero
  // capital, leverage, stop and take-profit into `next`.
  c.lockCapital = c.lockLeverage = c.lockStop = c.lockTp = true;
  return c;
}

// Built on emptyConfig, so every field not set here stays zero, false or the fixed ids, and all
// four locks stay closed.
StrategyConfig clearedConfig() {
  StrategyConfig c = emptyConfig();
  c.timeframe = "15m";
  c.capital = 5;
  c.leverage = 40;
  c.tpPct = 0.75;
  // With useAtr false this is a percent stop; 0.4 lies below the 40x safe stop (about 0.89) and
  // below tpPct 0.75, so clampStop leaves it as it is.
  c.stopAtr = 0.4;
  c.sizeByLeverage = true;
  c.feePct = 0.0432;
  c.useAtr = false;
  c.allowLong = true;
  c.allowShort = true;
  c.useEma = true;
  c.emaFast = 45;
  c.emaSlow = 110;
  c.emaCrossUp = true;
  c.emaCrossDown = false;
  return c;
}

// Each preset starts from baseConfig, so every field not set in its block keeps its base value;
// push order is the display order.
std::vector<Preset> presets() {
  std::vector<Preset> list;
  {
    StrategyConfig c = baseConfig();
    c.stopAtr = 2.2;
    c.tpPct = 0.55;
    c.trailAtr = 1.2;
    c.trailArmAtr = 1.2;
    c.riskPct = 0.75;
    c.leverage = 3;
    list.push_back(preset("top", "TOP", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.capital = 5;
    c.leverage = 3;
    c.sizeByLeverage = true;
    c.stopAtr = 2.2;
    c.tpPct = 0.55;
    c.trailAtr = 1.2;
    c.trailArmAtr = 1.2;
    c.riskPct = 5;
    c.ddThrottle = 0;
    c.ddRiskMult = 1;
    list.push_back(preset("weekly", "WEEKLY", c));
  }
  {
    // Switches Heikin-Ashi on by hand with haPreset maru_touch but haWaitBars 8 and EMAs 34/8, so
    // it differs from what applyHaPreset with that preset would give (12 wait bars).
    StrategyConfig c = baseConfig();
    c.timeframe = "5m";
    c.sampleWindow = "6m";
    c.useEma = false;
    c.useTrend = false;
    c.useAtr = false;
    c.useHa = true;
    c.haPreset = "maru_touch";
    c.haEmaSignal = 34;
    c.haEmaEntry = 8;
    c.haWaitBars = 8;
    c.haEntryMode = "ema_touch";
    c.stopAtr = 1.6;
    c.tpPct = 1.4;
    c.cooldownBars = 8;
    list.push_back(preset("scalping", "SCALPING", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.timeframe = "1h";
    c.emaTrend = 100;
    c.stopAtr = 3;
    c.cooldownBars = 3;
    list.push_back(preset("swing", "SWING", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.feePct = 0.04;
    list.push_back(preset("v1", "V1 EMA-Cross", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.shortNeedsDownSlope = true;
    c.longRiskMult = 1.1;
    c.shortRiskMult = 0.7;
    c.cooldownBars = 2;
    // The display label stays "V2 Regime" while the record's name is replaced.
    Preset p = preset("v2", "V2 Regime", c);
    p.cfg.name = "V2 Regime-Adaptive";
    list.push_back(std::move(p));
  }
  {
    StrategyConfig c = baseConfig();
    c.timeframe = "1h";
    c.stopAtr = 2.2;
    c.cooldownBars = 2;
    list.push_back(preset("h1", "1H Trend", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.kind = "macd";
    c.useEma = false;
    c.useMacd = true;
    list.push_back(preset("macd", "MACD", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.allowShort = false;
    list.push_back(preset("long", "Long only", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.allowLong = false;
    c.shortNeedsDownSlope = true;
    list.push_back(preset("short", "Short only", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.kind = "rsi_reversion";
    c.useEma = false;
    c.useRsi = true;
    c.rsiOversold = 28;
    c.rsiOverbought = 72;
    c.stopAtr = 2;
    c.tpAtr = 2.5;
    list.push_back(preset("rsi", "RSI Reversion", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.kind = "donchian";
    c.useEma = false;
    c.useDonchian = true;
    c.useAdx = true;
    c.adxMin = 18;
    c.stopAtr = 3;
    c.shortNeedsDownSlope = true;
    list.push_back(preset("don", "Donchian 20", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.kind = "vwap_adx";
    c.useEma = false;
    c.useTrend = false;
    c.useVwap = true;
    // A vwapLen of 0 is also what applyFieldRules gives any non-positive length, so this value
    // survives normalisation.
    c.vwapLen = 0;
    c.useAdx = true;
    c.adxMin = 25;
    list.push_back(preset("vwap", "VWAP + ADX", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.kind = "vp_cvd";
    c.useEma = false;
    c.useTrend = false;
    c.useVp = true;
    c.vpLookback = 0;
    c.vpValueArea = 70;
    c.useCvd = true;
    c.cvdEma = 20;
    list.push_back(preset("vpcvd", "VP + CVD", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.kind = "fib_ema";
    c.useEma = false;
    c.emaTrend = 50;
    c.useFib = true;
    c.useAtr = false;
    c.stopAtr = 0.6;
    list.push_back(preset("fib", "Fib + EMA 9", c));
  }
  {
    StrategyConfig c = baseConfig();
    c.kind = "pa_qm";
    c.useEma = false;
    c.emaTrend = 50;
    c.usePa = true;
    c.stopAtr = 2.2;
    list.push_back(preset("pa", "QM / Price Action", c));
  }
  return list;
}

// The list is rebuilt on every call; each patch lists haNoWickOpen, haFullBody, haCloseBeyond,
// haEntryMode and haWaitBars in that order.
std::vector<HaPreset> haPresets() {
  return {
      {"maru_touch", "Marubozu → Touch EMA",
       "Volle HA-Kerze, kein Docht am Open, Close jenseits Signal-EMA. Einstieg wenn Preis die Entry-EMA berührt.",
       {true, true, true, "ema_touch", 12}},
      {"maru_next", "Marubozu → nächstes Open", "Gleiche Setup-Kerze, Fill am Open der nächsten Kerze.",
       {true, true, true, "next_open", 1}},
      {"full_touch", "Ganze Kerze über EMA → Touch",
       "HA High/Low komplett jenseits Signal-EMA (Docht erlaubt). Entry am Touch der Entry-EMA.",
       {false, true, true, "ema_touch", 12}},
      {"close_touch", "HA Close über EMA → Close",
       "Nur HA-Close jenseits Signal-EMA. Fill am Close, der die Entry-EMA handelt.",
       {false, false, true, "ema_close", 12}},
  };
}

// The EMA fallbacks read the input record: haEmaSignal 0 and haEmaEntry 8 become 110 and 8; a NaN
// also fails "> 0" and falls back.
StrategyConfig applyHaPreset(const StrategyConfig& cfg, const HaPreset& preset) {
  StrategyConfig c = cfg;
  c.haNoWickOpen = preset.patch.haNoWickOpen;
  c.haFullBody = preset.patch.haFullBody;
  c.haCloseBeyond = preset.patch.haCloseBeyond;
  c.haEntryMode = preset.patch.haEntryMode;
  c.haWaitBars = preset.patch.haWaitBars;
  c.useHa = true;
  c.haPreset = preset.id;
  c.haEmaSignal = cfg.haEmaSignal > 0 ? cfg.haEmaSignal : 110;
  c.haEmaEntry = cfg.haEmaEntry > 0 ? cfg.haEmaEntry : 21;
  return c;
}

// Only the mode and haPreset change; the wick, body and close flags and haWaitBars are kept, so
// they may now match no preset.
StrategyConfig withHaEntryMode(const StrategyConfig& cfg, const std::string& mode) {
  StrategyConfig c = cfg;
  c.haEntryMode = mode;
  c.haPreset = "custom";
  return c;
}

// Builds the preset list and scans it on every call.
std::string haPresetHint(const std::string& haPresetId) {
  for (const HaPreset& p : haPresets()) {
    if (p.id == haPresetId) return p.hint;
  }
  return kOwnHaCombination;
}

}  // namespace lodrin
