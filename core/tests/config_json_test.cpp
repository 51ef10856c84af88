/*
 * Tests how strategy configurations move between JSON and the typed record. It checks the field
 * visitor against the struct's own source text, the output of configToJson and jsonNumber, and how
 * legacy "kind" values map to switches. It also contrasts the loose defaults of normalizeConfig
 * with the plain overlay of completeConfig, tests round trips, and checks the messages for records
 * that are no configuration. JSON goes in through normalizeConfig, completeConfig or
 * completeConfigText and comes out as a StrategyConfig. It is written back through configToJson or
 * appendConfigJson, so each check compares either typed fields or JSON values. Most tests are
 * tables whose rows run through one call and print their record on failure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/engine/config.h"
#include "core/json/config_json.h"
#include "core/json/json_number.h"

namespace lodrin {
namespace {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// The field list

TEST(ConfigFields, VisitorListsEveryMemberOfTheRecordInOrder) {
  // The header is read from the source tree through LODRIN_SOURCE_DIR, so the visitor is checked
  // against the declaration text itself rather than against another list in code.
  std::ifstream in(std::string(LODRIN_SOURCE_DIR) + "/core/config/strategy_config.h");
  ASSERT_TRUE(in) << "strategy_config.h not found";
  std::stringstream text;
  text << in.rdbuf();
  const std::string src = text.str();
  // Only the span from the struct's opening up to the first "friend bool" is scanned, so a member
  // declared after that friend, or a friend placed before the members, would escape the check.
  const std::string body = src.substr(src.find("struct StrategyConfig {"), src.find("friend bool") - src.find("struct StrategyConfig {"));
  // A member counts only when it starts an indented line with one of these four types followed by
  // a name (capture group 1). Members of other types are not collected, so the check covers
  // exactly these four.
  const std::regex member(R"(\n\s+(?:bool|double|std::string|std::optional<double>) (\w+))");
  std::vector<std::string> declared;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), member); it != std::sregex_iterator(); ++it) {
    declared.push_back((*it)[1]);
  }
  std::vector<std::string> visited;
  // forEachField hands the lambda each field's name and member pointer. Only the names are kept,
  // in visiting order.
  forEachField([&](const char* name, auto) { visited.emplace_back(name); });
  // Comparing the vectors checks the order as well as the set of names.
  EXPECT_EQ(visited, declared);
  EXPECT_EQ(static_cast<int>(visited.size()), kStrategyConfigFieldCount);
}

TEST(ConfigJson, WritesEveryFieldUnderItsName) {
  const json j = configToJson(baseConfig());
  // The base record holds no feeBps, and an empty optional is not written, so the object has one
  // key fewer than the field count.
  EXPECT_EQ(static_cast<int>(j.size()), kStrategyConfigFieldCount - 1);  // no feeBps
  EXPECT_FALSE(j.contains("feeBps"));
  EXPECT_EQ(j["name"], "V1 EMA-Cross");
  EXPECT_EQ(j["useEma"], true);
  // Whole-valued doubles are written as integers: 200.0 dumps as "200", and -100 as "-100" below.
  EXPECT_EQ(j["emaTrend"].dump(), "200");  // whole numbers without ".0"
  EXPECT_EQ(j["feePct"].dump(), "0.0432");
  EXPECT_EQ(j["cciBuy"].dump(), "-100");

  // A default record with feeBps set and a NaN field shows the other two cases: a set optional is
  // written as its number, and a non-finite double becomes JSON null.
  StrategyConfig c;
  c.feeBps = 4.32;
  c.emaFast = std::numeric_limits<double>::quiet_NaN();
  const json k = configToJson(c);
  EXPECT_EQ(k["feeBps"], 4.32);
  EXPECT_TRUE(k["emaFast"].is_null());
}

TEST(ConfigJson, JsonNumber) {
  // jsonNumber drops the fraction of whole values, turns -0.0 into 0, keeps the shortest form of
  // others (1e300 as "1e+300") and maps infinity to null.
  EXPECT_EQ(jsonNumber(200).dump(), "200");
  EXPECT_EQ(jsonNumber(-0.0).dump(), "0");
  EXPECT_EQ(jsonNumber(0.1).dump(), "0.1");
  EXPECT_EQ(jsonNumber(1e300).dump(), "1e+300");
  EXPECT_TRUE(jsonNumber(std::numeric_limits<double>::infinity()).is_null());
}

// ---------------------------------------------------------------------------------------------
// Legacy records

// Switches of a normalised or completed record, in the order of the expectation rows below.
std::vector<bool> legacySwitches(const StrategyConfig& c) {
  // The order here must match the twelve columns of the expectation rows in the tests below.
  return {c.useEma, c.useRsi, c.useDonchian, c.useMacd, c.useVwap, c.useCvd,
          c.useVp,  c.useFib, c.usePa,       c.useTrend, c.useAdx, c.useAtr};
}

// Each record is read by both normalizeConfig and completeConfig, and both must give the same
// twelve switches. A missing or empty kind behaves like ema_cross, and an unknown kind turns every
// signal family off. Trend stays on except for vwap_adx and vp_cvd, and ATR is on in every row.
TEST(LegacyMapping, SwitchesByKind) {
  struct Row {
    json record;
    //          ema    rsi    don    macd   vwap   cvd    vp     fib    pa     trend  adx    atr
    std::vector<bool> expected;
  };
  const bool T = true, F = false;
  // adxMin turns the ADX gate on only as a positive number: 18 enables it, 0 leaves it off (vp_cvd
  // row). A string such as "5" is not a number, so it changes nothing, and useEma "true" is not a
  // boolean, so the macd mapping still applies.
  const std::vector<Row> rows = {
      {{{"kind", "ema_cross"}}, {T, F, F, F, F, F, F, F, F, T, F, T}},
      {{{"kind", ""}}, {T, F, F, F, F, F, F, F, F, T, F, T}},
      {{{"name", "alt"}}, {T, F, F, F, F, F, F, F, F, T, F, T}},  // no kind at all
      {{{"kind", "rsi_reversion"}}, {F, T, F, F, F, F, F, F, F, T, F, T}},
      {{{"kind", "donchian"}}, {F, F, T, F, F, F, F, F, F, T, F, T}},
      {{{"kind", "macd"}}, {F, F, F, T, F, F, F, F, F, T, F, T}},
      {{{"kind", "vwap_adx"}}, {F, F, F, F, T, F, F, F, F, F, T, T}},
      {{{"kind", "vp_cvd"}, {"adxMin", 0}}, {F, F, F, F, F, T, T, F, F, F, F, T}},
      {{{"kind", "fib_ema"}}, {F, F, F, F, F, F, F, T, F, T, F, T}},
      {{{"kind", "pa_qm"}}, {F, F, F, F, F, F, F, F, T, T, F, T}},
      {{{"kind", "bollinger"}}, {F, F, F, F, F, F, F, F, F, T, F, T}},  // unknown family: no signal
      // adxMin switches the ADX gate on.
      {{{"kind", "donchian"}, {"adxMin", 18}}, {F, F, T, F, F, F, F, F, F, T, T, T}},
      {{{"kind", "macd"}, {"useEma", "true"}, {"adxMin", "5"}}, {F, F, F, T, F, F, F, F, F, T, F, T}},
  };
  // Equal results from both readers show that the legacy mapping agrees whenever the record stores
  // no boolean switch.
  for (const Row& r : rows) {
    EXPECT_EQ(legacySwitches(normalizeConfig(r.record)), r.expected) << "normalize " << r.record.dump();
    EXPECT_EQ(legacySwitches(completeConfig(r.record)), r.expected) << "complete " << r.record.dump();
  }
}

// A kind plus stored switches, with useEma null rather than boolean.
TEST(LegacyMapping, StoredSwitchesLoseInNormalizeButWinInComplete) {
  const json record = {{"kind", "rsi_reversion"}, {"useEma", nullptr}, {"useRsi", false},
                       {"useTrend", false},       {"useAtr", false},   {"useMacd", true}};
  const bool T = true, F = false;
  //                                              ema rsi don macd vwap cvd vp fib pa trend adx atr
  EXPECT_EQ(legacySwitches(normalizeConfig(record)), (std::vector<bool>{F, T, F, F, F, F, F, F, F, T, F, T}));
  // completeConfig overlays the stored values instead: useRsi, useTrend and useAtr are off and
  // useMacd is on. useEma ends up off as well, although it is null in the record.
  EXPECT_EQ(legacySwitches(completeConfig(record)), (std::vector<bool>{F, F, F, T, F, F, F, F, F, F, F, F}));
  // A hand-written partial record keeps its percent stops.
  EXPECT_FALSE(completeConfig(json{{"useAtr", false}, {"stopAtr", 1}}).useAtr);
}

// A boolean useEma makes both readers keep the stored switches, so the kind mapping does not
// override useRsi or useTrend here.
TEST(LegacyMapping, RecordWithBooleanUseEmaKeepsItsSwitches) {
  const json record = {{"kind", "ema_cross"}, {"useEma", false}, {"useRsi", true}, {"useTrend", false}};
  // The same three checks run on the result of each reader.
  for (const StrategyConfig& c : {normalizeConfig(record), completeConfig(record)}) {
    EXPECT_FALSE(c.useEma);
    EXPECT_TRUE(c.useRsi);
    EXPECT_FALSE(c.useTrend);
  }
}

// ---------------------------------------------------------------------------------------------
// Loose reading by normalizeConfig

TEST(NormalizeJson, MissingAndInvalidValues) {
  // Each row gives a record text, a field name and the JSON value that field must hold after
  // normalizeConfig and configToJson. JSON is used so that booleans, numbers and texts can share
  // one column.
  struct Row {
    const char* record;
    const char* field;
    json expected;
  };
  // Defaults differ by field: an invalid useTrend falls back to true, useHtfBias to false. A
  // missing fibExt or emaExitPct means off (0) rather than the base value. The stopAtr rows trace
  // the clamp: with percent stops at 40x, 2.5 is capped to the safe stop 0.885, and to tpPct 0.5
  // when that is smaller. feeBps 5 is above 0.5, so it is read as basis points and gives feePct
  // 0.05.
  const std::vector<Row> rows = {
      // Booleans: a value of another type counts as missing.
      {R"({"useEma":true})", "useTrend", true},
      {R"({"useEma":true,"useTrend":"nein"})", "useTrend", true},
      {R"({"useEma":true,"useTrend":false})", "useTrend", false},
      {R"({"useEma":true,"useHtfBias":1})", "useHtfBias", false},
      {R"({"useEma":true,"useHtfBias":true})", "useHtfBias", true},
      {R"({"useEma":true,"emaCrossUp":0})", "emaCrossUp", true},
      {R"({"useEma":true,"emaCrossUp":null})", "emaCrossUp", true},
      {R"({"useEma":true,"emaCrossDown":false})", "emaCrossDown", false},
      {R"({"useEma":true,"fibWide":"ja"})", "fibWide", true},
      {R"({"useEma":true,"lockStop":0})", "lockStop", true},
      {R"({"useEma":true,"lockStop":false})", "lockStop", false},
      {R"({"useEma":true})", "lockCapital", true},
      {R"({"useEma":true})", "sizeByLeverage", false},
      // Numbers: a non-number fails every numeric test.
      {R"({"useEma":true,"htfEma":"60"})", "htfEma", 50},
      {R"({"useEma":true,"htfEma":60})", "htfEma", 60},
      {R"({"useEma":true})", "fibExt", 0},       // missing means off, not the base 134
      {R"({"useEma":true})", "emaExitPct", 0},   // likewise, not the base 1
      {R"({"useEma":true,"fibExt":134})", "fibExt", 134},
      {R"({"useEma":true,"cciBuy":0})", "cciBuy", 0},
      {R"({"useEma":true,"cciBuy":"x"})", "cciBuy", -100},
      {R"({"useEma":true,"ensExit":0})", "ensExit", 0},
      {R"({"useEma":true,"ensExit":null})", "ensExit", 0.5},
      {R"({"useEma":true,"ensEnter":0})", "ensEnter", 0.5},
      {R"({"useEma":true,"macdFast":null})", "macdFast", 12},
      {R"({"useEma":true,"macdFast":0})", "macdFast", 0},  // only a missing length is replaced
      {R"({"useEma":true,"tpPct":"x"})", "tpPct", 0},
      {R"({"useEma":true,"stopAtr":0})", "stopAtr", 2.5},
      {R"({"useEma":true,"useAtr":false,"leverage":40,"stopAtr":2.5})", "stopAtr", 0.885},
      {R"({"useEma":true,"useAtr":false,"leverage":40,"stopAtr":2.5,"tpPct":0.5})", "stopAtr", 0.5},
      {R"({"useEma":true,"useAtr":false,"stopAtr":2.5})", "stopAtr", 2.5},  // base leverage 5: 13.3 cap
      // Fields without a rule come from the base record when missing.
      {R"({"useEma":true})", "emaFast", 21},
      {R"({"useEma":true,"emaFast":"21"})", "emaFast", 21},
      {R"({"useEma":true,"emaFast":0})", "emaFast", 0},
      {R"({"useEma":true})", "capital", 10000},
      {R"({"useEma":true})", "name", "V1 EMA-Cross"},
      // Heikin-Ashi entry EMA.
      {R"({"useEma":true,"haEmaEntry":0,"haEmaSignal":34})", "haEmaEntry", 34},
      {R"({"useEma":true,"haEmaEntry":0,"haEmaSignal":0})", "haEmaEntry", 21},
      {R"({"useEma":true,"haEmaEntry":0,"haEmaSignal":0})", "haEmaSignal", 110},
      {R"({"useEma":true,"haEmaEntry":0})", "haEmaEntry", 21},
      {R"({"useEma":true})", "haEntryMode", "ema_touch"},
      // Texts.
      {R"({"useEma":true,"htfMode":"HA"})", "htfMode", "ema"},
      {R"({"useEma":true,"htfMode":"structure"})", "htfMode", "structure"},
      {R"({"useEma":true,"htfMode":3})", "htfMode", "ema"},
      {R"({"useEma":true,"timeframe":"15m"})", "htfTimeframe", "4h"},
      {R"({"useEma":true,"timeframe":"1m","htfTimeframe":""})", "htfTimeframe", "1h"},
      {R"({"useEma":true,"timeframe":"1m","htfTimeframe":"1d"})", "htfTimeframe", "1d"},
      {R"({"useEma":true})", "sampleWindow", "all"},
      {R"({"useEma":true})", "sampleFrom", ""},
      // Fee: kept as stored; a missing one takes the fee rule.
      {R"({"useEma":true,"feePct":0,"feeBps":4.32})", "feePct", 0},
      {R"({"useEma":true,"feeBps":5})", "feePct", 0.05},
      {R"({"useEma":true,"feeBps":5})", "feeBps", 5},
      {R"({"useEma":true})", "feePct", 0.0432},
  };
  // Each row is parsed, normalized and written back, then only the named field is compared.
  for (const Row& r : rows) {
    const json out = configToJson(normalizeConfig(json::parse(r.record)));
    EXPECT_EQ(out[r.field], r.expected) << r.record << " → " << r.field;
  }
}

TEST(NormalizeJson, FeeRuleAtUse) {
  // normalizeConfig keeps the stored feePct 0. The fee rule only applies at use: feePercent skips
  // the 0 and takes feeBps 4.32, which gives 0.0432.
  const StrategyConfig c = normalizeConfig(json::parse(R"({"useEma":true,"feePct":0,"feeBps":4.32})"));
  EXPECT_DOUBLE_EQ(feePercent(c), 0.0432);
}

// The record holds values that both readers replace (a legacy kind and stopAtr 0). Comparing it
// against a copy afterwards shows that neither reader writes to its input.
TEST(NormalizeJson, InputIsNotChanged) {
  const json record = {{"kind", "vp_cvd"}, {"stopAtr", 0}};
  const json copy = record;
  normalizeConfig(record);
  completeConfig(record);
  EXPECT_EQ(record, copy);
}

// ---------------------------------------------------------------------------------------------
// completeConfig

TEST(CompleteConfig, EmptyRecordIsTheBase) { EXPECT_EQ(completeConfig(json::object()), baseConfig()); }

// Unlike normalizeConfig, completeConfig stores the fee after the rule has been applied.
TEST(CompleteConfig, FeeRule) {
  struct Row {
    const char* record;
    double fee;
  };
  // A positive numeric feePct wins (0.02). A zero, negative or string feePct falls to feeBps: 5 is
  // above 0.5 and becomes 0.05, while 0.05 is already a percentage. With neither set, the default
  // 0.0432 is used.
  const std::vector<Row> rows = {
      {R"({"useEma":true,"feePct":0,"feeBps":4.32})", 0.0432},
      {R"({"useEma":true,"feePct":0,"feeBps":0.05})", 0.05},
      {R"({"useEma":true,"feePct":0})", 0.0432},
      {R"({"useEma":true,"feePct":"0.1","feeBps":5})", 0.05},
      {R"({"useEma":true,"feeBps":5})", 0.05},
      {R"({"useEma":true,"feePct":0.02,"feeBps":5})", 0.02},
      {R"({"useEma":true,"feePct":-1})", 0.0432},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(completeConfig(json::parse(r.record)).feePct, r.fee) << r.record;
}

// stopAtr 0, ensEnter 0 and fibExt 0 are kept here, although normalizeConfig would turn the first
// two into 2.5 and 0.5.
TEST(CompleteConfig, OverlaysWithoutNormalising) {
  // Parameters stay as stored; the engine's normalisation supplies defaults at run time.
  const StrategyConfig c = completeConfig(json::parse(R"({"useEma":true,"stopAtr":0,"ensEnter":0,"fibExt":0})"));
  EXPECT_EQ(c.stopAtr, 0);
  EXPECT_EQ(c.ensEnter, 0);
  EXPECT_EQ(c.fibExt, 0);
  // Fields missing from the record, or of the wrong type, come from the base record.
  const StrategyConfig d = completeConfig(json::parse(R"({"useEma":true,"capital":"viel","emaSlow":89})"));
  EXPECT_EQ(d.capital, 10000);
  EXPECT_EQ(d.emaSlow, 89);
  EXPECT_EQ(d.emaFast, 21);
  EXPECT_EQ(d.fibExt, 134);
}

TEST(CompleteConfig, HigherTimeframe) {
  struct Row {
    const char* timeframe;
    bool bias;
    const char* htf;
    const char* expected;
  };
  // With bias on, a higher timeframe that is not longer than the timeframe, or is unknown, is
  // replaced by the default for that timeframe (4h→1d, 15m→4h, 1d→1w; 1w stays 1w). With bias off,
  // a set value is kept, and an empty one takes the default in both cases.
  const std::vector<Row> rows = {
      {"4h", true, "1h", "1d"},    // not longer than the timeframe: the default
      {"4h", true, "4h", "1d"},    {"4h", true, "1w", "1w"},   {"15m", true, "4h", "4h"},
      {"15m", true, "", "4h"},     {"5m", false, "", "1h"},    // empty: the default, bias or not
      {"4h", false, "1h", "1h"},   // bias off: a set timeframe is kept
      {"1w", true, "1d", "1w"},    {"1w", true, "1w", "1w"},   {"1d", true, "banana", "1w"},
  };
  // useEma is set so that the record passes the configuration check.
  for (const Row& r : rows) {
    const json record = {{"useEma", true}, {"timeframe", r.timeframe}, {"useHtfBias", r.bias}, {"htfTimeframe", r.htf}};
    EXPECT_EQ(completeConfig(record).htfTimeframe, r.expected) << record.dump();
  }
}

// Percent stop at 40x: 2.5 is capped to 0.885. lockStop 0 is not a boolean, so the lock stays
// closed; lockTp false is kept. Locks missing from the record are closed.
TEST(CompleteConfig, ClampsTheStopAndClosesLocks) {
  const StrategyConfig c =
      completeConfig(json::parse(R"({"useEma":true,"useAtr":false,"leverage":40,"stopAtr":2.5,"lockStop":0,"lockTp":false})"));
  EXPECT_DOUBLE_EQ(c.stopAtr, 0.885);
  EXPECT_TRUE(c.lockStop);
  EXPECT_FALSE(c.lockTp);
  EXPECT_TRUE(c.lockCapital);
  EXPECT_TRUE(c.lockLeverage);
}

// ---------------------------------------------------------------------------------------------
// Round trips

// A record in which every field differs from the base and survives completion unchanged.
StrategyConfig everyFieldChanged() {
  // Starts from the default record so the changes can be measured against a default-constructed
  // StrategyConfig.
  StrategyConfig c;
  int i = 0;
  // The visitor flips every boolean and shifts every double by i*0.25+0.125, where i is the
  // 1-based visiting index. A field visited third with value 21 becomes 21.875. Texts and the
  // optional feeBps match neither branch, so they are set by hand below.
  forEachField([&](const char*, auto member) {
    using T = std::remove_cvref_t<decltype(c.*member)>;
    ++i;
    if constexpr (std::is_same_v<T, bool>) {
      c.*member = !(c.*member);
    } else if constexpr (std::is_same_v<T, double>) {
      c.*member = c.*member + i * 0.25 + 0.125;
    }
  });
  c.name = "Alles anders";
  c.kind = "macd";
  c.timeframe = "1h";
  c.sampleWindow = "custom";
  c.sampleFrom = "2024-03-01";
  c.sampleTo = "2024-03-31";
  c.haPreset = "maru_next";
  c.htfTimeframe = "1d";
  c.htfMode = "structure";
  c.haEntryMode = "next_open";
  c.feeBps = 4.32;
  // With an ATR stop and tpAtr 0, clampStop leaves stopAtr alone, so the shifted stop survives
  // completion. These two fields therefore end equal to the base.
  c.useAtr = true;  // toggled off above; ATR stops keep clampStop out of the way with tpAtr 0
  c.tpAtr = 0;
  return c;
}

TEST(RoundTrip, EveryFieldIsWrittenAndReadBack) {
  const StrategyConfig c = everyFieldChanged();
  const StrategyConfig base;
  int differing = 0;
  forEachField([&](const char*, auto member) { differing += (c.*member != base.*member) ? 1 : 0; });
  // Texts and feeBps are counted too, since the comparison works for every field type. Only useAtr
  // and tpAtr match the base.
  EXPECT_EQ(differing, kStrategyConfigFieldCount - 2);  // useAtr and tpAtr are back at base
  // The record must come back unchanged both from the JSON value and from its text form, which
  // also covers number formatting.
  EXPECT_EQ(completeConfig(configToJson(c)), c);
  EXPECT_EQ(completeConfig(json::parse(configToJson(c).dump())), c);
}

// Covers empty, legacy, clamped and higher-timeframe records, the built-in records and every
// preset.
TEST(RoundTrip, CompletedRecordsReadBackTheSame) {
  std::vector<json> records = {
      json::object(),
      json::parse(R"({"kind":"vp_cvd","adxMin":0,"feeBps":4.32,"stopAtr":0})"),
      json::parse(R"({"useEma":true,"useAtr":false,"leverage":40,"stopAtr":2.5,"tpPct":0.5,"lockTp":false})"),
      json::parse(R"({"useEma":true,"timeframe":"4h","useHtfBias":true,"htfTimeframe":"1h","htfMode":"HA"})"),
      configToJson(emptyConfig()),
      configToJson(clearedConfig()),
  };
  for (const Preset& p : presets()) records.push_back(configToJson(p.cfg));
  // After one completion, writing and completing again must change nothing. Normalizing the
  // written JSON must also equal normalizing the typed record.
  for (const json& r : records) {
    const StrategyConfig once = completeConfig(r);
    const json written = configToJson(once);
    EXPECT_EQ(completeConfig(json::parse(written.dump())), once) << r.dump();
    EXPECT_EQ(normalizeConfig(written), normalizeConfig(once)) << r.dump();
  }
}

// ---------------------------------------------------------------------------------------------
// Records that are no configuration

TEST(ConfigRecordCheck, RejectsWhatIsNoConfiguration) {
  // An empty message marks a record that must be accepted.
  struct Row {
    const char* text;
    const char* message;  // empty: accepted
  };
  // A non-object is named by its JSON type. An object with none of the known fields, or with only
  // invalid values, is rejected. A single valid field is enough, null counts as missing rather
  // than invalid, and unknown extra keys are ignored.
  const std::vector<Row> rows = {
      {"[]", "Ungültige Strategie-Konfiguration: erwartet ein JSON-Objekt, erhalten eine Liste."},
      {"42", "Ungültige Strategie-Konfiguration: erwartet ein JSON-Objekt, erhalten eine Zahl."},
      {R"("ema")", "Ungültige Strategie-Konfiguration: erwartet ein JSON-Objekt, erhalten ein Text."},
      {"null", "Ungültige Strategie-Konfiguration: erwartet ein JSON-Objekt, erhalten null."},
      {R"({"trades":[],"equity":1})", "Ungültige Strategie-Konfiguration: keines ihrer Felder ist vorhanden."},
      {R"({"useEma":"ja","capital":"viel","name":3,"kind":[]})",
       "Ungültige Strategie-Konfiguration: kein Feld hat einen gültigen Wert."},
      {"{}", ""},
      {R"({"name":5,"capital":100})", ""},  // one wrong field is tolerated
      {R"({"capital":null,"useEma":null})", ""},  // null is a missing value
      {R"({"name":"x","extra":{"a":1}})", ""},
  };
  for (const Row& r : rows) {
    const json record = json::parse(r.text);
    // Checks whether the message is empty by its first character.
    if (*r.message == '\0') {
      EXPECT_NO_THROW(normalizeConfig(record)) << r.text;
      EXPECT_NO_THROW(completeConfig(record)) << r.text;
      continue;
    }
    // Both readers must throw a std::runtime_error with the same text. Reaching ADD_FAILURE means
    // nothing was thrown, and an exception of another type would escape this catch and fail the
    // test.
    for (int which = 0; which < 2; ++which) {
      try {
        if (which == 0) normalizeConfig(record);
        else completeConfig(record);
        ADD_FAILURE() << "accepted: " << r.text;
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), r.message) << r.text;
      }
    }
  }
}

// A parse failure must come out as a runtime_error with the configuration message rather than the
// JSON library's own exception. Valid text is then read like a record.
TEST(ConfigRecordCheck, TextThatIsNotJson) {
  try {
    completeConfigText("{\"useEma\": tru");
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Ungültige Strategie-Konfiguration: der Text ist kein gültiges JSON.");
  }
  EXPECT_EQ(completeConfigText(R"({"useEma":true,"emaFast":8})").emaFast, 8);
}

}  // namespace
}  // namespace lodrin

namespace lodrin {
namespace {

// appendConfigJson writes text directly, so the parsed result must equal configToJson. This covers
// quotes and non-ASCII in the name, NaN as null, 0.1 + 0.2 surviving exactly, and a set feeBps.
TEST(AppendConfigJson, WritesWhatConfigToJsonHolds) {
  StrategyConfig odd = clearedConfig();
  odd.name = "Quote \" und Ümlaut";
  odd.emaFast = std::numeric_limits<double>::quiet_NaN();
  odd.stopAtr = 0.1 + 0.2;
  odd.feeBps = 4.32;
  for (const StrategyConfig& c : {baseConfig(), clearedConfig(), odd}) {
    std::string text;
    // The text starts empty, so it holds exactly one JSON object after the call.
    appendConfigJson(text, c);
    EXPECT_EQ(nlohmann::json::parse(text), configToJson(c)) << text;
  }
}

}  // namespace
}  // namespace lodrin
