// The hand-curated library: each entry is a mechanical translation of a published bot strategy
// onto the engine's switches. Fields an entry does not name keep the all-off library start.
#include "core/catalog/strategy_library.h"

#include <algorithm>
#include <type_traits>

#include "core/engine/config.h"

namespace lodrin {
namespace {

using Patch = std::function<void(StrategyConfig&)>;

// Shared bodies of entries that the library derives from one another.
void emaCross600(StrategyConfig& c) {
  // Shared by ema-cross-600 and both funding entries, which call it first and then add only the
  // funding filter, so a change here moves all three. It differs from the ema-cross body in
  // priceEmaLen 600 and emaExitPct 2, and it leaves trailAtr at the library start, where ema-cross
  // writes 0.
  c.kind = "ema_cross";
  c.usePriceEma = true;
  c.priceEmaLen = 600;
  c.emaExitPct = 2;
  c.allowShort = false;
  c.useAtr = false;
  c.stopAtr = 15;
}

void emaEnsemble(StrategyConfig& c) {
  c.kind = "ema_cross";
  c.useEnsemble = true;
  c.ensEnter = 0.5;
  c.ensExit = 0.5;
  c.allowShort = false;
  c.useAtr = false;
  c.stopAtr = 15;
}

// Strategy001 without its Heikin-Ashi preset and trend filter (the RSI-exit variant drops those).
void strategy001Core(StrategyConfig& c) {
  // Used by both strategy001 entries, and it already switches the Heikin-Ashi fields on. The
  // entries then add different things: haPreset and the trend filter for one, the RSI for the
  // other.
  c.kind = "ema_cross";
  c.useEma = true;
  c.emaFast = 20;
  c.emaSlow = 50;
  c.emaCrossUp = true;
  c.emaCrossDown = true;
  c.useHa = true;
  c.haEmaSignal = 20;
  c.haEmaEntry = 20;
  c.haNoWickOpen = false;
  c.haFullBody = false;
  c.haCloseBeyond = true;
  c.haEntryMode = "next_open";
  c.allowShort = false;
  c.useAtr = false;
  c.stopAtr = 10;
  c.tpPct = 5;
}

// Every library entry also sets these, whatever its overrides say.
Patch entry(Patch body) {
  // allowLong and oppositeExit are written before body runs, so a body assigning either would
  // override them; none of the bodies in strategyLibrary assigns them. libraryEntry has set the
  // same two values already, before overrides runs.
  return [body = std::move(body)](StrategyConfig& c) {
    c.allowLong = true;
    c.oppositeExit = true;
    body(c);
  };
}

}  // namespace

// A function-local static, built on the first call. allowLong, allowShort, oppositeExit and useAtr
// are not listed, so allSwitchesOff leaves them as given; libraryEntry sets them itself.
const std::vector<std::string_view>& allSwitchesOffFields() {
  static const std::vector<std::string_view> names = {
      "useEma",     "emaCrossUp", "emaCrossDown", "useTrend",   "useAdx",      "useRsi",     "useDonchian",
      "useMacd",    "useVwap",    "useCvd",       "useVp",      "useFib",      "usePa",      "useHa",
      "useBb",      "useSt",      "useCci",       "useStoch",   "useWt",       "usePriceEma", "useEnsemble",
      "usePullback", "useAtrBreak", "useObv",     "useFundingFilter", "useBos", "useChoch",  "useFvg",
      "useBreaker", "useDiv",     "useSweep",     "useRvol",    "useRegime",   "useBe",      "usePartial",
      "useHtfBias", "shortNeedsDownSlope",
  };
  return names;
}

// forEachField hands over every field with its member pointer. The compile-time type check lets
// only bool members reach the name lookup, so numeric and string fields such as emaFast or kind
// keep cfg's values. A listed name that matches no bool field changes nothing.
StrategyConfig allSwitchesOff(StrategyConfig cfg) {
  const auto& names = allSwitchesOffFields();
  forEachField([&](std::string_view name, auto member) {
    if constexpr (std::is_same_v<decltype(member), bool StrategyConfig::*>) {
      if (std::find(names.begin(), names.end(), name) != names.end()) cfg.*member = false;
    }
  });
  return cfg;
}

CatalogEntry libraryEntry(std::string id, std::string label, std::string source, std::string timeframe,
                          std::string group, std::string thesis, const std::function<void(StrategyConfig&)>& overrides,
                          LibraryOptions options) {
  // Four layers, each overwriting the one before: baseConfig, all switches off, the defaults set
  // here (long only, ATR stop 2.5, opposite exit), then overrides. A field no later layer touches
  // keeps the deepest value that set it.
  StrategyConfig cfg = allSwitchesOff(baseConfig());
  // timeframe and label are copied into cfg before both strings are moved into the entry below.
  // That keeps entry.timeframe equal to cfg.timeframe and the label equal to cfg.name, since no
  // body here writes either field.
  cfg.timeframe = timeframe;
  cfg.name = label;
  cfg.allowLong = true;
  cfg.allowShort = false;
  cfg.useAtr = true;
  cfg.stopAtr = 2.5;
  cfg.oppositeExit = true;
  // An empty std::function is skipped, leaving the layers above as they are.
  if (overrides) overrides(cfg);
  // The initializer follows CatalogEntry's member order: id, label, source, timeframe, group,
  // thesis, note, runnable, cfg.
  return CatalogEntry{std::move(id),     std::move(label),     std::move(source), std::move(timeframe),
                      std::move(group),  std::move(thesis),    std::move(options.note), options.runnable,
                      std::move(cfg)};
}

// Builds a new vector on every call. Entries come out in the order added, the order buildCatalog
// keeps and catalogPatterns takes library patterns in. The 30 entries below match the reservation.
std::vector<CatalogEntry> strategyLibrary() {
  std::vector<CatalogEntry> lib;
  lib.reserve(30);
  // Each body passes through entry() before reaching libraryEntry. The layers therefore run as
  // libraryEntry's defaults, then entry()'s allowLong and oppositeExit, then the body. Entries
  // that pass no options get LibraryOptions{}.
  const auto add = [&](const char* id, const char* label, const char* source, const char* tf, const char* group,
                       const char* thesis, Patch body, LibraryOptions options = {}) {
    lib.push_back(libraryEntry(id, label, source, tf, group, thesis, entry(std::move(body)), std::move(options)));
  };
  // Options that keep the entry runnable and attach the given mapping text as its note.
  const auto note = [](const char* text) { return LibraryOptions{std::string(text), true}; };

  add("btc-hybrid", "BtcHybrid", "BtcHybrid.py", "1h", "hybride",
      "Kauft nur im Aufwärtsregime über der EMA 200: Einstieg auf einen RSI-Rücksetzer, während der MACD über "
      "seiner Signallinie liegt. Stop bei 3×ATR, ein 2×ATR-Trailing sichert Gewinne.",
      [](StrategyConfig& c) {
        // useEma is on with both cross flags false, and tpPct is written as 0 rather than kept
        // from the start. adxLen is set here; trend-rider uses ADX as well but leaves adxLen at
        // the base value.
        c.kind = "ema_cross";
        c.useTrend = true;
        c.emaTrend = 200;
        c.useEma = true;
        c.emaFast = 50;
        c.emaSlow = 200;
        c.emaCrossUp = false;
        c.emaCrossDown = false;
        c.useAdx = true;
        c.adxLen = 14;
        c.adxMin = 20;
        c.useRsi = true;
        c.rsiLen = 14;
        c.rsiOversold = 50;
        c.rsiOverbought = 75;
        c.useMacd = true;
        c.usePullback = true;
        c.allowShort = false;
        c.useAtr = true;
        c.stopAtr = 3;
        c.trailAtr = 2;
        c.trailArmAtr = 1.5;
        c.tpPct = 0;
      });
  add("ema-cross", "EmaCross", "EmaCross.py", "1h", "trend",
      "Der Schlusskurs kreuzt eine sehr lange EMA (800) nach oben und eröffnet damit ein Long-Regime. "
      "Ausstieg, sobald der Kurs 1 % unter die EMA fällt.",
      [](StrategyConfig& c) {
        // Unlike emaCross600, this body writes trailAtr = 0 explicitly; its other differences are
        // priceEmaLen 800 and emaExitPct 1.
        c.kind = "ema_cross";
        c.usePriceEma = true;
        c.priceEmaLen = 800;
        c.emaExitPct = 1;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 15;
        c.trailAtr = 0;
      });
  // A plain function converts to Patch, so the shared body serves as the whole entry body.
  add("ema-cross-600", "EmaCross 600", "EmaCross.json", "1h", "trend",
      "Dieselbe Regime-Idee mit einer EMA 600: Long, wenn der Schlusskurs sie nach oben kreuzt, Ausstieg erst "
      "2 % darunter.",
      emaCross600);
  add("ema-cross-funding", "EmaCrossFunding", "EmaCrossFunding.py", "1h", "trend",
      "Das EMA-600-Regime, aber kein Long, solange das Funding extrem hoch ist: ein überhitzter Markt wird "
      "nicht gekauft.",
      [](StrategyConfig& c) {
        // emaCross600 runs first and the filter lines follow. The two funding entries differ only
        // in fundingMax (0.03 here, 0.025 below) and the note, and fundingMax is a pattern field,
        // so they remain distinct signal patterns.
        emaCross600(c);
        c.useFundingFilter = true;
        c.fundingMax = 0.03;
      });
  add("ema-cross-flow", "EmaCrossFlow", "EmaCrossFlow.py", "1h", "trend",
      "Das EMA-600-Regime mit einem etwas strengeren Funding-Filter als Schutz gegen Überhitzung.",
      [](StrategyConfig& c) {
        emaCross600(c);
        c.useFundingFilter = true;
        c.fundingMax = 0.025;
      },
      note("count_long_short_ratio nicht im Desk — nur Funding gemappt."));
  add("ema-ensemble", "EmaEnsemble", "EmaEnsemble.py", "1h", "trend",
      "Misst, unter wie vielen langen EMAs der Schlusskurs liegt, und kauft, sobald die Mehrheit der "
      "Durchschnitte unter dem Kurs liegt.",
      emaEnsemble);
  add("ens-all-half", "Ensemble All/Half", "EmaEnsembleVariants.py", "1h", "trend",
      "Einstieg erst, wenn der Kurs über allen EMAs des Ensembles steht; Ausstieg, sobald die Mehrheit verloren "
      "ist.",
      [](StrategyConfig& c) {
        // emaEnsemble runs first, so only the two thresholds written after it change; 0.99 and 0.4
        // here replace the shared 0.5 and 0.5.
        emaEnsemble(c);
        c.ensEnter = 0.99;
        c.ensExit = 0.4;
      });
  add("ens-half-all", "Ensemble Half/All", "EmaEnsembleVariants.py", "1h", "trend",
      "Einstieg schon bei einer Mehrheit der EMAs unter dem Kurs; gehalten wird, bis der Kurs unter allen "
      "Durchschnitten liegt.",
      [](StrategyConfig& c) {
        emaEnsemble(c);
        c.ensEnter = 0.6;
        c.ensExit = 0.05;
      });
  add("strategy001", "Strategy001", "Strategy001.py", "5m", "trend",
      "EMA 20 kreuzt EMA 50 nach oben, bestätigt durch eine grüne Heikin-Ashi-Kerze, die über der EMA 20 "
      "schließt.",
      [](StrategyConfig& c) {
        // Only this variant sets haPreset to "custom" and switches the trend filter on.
        // strategy001-exit keeps useTrend off from allSwitchesOff and haPreset as the library
        // start has it.
        strategy001Core(c);
        c.haPreset = "custom";
        c.useTrend = true;
        c.emaTrend = 100;
      });
  add("strategy001-exit", "Strategy001 RSI-Exit", "Strategy001_custom_exit.py", "5m", "trend",
      "Der Einstieg von Strategy001 mit einem frühen Ausstieg, sobald der RSI überkauft meldet.",
      [](StrategyConfig& c) {
        // The core's stop of 10 and tpPct of 5 stay in place. Only the RSI fields are added, so
        // both strategy001 entries share the 5m timeframe and the core's exits.
        strategy001Core(c);
        c.useRsi = true;
        c.rsiLen = 14;
        c.rsiOversold = 30;
        c.rsiOverbought = 70;
      });
  add("strategy005", "Strategy005", "Strategy005.py", "5m", "reversion",
      "Kauft überverkaufte Rücksetzer (RSI unter 26), wenn auch der Stochastik-Wächter überverkauft zeigt und "
      "der Kurs über der EMA 40 bleibt.",
      [](StrategyConfig& c) {
        // The RSI, stochastic and EMA-40 trend filters are combined under the rsi_reversion kind,
        // long only.
        c.kind = "rsi_reversion";
        c.useRsi = true;
        c.rsiLen = 14;
        c.rsiOversold = 26;
        c.rsiOverbought = 74;
        c.useStoch = true;
        c.stochLen = 14;
        c.stochOs = 30;
        c.stochOb = 80;
        c.useTrend = true;
        c.emaTrend = 40;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 10;
        c.tpPct = 5;
      });
  add("supertrend", "Supertrend", "Supertrend.py", "1h", "trend",
      "Dreht der Supertrend nach oben, geht die Strategie long, dreht er nach unten, short. Ein ATR-Trailing "
      "läuft mit.",
      [](StrategyConfig& c) {
        // Shares the supertrend switch with fsupertrend and fott; the three differ in stPeriod
        // (10, 14, 2) and stMult, which are pattern fields. Only this one and fott add ADX or
        // trailArmAtr: this body sets trailArmAtr 2.
        c.kind = "ema_cross";
        c.useSt = true;
        c.stPeriod = 10;
        c.stMult = 3;
        c.allowShort = true;
        c.useAtr = true;
        c.stopAtr = 2.6;
        c.trailAtr = 1.5;
        c.trailArmAtr = 2;
        c.tpPct = 8.7;
      });
  add("fsupertrend", "FSupertrend", "FSupertrendStrategy.py", "1h", "trend",
      "Drei Supertrend-Ebenen des Originals, zu einer zusammengefasst: handelt die Wende in beide Richtungen.",
      [](StrategyConfig& c) {
        // trailArmAtr is not written here, so it keeps the library start's value while trailAtr is
        // 1.2.
        c.kind = "ema_cross";
        c.useSt = true;
        c.stPeriod = 14;
        c.stMult = 3;
        c.allowShort = true;
        c.useAtr = true;
        c.stopAtr = 2.6;
        c.trailAtr = 1.2;
        c.tpPct = 10;
      });
  add("swing-cci", "SwingHighToSky", "SwingHighToSky.py", "15m", "reversion",
      "Kauft, wenn CCI und RSI gemeinsam in der überverkauften Zone stehen, und setzt auf die Gegenbewegung.",
      [](StrategyConfig& c) {
        // The CCI thresholds are symmetric around zero, −100 for buying and 100 for selling,
        // alongside an RSI of 30/70.
        c.kind = "rsi_reversion";
        c.useCci = true;
        c.cciLen = 20;
        c.cciBuy = -100;
        c.cciSell = 100;
        c.useRsi = true;
        c.rsiLen = 14;
        c.rsiOversold = 30;
        c.rsiOverbought = 70;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 34;
        c.tpPct = 8;
      });
  add("trend-rider", "TrendRider", "TrendRiderStrategy.py", "1h", "hybride",
      "Im Bullen-Regime über der EMA 200 wird der Rücksetzer zur langsamen EMA gekauft, bestätigt durch ADX, "
      "RSI und MACD.",
      [](StrategyConfig& c) {
        // The only entry that sets cooldownBars; cooldownBars is not a signal pattern field, so
        // patternKey does not see it.
        c.kind = "ema_cross";
        c.useEma = true;
        c.emaFast = 9;
        c.emaSlow = 16;
        c.emaCrossUp = true;
        c.emaCrossDown = false;
        c.useTrend = true;
        c.emaTrend = 200;
        c.useAdx = true;
        c.adxMin = 18;
        c.useRsi = true;
        c.rsiLen = 16;
        c.rsiOversold = 35;
        c.rsiOverbought = 78;
        c.usePullback = true;
        c.useMacd = true;
        c.allowShort = false;
        c.useAtr = true;
        c.stopAtr = 2.2;
        c.trailAtr = 1.5;
        c.trailArmAtr = 2;
        c.tpPct = 4.4;
        c.cooldownBars = 3;
      });
  add("universal-macd", "UniversalMACD", "UniversalMACD.py", "5m", "reversion",
      "Das Original handelt die Rückkehr eines EMA-Verhältnisses; im Desk wird daraus ein MACD-Kreuz.",
      [](StrategyConfig& c) {
        // The only entry with kind "macd". macdFast, macdSlow and macdSignal are not signal
        // pattern fields, so two configurations differing only in them share one patternKey.
        c.kind = "macd";
        c.useMacd = true;
        c.macdFast = 12;
        c.macdSlow = 26;
        c.macdSignal = 9;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 31;
        c.tpPct = 3;
      });
  add("bandtastic", "Bandtastic", "Bandtastic.py", "15m", "reversion",
      "Kauft unter dem unteren Bollinger-Band bei 1σ und setzt auf die Rückkehr zur Mitte.",
      [](StrategyConfig& c) {
        // The RSI bounds 52 and 57 lie close together, with bands at one standard deviation;
        // fsample below uses 2.
        c.kind = "rsi_reversion";
        c.useBb = true;
        c.bbLen = 20;
        c.bbStd = 1;
        c.useRsi = true;
        c.rsiLen = 14;
        c.rsiOversold = 52;
        c.rsiOverbought = 57;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 34;
        c.trailAtr = 1.2;
        c.trailArmAtr = 2;
        c.tpPct = 9.7;
      });
  add("fsample", "FSample RSI/TEMA", "FSampleStrategy.py", "1h", "reversion",
      "Long, wenn der RSI die 30 unterhalb der Bollinger-Mitte nach oben kreuzt; die Short-Seite ist gespiegelt.",
      [](StrategyConfig& c) {
        // useEma is on with both cross flags false, as in btc-hybrid, while shorts are allowed.
        c.kind = "rsi_reversion";
        c.useRsi = true;
        c.rsiLen = 14;
        c.rsiOversold = 30;
        c.rsiOverbought = 70;
        c.useBb = true;
        c.bbLen = 20;
        c.bbStd = 2;
        c.useEma = true;
        c.emaFast = 9;
        c.emaSlow = 21;
        c.emaCrossUp = false;
        c.emaCrossDown = false;
        c.allowShort = true;
        c.useAtr = false;
        c.stopAtr = 5;
      });
  add("trend-follow", "TrendFollowing", "TrendFollowingStrategy.py", "5m", "trend",
      "Der Schlusskurs kreuzt die EMA 20, und ein steigendes On-Balance-Volume bestätigt die Richtung.",
      [](StrategyConfig& c) {
        // emaExitPct 0 with priceEmaLen 20, plus the OBV switch; shorts are allowed.
        c.kind = "ema_cross";
        c.usePriceEma = true;
        c.priceEmaLen = 20;
        c.emaExitPct = 0;
        c.useObv = true;
        c.allowShort = true;
        c.useAtr = true;
        c.stopAtr = 2.6;
        c.trailAtr = 1.5;
        c.tpPct = 5;
      });
  add("volatility", "VolatilitySystem", "VolatilitySystem.py", "1h", "breakout",
      "Eine Schlusskursänderung von mehr als 2×ATR löst einen Einstieg in Richtung der Bewegung aus, long wie "
      "short.",
      [](StrategyConfig& c) {
        // kind is "donchian", but the Donchian switch stays off from allSwitchesOff; the entry
        // relies on useAtrBreak with multiplier 2. heracles below switches useDonchian on.
        c.kind = "donchian";
        c.useAtrBreak = true;
        c.atrBreakMult = 2;
        c.allowShort = true;
        c.useAtr = true;
        c.stopAtr = 3;
        c.tpPct = 0;
      });
  add("fadx-sma", "FAdxSma", "FAdxSmaStrategy.py", "1h", "trend",
      "Ein Kreuz der gleitenden Durchschnitte 12/48 zählt nur, wenn der ADX einen Trend über 30 bestätigt.",
      [](StrategyConfig& c) {
        // adxLen 14 is written here, but only useAdx and adxMin are pattern fields.
        c.kind = "ema_cross";
        c.useEma = true;
        c.emaFast = 12;
        c.emaSlow = 48;
        c.emaCrossUp = true;
        c.emaCrossDown = true;
        c.useAdx = true;
        c.adxLen = 14;
        c.adxMin = 30;
        c.allowShort = true;
        c.useAtr = false;
        c.stopAtr = 5;
        c.tpPct = 5;
      });
  add("freinforced", "FReinforced", "FReinforcedStrategy.py", "5m", "trend",
      "EMA 8 kreuzt EMA 21, gehandelt wird aber nur in Richtung des übergeordneten Trends.",
      [](StrategyConfig& c) {
        // Both cross directions plus a 50-bar trend filter and ADX 20. informative below has the
        // same shape without ADX, with 20/50 crosses and a trend EMA of 60.
        c.kind = "ema_cross";
        c.useEma = true;
        c.emaFast = 8;
        c.emaSlow = 21;
        c.emaCrossUp = true;
        c.emaCrossDown = true;
        c.useTrend = true;
        c.emaTrend = 50;
        c.useAdx = true;
        c.adxMin = 20;
        c.allowShort = true;
        c.useAtr = false;
        c.stopAtr = 5;
        c.tpPct = 5;
      });
  add("heracles", "Heracles", "Heracles.py", "4h", "breakout",
      "Ausbruch aus dem Donchian-Kanal der letzten 10 Kerzen, abgesichert mit einem ATR-Stop.",
      [](StrategyConfig& c) {
        // The Donchian switch is on with length 10, and shorts are allowed; the ATR stop keeps the
        // library's 2.5.
        c.kind = "donchian";
        c.useDonchian = true;
        c.donchianLen = 10;
        c.allowShort = true;
        c.useAtr = true;
        c.stopAtr = 2.5;
        c.tpPct = 11;
      });
  add("informative", "InformativeSample", "InformativeSample.py", "5m", "trend",
      "Long, wenn EMA 20 über EMA 50 liegt und der Kurs über einem Durchschnitt des höheren Zeitrahmens "
      "schließt.",
      [](StrategyConfig& c) {
        c.kind = "ema_cross";
        c.useEma = true;
        c.emaFast = 20;
        c.emaSlow = 50;
        c.emaCrossUp = true;
        c.emaCrossDown = true;
        c.useTrend = true;
        c.emaTrend = 60;
        c.allowShort = true;
        c.useAtr = false;
        c.stopAtr = 10;
        c.tpPct = 5;
      });
  add("wtc", "WaveTrend (wtc)", "wtc.py", "30m", "reversion",
      "Ein WaveTrend-Kreuz in der negativen Zone löst den Kauf aus, die Stochastik wacht über überverkaufte "
      "Lagen.",
      [](StrategyConfig& c) {
        c.kind = "rsi_reversion";
        // useWt is switched on without further WaveTrend fields being set, so those keep the
        // library start's values.
        c.useWt = true;
        c.useStoch = true;
        c.stochLen = 14;
        c.stochOs = 20;
        c.stochOb = 80;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 12;
        c.tpPct = 16;
      });
  add("fott", "FOtt → Supertrend", "FOttStrategy.py", "1h", "trend",
      "Der Optimized Trend Tracker des Originals, angenähert durch einen schnellen Supertrend mit ADX-Filter.",
      [](StrategyConfig& c) {
        c.kind = "ema_cross";
        c.useSt = true;
        c.stPeriod = 2;
        c.stMult = 1.4;
        c.useAdx = true;
        c.adxMin = 25;
        c.allowShort = true;
        c.useAtr = true;
        c.stopAtr = 2.6;
        c.trailAtr = 1.5;
        c.tpPct = 10;
      },
      note("OTT-Indikator genähert als Supertrend."));
  add("zeus", "Zeus", "Zeus.py", "4h", "trend",
      "Ichimoku-Basislinie und KST, vereinfacht auf den Kurs im Verhältnis zur EMA 26.",
      [](StrategyConfig& c) {
        // The trend filter and the price EMA both use length 26, and emaExitPct is 0.
        c.kind = "ema_cross";
        c.useTrend = true;
        c.emaTrend = 26;
        c.usePriceEma = true;
        c.priceEmaLen = 26;
        c.emaExitPct = 0;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 25;
        c.tpPct = 12;
      },
      note("Ichimoku/KST vereinfacht auf Preis vs EMA 26."));
  add("multi-tf-rsi", "multi_tf RSI", "multi_tf.py", "5m", "reversion",
      "Kauft einen überverkauften RSI im kurzen Zeitrahmen, solange ein grober Trendfilter zustimmt.",
      [](StrategyConfig& c) {
        // The shortest trend EMA in the library (12), paired with the widest tpPct (20).
        c.kind = "rsi_reversion";
        c.useRsi = true;
        c.rsiLen = 14;
        c.rsiOversold = 30;
        c.rsiOverbought = 70;
        c.useTrend = true;
        c.emaTrend = 12;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 10;
        c.tpPct = 20;
      },
      note("BTC/ETH-Fremdpaare gibt es im Desk nicht — nur eigener RSI + Trend."));
  add("pattern", "PatternRecognition", "PatternRecognition.py", "1d", "referenz",
      "Die Kerzenmuster-Bibliothek des Originals, ersetzt durch die Price-Action-Muster des Desks: Quasimodo, "
      "Fakeout und Flip.",
      [](StrategyConfig& c) {
        // kind "pa_qm" with all three price-action patterns on. paSwing and paTol are not signal
        // pattern fields.
        c.kind = "pa_qm";
        c.usePa = true;
        c.paSwing = 5;
        c.paTol = 0.4;
        c.paQm = true;
        c.paFake = true;
        c.paFlip = true;
        c.allowShort = true;
        c.useAtr = false;
        c.stopAtr = 28;
      },
      note("Candlestick-Zoo → PA-Cheat-Sheet."));
  add("multima", "MultiMa", "MultiMa.py", "4h", "referenz",
      "Ein Gitter aus dreifachen EMAs, ersetzt durch das EMA-Ensemble des Desks.",
      [](StrategyConfig& c) {
        // The ensemble thresholds 0.6/0.4 differ from all three ensemble entries above, so this
        // entry adds its own pattern.
        c.kind = "ema_cross";
        c.useEnsemble = true;
        c.ensEnter = 0.6;
        c.ensExit = 0.4;
        c.allowShort = false;
        c.useAtr = false;
        c.stopAtr = 34;
      },
      note("TEMA-Gitter → EMA-Ensemble."));
  // Returned by value; callers such as the catalog build copy or move it into their own storage.
  return lib;
}

}  // namespace lodrin
