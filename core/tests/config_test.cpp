/*
 * Tests the typed side of the strategy configuration: the leverage table behind the
 * liquidation-distance and safe-stop percentages, the fee rule, the stop clamp and the merge of
 * locked account fields. It also covers per-field normalization and the built-in and preset
 * records. Most tests change a few fields of a StrategyConfig, pass it through one function and
 * compare fields. changedFields turns two records into a JSON difference through configToJson, so
 * built-in records and presets can be checked as another record plus a listed set of fields.
 * Several rows trace chained rules, such as normalizeConfig supplying a default stop that
 * clampStop then caps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "core/engine/config.h"
#include "core/json/config_json.h"

namespace lodrin {
namespace {

using nlohmann::json;

// Non-finite inputs used in the rows to reach the fallback branches.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Fields of `cfg` that differ from `from`, with their new values.
json changedFields(const StrategyConfig& from, const StrategyConfig& cfg) {
  // Both records are compared in their JSON form, so any field configToJson writes can take part
  // in the difference.
  const json a = configToJson(from);
  const json b = configToJson(cfg);
  json diff = json::object();
  // A key that is new in cfg, or has a different value there, takes cfg's value.
  for (auto it = b.begin(); it != b.end(); ++it) {
    if (!a.contains(it.key()) || a[it.key()] != it.value()) diff[it.key()] = it.value();
  }
  // A key present only in from, such as a feeBps that cfg leaves empty, is marked null.
  for (auto it = a.begin(); it != a.end(); ++it) {
    if (!b.contains(it.key())) diff[it.key()] = nullptr;
  }
  return diff;
}

// ---------------------------------------------------------------------------------------------
// Leverage table

TEST(LeverageTable, LiquidationDistanceExamples) {
  struct Row {
    double leverage;
    double pct;
  };
  // Leverage at or below 1, and NaN, count as 1x (99.8 %). From 75x upward, including infinity,
  // the distance stays at its floor of 0.12 %.
  const std::vector<Row> rows = {
      {0, 99.8},   {0.5, 99.8}, {1, 99.8},    {2, 49.3},    {3, 32.5},  {5, 19},
      {10, 8.9},   {20, 3.8},   {40, 1.265},  {50, 0.758},  {75, 0.12}, {100, 0.12},
      {125, 0.12}, {kNaN, 99.8}, {kInf, 0.12},
  };
  for (const Row& r : rows) {
    EXPECT_DOUBLE_EQ(liqDistancePct(r.leverage), r.pct) << "leverage " << r.leverage;
    EXPECT_DOUBLE_EQ(liqFraction(r.leverage), r.pct / 100) << "leverage " << r.leverage;
  }
  // Leverage 0 and leverage 1 give the same distance.
  EXPECT_EQ(liqDistancePct(0), liqDistancePct(1));
}

TEST(LeverageTable, SafeStopExamples) {
  struct Row {
    double leverage;
    double pct;
  };
  // The safe stop at each leverage. 40x gives 0.885, the cap that percent stops meet in the clamp
  // tests.
  const std::vector<Row> rows = {
      {1, 69.9}, {3, 22.8}, {5, 13.3}, {10, 6.2}, {20, 2.7}, {40, 0.885}, {50, 0.531}, {125, 0.12},
  };
  for (const Row& r : rows) {
    EXPECT_DOUBLE_EQ(safeStopPct(r.leverage), r.pct) << "leverage " << r.leverage;
    EXPECT_DOUBLE_EQ(safeStopFraction(r.leverage), r.pct / 100) << "leverage " << r.leverage;
  }
}

TEST(LeverageTable, RoundLiqPct) {
  struct Row {
    double in;
    double out;
  };
  // Values below 0.12 or NaN become 0.12. Values below 2 keep three decimals (1.9994→1.999,
  // 1.9996→2). From 2 upward one decimal is kept (2.04→2, 2.06→2.1, 45.67→45.7).
  const std::vector<Row> rows = {
      {0.05, 0.12},  {-3, 0.12},     {kNaN, 0.12},  {0.1234, 0.123}, {1.9994, 1.999},
      {1.9996, 2},   {2, 2},         {2.04, 2},     {2.06, 2.1},     {45.67, 45.7},
      {0.7585, 0.759}, {99.75, 99.8},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(roundLiqPct(r.in), r.out) << r.in;
}

TEST(LeverageTable, ClampStopPct) {
  struct Row {
    double stop;
    double leverage;
    double out;
  };
  // The stop's magnitude is capped by the safe stop of the leverage. A zero or NaN stop becomes
  // 0.4 %, which is itself capped, e.g. to 0.12 at 125x.
  const std::vector<Row> rows = {
      {3, 40, 0.885},  // capped by the safe stop
      {0.5, 40, 0.5},  {-0.5, 40, 0.5},  // the sign of the stop does not matter
      {0, 40, 0.4},    {kNaN, 5, 0.4},   // no stop: 0.4 %
      {0, 125, 0.12},  {2, 5, 2},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(clampStopPct(r.stop, r.leverage), r.out) << r.stop << " @ " << r.leverage;
}

TEST(LeverageTable, FormatLiqPct) {
  struct Row {
    double leverage;
    std::string text;
  };
  // Uses a decimal comma. Values below 2 show three decimals, keeping a trailing zero ("0,120").
  // Larger ones show one decimal, which is dropped when it is zero ("19").
  const std::vector<Row> rows = {
      {1, "99,8"}, {2, "49,3"}, {3, "32,5"}, {5, "19"}, {10, "8,9"},
      {20, "3,8"}, {40, "1,265"}, {50, "0,758"}, {100, "0,120"},
  };
  for (const Row& r : rows) EXPECT_EQ(formatLiqPct(r.leverage), r.text) << r.leverage;
}

// ---------------------------------------------------------------------------------------------
// Fee rule, stop clamp, locked merge

TEST(FeeRule, FeePctThenLegacyBasisPointsThenDefault) {
  struct Row {
    double feePct;
    std::optional<double> feeBps;
    double fee;
  };
  // A positive feePct wins. Otherwise a positive feeBps is used: up to 0.5 it is already a
  // percentage, above it is divided by 100 (4.32→0.0432, 0.51→0.0051). Without either, 0.0432 is
  // used. A NaN feePct counts as unset, so bps 4 gives 0.04.
  const std::vector<Row> rows = {
      {0, 4.32, 0.0432},  // basis points of old records
      {0, 0.05, 0.05},    // small legacy values were already percent
      {0, 0.5, 0.5},      {0, 0.51, 0.0051},
      {0, std::nullopt, 0.0432},  // a fee of 0 is never used
      {0.02, 4, 0.02},    {-1, std::nullopt, 0.0432},
      {0, -3, 0.0432},    {kNaN, 4, 0.04},
  };
  for (const Row& r : rows) {
    StrategyConfig c;
    c.feePct = r.feePct;
    c.feeBps = r.feeBps;
    // value_or(-99) only affects the failure message.
    EXPECT_DOUBLE_EQ(feePercent(c), r.fee) << r.feePct << " / " << r.feeBps.value_or(-99);
  }
}

TEST(ClampStop, AtrAndPercentStops) {
  struct Row {
    const char* what;
    bool useAtr;
    double leverage, stopAtr, tpAtr, tpPct;
    double expected;
  };
  // An ATR stop is capped only by a positive tpAtr. A percent stop is capped by the safe stop
  // (only at leverage 1 or more) and by a positive tpPct. Each kind ignores the other kind's
  // take-profit, and a negative stop is not changed.
  const std::vector<Row> rows = {
      {"ATR stop wider than ATR take-profit", true, 5, 3, 2, 0, 2},
      {"ATR stop without ATR take-profit", true, 5, 3, 0, 0, 3},
      {"ATR stop ignores the leverage and tpPct", true, 40, 3, 0, 0.5, 3},
      {"percent stop capped by the leverage", false, 40, 2.5, 0, 0, 0.885},
      {"and by the percent take-profit", false, 40, 2.5, 0, 0.5, 0.5},
      {"percent stop inside both", false, 40, 0.4, 0, 0.75, 0.4},
      {"leverage below 1: no leverage cap", false, 0.5, 5, 0, 0, 5},
      {"percent stop ignores tpAtr", false, 5, 3, 1, 0, 3},
      {"negative stop is left alone", false, 5, -1, 0, 0.5, -1},
  };
  for (const Row& r : rows) {
    StrategyConfig c;
    c.useAtr = r.useAtr;
    c.leverage = r.leverage;
    c.stopAtr = r.stopAtr;
    c.tpAtr = r.tpAtr;
    c.tpPct = r.tpPct;
    const StrategyConfig out = clampStop(c);
    EXPECT_DOUBLE_EQ(out.stopAtr, r.expected) << r.what;
    // Putting the original stopAtr back and comparing with the input shows that no other field was
    // touched.
    StrategyConfig same = out;
    same.stopAtr = c.stopAtr;
    EXPECT_EQ(same, c) << r.what << ": only stopAtr may change";
  }
}

TEST(ApplyLocked, ClosedLocksKeepCurrentAccountFields) {
  StrategyConfig current = clearedConfig();  // 5 USDC, 40x, fixed margin, 0.4 % stop, 0.75 % TP
  StrategyConfig next = baseConfig();
  // next has all locks open, but the current record's locks decide which side supplies the account
  // fields.
  next.lockCapital = next.lockLeverage = next.lockStop = next.lockTp = false;
  next.tpAtr = 3;
  // Capital, leverage, sizeByLeverage, the stop fields (useAtr, stopAtr, atrLen) and the
  // take-profit fields (tpPct, tpAtr) come from current, so next's tpAtr 3 is dropped.
  const StrategyConfig out = applyLocked(current, next);
  EXPECT_EQ(out.capital, 5);
  EXPECT_EQ(out.leverage, 40);
  EXPECT_TRUE(out.sizeByLeverage);
  EXPECT_FALSE(out.useAtr);
  EXPECT_EQ(out.stopAtr, 0.4);
  EXPECT_EQ(out.atrLen, 0);
  EXPECT_EQ(out.tpPct, 0.75);
  EXPECT_EQ(out.tpAtr, 0);
  // The locks themselves come from the current record.
  EXPECT_TRUE(out.lockCapital && out.lockLeverage && out.lockStop && out.lockTp);
  // Everything else from next.
  EXPECT_EQ(out.name, "V1 EMA-Cross");
  EXPECT_EQ(out.emaFast, 21);
  EXPECT_EQ(out.timeframe, "4h");
}

// With lockTp open, the take-profit fields and the lock itself come from next.
TEST(ApplyLocked, OpenLocksTakeNextAndAreWritten) {
  StrategyConfig current = clearedConfig();
  current.lockTp = false;
  StrategyConfig next = baseConfig();
  next.tpPct = 0.3;
  next.tpAtr = 1.5;
  // The clamp runs after the merge, so the locked 0.4 % stop meets next's tighter 0.3 %
  // take-profit.
  const StrategyConfig out = applyLocked(current, next);
  EXPECT_EQ(out.tpPct, 0.3);
  EXPECT_EQ(out.tpAtr, 1.5);
  EXPECT_FALSE(out.lockTp);
  // The locked 0.4 % stop is pulled in to the new, tighter take-profit.
  EXPECT_EQ(out.stopAtr, 0.3);

  // Second case: stop and leverage are open and take-profit stays locked.
  current = clearedConfig();
  current.lockStop = false;
  current.lockLeverage = false;
  next = baseConfig();
  next.useAtr = false;
  next.stopAtr = 3;
  next.leverage = 40;
  // A 3 % stop from next at 40x is capped to 0.885, then to the locked 0.75 % take-profit.
  const StrategyConfig clamped = applyLocked(current, next);
  EXPECT_FALSE(clamped.lockStop);
  EXPECT_EQ(clamped.stopAtr, 0.75);  // 0.885 at 40x, then the locked 0.75 % take-profit
}

// ---------------------------------------------------------------------------------------------
// Typed normalisation

TEST(NormalizeConfig, NumericRulesPerField) {
  struct Row {
    const char* field;
    double StrategyConfig::*member;
    double in;
    double out;
  };
  // Out-of-range values, often 0, 1, negative or NaN, are replaced by a default, with a threshold
  // per field: htfEma 1→50 but 2 is kept, rvolLen 2→20 but 3 is kept. For some fields only NaN is
  // replaced (macdFast 0 stays). Several defaults are 0, meaning off (vwapLen, vpLookback, fibExt,
  // emaExitPct, haStopEma). ensExit keeps 0 but sends negatives and NaN to 0.5.
  const std::vector<Row> rows = {
      {"htfEma", &StrategyConfig::htfEma, 1, 50},          {"htfEma", &StrategyConfig::htfEma, 2, 2},
      {"fundingMax", &StrategyConfig::fundingMax, 0, 0.03}, {"regimeAdx", &StrategyConfig::regimeAdx, -1, 22},
      {"macdFast", &StrategyConfig::macdFast, kNaN, 12},   {"macdFast", &StrategyConfig::macdFast, 0, 0},
      {"macdSlow", &StrategyConfig::macdSlow, kNaN, 26},   {"macdSignal", &StrategyConfig::macdSignal, kNaN, 9},
      {"vwapLen", &StrategyConfig::vwapLen, -5, 0},        {"vwapLen", &StrategyConfig::vwapLen, 30, 30},
      {"cvdEma", &StrategyConfig::cvdEma, 1, 20},          {"vpLookback", &StrategyConfig::vpLookback, kNaN, 0},
      {"vpValueArea", &StrategyConfig::vpValueArea, 0, 70}, {"fibSwing", &StrategyConfig::fibSwing, 1, 5},
      {"fibBuy", &StrategyConfig::fibBuy, 0, 61.8},        {"fibSell", &StrategyConfig::fibSell, 0, 38.2},
      {"fibTol", &StrategyConfig::fibTol, 0, 4},           {"fibEma", &StrategyConfig::fibEma, 1, 9},
      {"fibExt", &StrategyConfig::fibExt, 0, 0},           {"fibExt", &StrategyConfig::fibExt, kNaN, 0},
      {"paSwing", &StrategyConfig::paSwing, 0, 5},         {"paTol", &StrategyConfig::paTol, 0, 0.4},
      {"bbLen", &StrategyConfig::bbLen, 1, 20},            {"bbStd", &StrategyConfig::bbStd, 0, 2},
      {"stPeriod", &StrategyConfig::stPeriod, 1, 10},      {"stMult", &StrategyConfig::stMult, 0, 3},
      {"cciLen", &StrategyConfig::cciLen, 1, 20},          {"cciBuy", &StrategyConfig::cciBuy, 0, 0},
      {"cciBuy", &StrategyConfig::cciBuy, -kInf, -100},    {"cciSell", &StrategyConfig::cciSell, kNaN, 100},
      {"stochLen", &StrategyConfig::stochLen, 1, 14},      {"stochOs", &StrategyConfig::stochOs, 0, 20},
      {"stochOb", &StrategyConfig::stochOb, 0, 80},        {"priceEmaLen", &StrategyConfig::priceEmaLen, 1, 800},
      {"emaExitPct", &StrategyConfig::emaExitPct, -1, 0},  {"emaExitPct", &StrategyConfig::emaExitPct, kNaN, 0},
      {"ensEnter", &StrategyConfig::ensEnter, 0, 0.5},     {"ensExit", &StrategyConfig::ensExit, 0, 0},
      {"ensExit", &StrategyConfig::ensExit, -0.1, 0.5},    {"ensExit", &StrategyConfig::ensExit, kNaN, 0.5},
      {"atrBreakMult", &StrategyConfig::atrBreakMult, 0, 2}, {"sweepTol", &StrategyConfig::sweepTol, 0, 0.15},
      {"rvolLen", &StrategyConfig::rvolLen, 2, 20},        {"rvolLen", &StrategyConfig::rvolLen, 3, 3},
      {"rvolMin", &StrategyConfig::rvolMin, 0, 1.5},       {"haWaitBars", &StrategyConfig::haWaitBars, 0, 12},
      {"haStopEma", &StrategyConfig::haStopEma, 1, 0},     {"haStopEma", &StrategyConfig::haStopEma, 50, 50},
      {"atrLen", &StrategyConfig::atrLen, 1, 14},          {"stopAtr", &StrategyConfig::stopAtr, 0, 2.5},
      {"stopAtr", &StrategyConfig::stopAtr, kNaN, 2.5},    {"tpPct", &StrategyConfig::tpPct, kNaN, 0},
      {"bePct", &StrategyConfig::bePct, 0, 0.4},           {"partialPct", &StrategyConfig::partialPct, 0, 50},
      {"partialAt", &StrategyConfig::partialAt, 0, 0.5},   {"longRiskMult", &StrategyConfig::longRiskMult, 0, 1},
      {"shortRiskMult", &StrategyConfig::shortRiskMult, -2, 1}, {"ddRiskMult", &StrategyConfig::ddRiskMult, 0, 0.6},
      // Fields without a rule pass unchanged.
      {"emaFast", &StrategyConfig::emaFast, 0, 0},         {"capital", &StrategyConfig::capital, -5, -5},
      {"feePct", &StrategyConfig::feePct, 0, 0},           {"tpAtr", &StrategyConfig::tpAtr, -1, -1},
  };
  // Each row starts from a default record with one field changed, and checks only that field
  // through its member pointer.
  for (const Row& r : rows) {
    StrategyConfig c;
    c.*r.member = r.in;
    EXPECT_DOUBLE_EQ(normalizeConfig(c).*r.member, r.out) << r.field << " = " << r.in;
  }
}

TEST(NormalizeConfig, HaEntryEmaFallsBackToSignalEma) {
  struct Row {
    double entry, signal;
    double outEntry, outSignal;
  };
  // An invalid entry EMA (0, 1 or NaN) takes the signal EMA when that is valid, else 21. An
  // invalid signal EMA becomes 110. {0, 34} gives 34/34, {5, 0} gives 5/110.
  const std::vector<Row> rows = {
      {0, 34, 34, 34}, {0, 0, 21, 110}, {8, 34, 8, 34}, {1, 1, 21, 110}, {kNaN, kNaN, 21, 110}, {5, 0, 5, 110},
  };
  for (const Row& r : rows) {
    StrategyConfig c;
    c.haEmaEntry = r.entry;
    c.haEmaSignal = r.signal;
    const StrategyConfig out = normalizeConfig(c);
    EXPECT_EQ(out.haEmaEntry, r.outEntry) << r.entry << "/" << r.signal;
    EXPECT_EQ(out.haEmaSignal, r.outSignal) << r.entry << "/" << r.signal;
  }
}

TEST(NormalizeConfig, TextRules) {
  struct Row {
    const char* htfMode;
    const char* expected;
  };
  // Only the exact lower-case modes are kept; other spellings and empty text become "ema".
  const std::vector<Row> modes = {
      {"ema", "ema"}, {"ha", "ha"}, {"structure", "structure"}, {"HA", "ema"}, {"Structure", "ema"}, {"", "ema"},
  };
  for (const Row& r : modes) {
    StrategyConfig c;
    c.htfMode = r.htfMode;
    EXPECT_EQ(normalizeConfig(c).htfMode, r.expected) << r.htfMode;
  }

  // Empty texts take defaults. The higher-timeframe default depends on the timeframe: 15m gives 4h
  // here.
  StrategyConfig c;
  c.timeframe = "15m";
  c.htfTimeframe = "";
  c.sampleWindow = "";
  c.haEntryMode = "";
  const StrategyConfig out = normalizeConfig(c);
  EXPECT_EQ(out.htfTimeframe, "4h");
  EXPECT_EQ(out.sampleWindow, "all");
  EXPECT_EQ(out.haEntryMode, "ema_touch");
  // For 1w the default higher timeframe is 1w itself.
  c.timeframe = "1w";
  EXPECT_EQ(normalizeConfig(c).htfTimeframe, "1w");
  c.htfTimeframe = "1h";  // a set higher timeframe is kept; completeConfig judges it
  EXPECT_EQ(normalizeConfig(c).htfTimeframe, "1h");
}

TEST(NormalizeConfig, ClampsTheStopLast) {
  // The stop default comes before the clamp: 0 becomes 2.5, then the 40x safe stop gives 0.885.
  // With tpPct 0.5 the result becomes 0.5.
  StrategyConfig c;
  c.useAtr = false;
  c.leverage = 40;
  c.stopAtr = 0;  // becomes 2.5, then the safe stop of 40x
  EXPECT_DOUBLE_EQ(normalizeConfig(c).stopAtr, 0.885);
  c.tpPct = 0.5;
  EXPECT_DOUBLE_EQ(normalizeConfig(c).stopAtr, 0.5);
}

// Normalizing the base changes nothing. The cleared record's 0.4 % stop is below the 0.885 cap at
// 40x, so it survives.
TEST(NormalizeConfig, BaseAndPresetsAreAlreadyNormal) {
  EXPECT_EQ(normalizeConfig(baseConfig()), baseConfig());
  EXPECT_EQ(normalizeConfig(clearedConfig()).stopAtr, 0.4);
}

// ---------------------------------------------------------------------------------------------
// Built-in records

TEST(BuiltInRecords, EmptyConfigIsAllOffAndZero) {
  // In the empty record, every lock* boolean is on and every other boolean off, every double is 0
  // and every optional is empty. Texts are checked one by one below.
  const StrategyConfig c = emptyConfig();
  // Here the visitor takes the name as std::string_view, so the "lock" prefix can be tested with
  // substr.
  forEachField([&](std::string_view name, auto member) {
    using T = std::remove_cvref_t<decltype(c.*member)>;
    const bool isLock = name.substr(0, 4) == "lock";
    if constexpr (std::is_same_v<T, bool>) {
      EXPECT_EQ(c.*member, isLock) << name;
    } else if constexpr (std::is_same_v<T, double>) {
      EXPECT_EQ(c.*member, 0) << name;
    } else if constexpr (std::is_same_v<T, std::optional<double>>) {
      EXPECT_FALSE((c.*member).has_value()) << name;
    }
  });
  EXPECT_EQ(c.name, "");
  EXPECT_EQ(c.timeframe, "4h");
  EXPECT_EQ(c.sampleWindow, "all");
  EXPECT_EQ(c.sampleFrom, "");
  EXPECT_EQ(c.kind, "ema_cross");
  EXPECT_EQ(c.haPreset, "custom");
  EXPECT_EQ(c.haEntryMode, "next_open");
  EXPECT_EQ(c.htfTimeframe, "4h");
  EXPECT_EQ(c.htfMode, "ema");
}

TEST(BuiltInRecords, ClearedConfigDiffersFromEmpty) {
  // The cleared record is the empty one plus exactly these fields. useAtr and emaCrossDown stay
  // off.
  const json expected = {
      {"timeframe", "15m"}, {"capital", 5},          {"leverage", 40},   {"tpPct", 0.75},
      {"stopAtr", 0.4},     {"sizeByLeverage", true}, {"feePct", 0.0432}, {"allowLong", true},
      {"allowShort", true}, {"useEma", true},         {"emaFast", 45},     {"emaSlow", 110},
      {"emaCrossUp", true},
  };
  EXPECT_EQ(changedFields(emptyConfig(), clearedConfig()), expected);
  EXPECT_FALSE(clearedConfig().useAtr);
  EXPECT_FALSE(clearedConfig().emaCrossDown);
}

TEST(BuiltInRecords, BaseSwitches) {
  // withBaseSwitches copies only the switch part of the base into a record and leaves account and
  // length fields as they are.
  const StrategyConfig c = withBaseSwitches(emptyConfig());
  // The switch part of the base...
  EXPECT_TRUE(c.useEma && c.emaCrossUp && c.emaCrossDown && c.useTrend && c.useAtr);
  EXPECT_FALSE(c.useAdx || c.useRsi || c.useHa || c.useHtfBias || c.useBe);
  EXPECT_EQ(c.cciBuy, -100);
  EXPECT_EQ(c.fibExt, 134);
  EXPECT_EQ(c.haEntryMode, "ema_touch");
  EXPECT_EQ(c.htfTimeframe, "4h");
  EXPECT_EQ(c.macdSlow, 26);
  EXPECT_TRUE(c.lockCapital && c.lockTp);
  // ...and nothing outside it.
  EXPECT_EQ(c.name, "");
  EXPECT_EQ(c.emaFast, 0);
  EXPECT_EQ(c.emaTrend, 0);
  EXPECT_EQ(c.atrLen, 0);
  EXPECT_EQ(c.capital, 0);
  EXPECT_EQ(c.stopAtr, 0);
  EXPECT_FALSE(c.allowLong || c.oppositeExit || c.shortNeedsDownSlope || c.sizeByLeverage);

  // Base = base switches + the rest of the base values.
  EXPECT_EQ(withBaseSwitches(clearedConfig()).useAtr, true);
  // The base record is unchanged by its own switches.
  EXPECT_EQ(withBaseSwitches(baseConfig()), baseConfig());
  // The switch list runs from haPreset to lockTp and excludes the name, capital and EMA length
  // fields.
  const auto names = baseSwitchFields();
  EXPECT_EQ(names.front(), "haPreset");
  EXPECT_EQ(names.back(), "lockTp");
  for (const auto& n : names) EXPECT_TRUE(n != "name" && n != "capital" && n != "emaFast") << n;
}

TEST(BuiltInRecords, FreshRecordsEachCall) {
  // baseConfig returns a new record each time, so changing a copy does not affect later calls.
  StrategyConfig a = baseConfig();
  a.capital = 1;
  EXPECT_EQ(baseConfig().capital, 10000);
  EXPECT_EQ(baseConfig().name, "V1 EMA-Cross");
}

// ---------------------------------------------------------------------------------------------
// Presets

TEST(Presets, IdsLabelsAndFieldsThatDifferFromBase) {
  struct Row {
    const char* id;
    const char* label;
    json diff;  // fields of cfg that differ from baseConfig
  };
  // Each preset is described by its difference from the base. v1 differs only in its 0.04 fee.
  const std::vector<Row> rows = {
      {"top", "TOP",
       {{"name", "TOP"}, {"stopAtr", 2.2}, {"tpPct", 0.55}, {"trailAtr", 1.2}, {"trailArmAtr", 1.2},
        {"riskPct", 0.75}, {"leverage", 3}}},
      {"weekly", "WEEKLY",
       {{"name", "WEEKLY"}, {"capital", 5}, {"leverage", 3}, {"sizeByLeverage", true}, {"stopAtr", 2.2},
        {"tpPct", 0.55}, {"trailAtr", 1.2}, {"trailArmAtr", 1.2}, {"riskPct", 5}, {"ddThrottle", 0},
        {"ddRiskMult", 1}}},
      {"scalping", "SCALPING",
       {{"name", "SCALPING"}, {"timeframe", "5m"}, {"sampleWindow", "6m"}, {"useEma", false},
        {"useTrend", false}, {"useAtr", false}, {"useHa", true}, {"haPreset", "maru_touch"},
        {"haEmaSignal", 34}, {"haEmaEntry", 8}, {"haWaitBars", 8}, {"stopAtr", 1.6}, {"tpPct", 1.4},
        {"cooldownBars", 8}}},
      {"swing", "SWING",
       {{"name", "SWING"}, {"timeframe", "1h"}, {"emaTrend", 100}, {"stopAtr", 3}, {"cooldownBars", 3}}},
      {"v1", "V1 EMA-Cross", {{"feePct", 0.04}}},
      {"v2", "V2 Regime",
       {{"name", "V2 Regime-Adaptive"}, {"shortNeedsDownSlope", true}, {"longRiskMult", 1.1},
        {"shortRiskMult", 0.7}, {"cooldownBars", 2}}},
      {"h1", "1H Trend", {{"name", "1H Trend"}, {"timeframe", "1h"}, {"stopAtr", 2.2}, {"cooldownBars", 2}}},
      {"macd", "MACD", {{"name", "MACD"}, {"kind", "macd"}, {"useEma", false}, {"useMacd", true}}},
      {"long", "Long only", {{"name", "Long only"}, {"allowShort", false}}},
      {"short", "Short only", {{"name", "Short only"}, {"allowLong", false}, {"shortNeedsDownSlope", true}}},
      {"rsi", "RSI Reversion",
       {{"name", "RSI Reversion"}, {"kind", "rsi_reversion"}, {"useEma", false}, {"useRsi", true},
        {"rsiOversold", 28}, {"rsiOverbought", 72}, {"stopAtr", 2}, {"tpAtr", 2.5}}},
      {"don", "Donchian 20",
       {{"name", "Donchian 20"}, {"kind", "donchian"}, {"useEma", false}, {"useDonchian", true},
        {"useAdx", true}, {"adxMin", 18}, {"stopAtr", 3}, {"shortNeedsDownSlope", true}}},
      {"vwap", "VWAP + ADX",
       {{"name", "VWAP + ADX"}, {"kind", "vwap_adx"}, {"useEma", false}, {"useTrend", false},
        {"useVwap", true}, {"useAdx", true}, {"adxMin", 25}}},
      {"vpcvd", "VP + CVD",
       {{"name", "VP + CVD"}, {"kind", "vp_cvd"}, {"useEma", false}, {"useTrend", false}, {"useVp", true},
        {"useCvd", true}}},
      {"fib", "Fib + EMA 9",
       {{"name", "Fib + EMA 9"}, {"kind", "fib_ema"}, {"useEma", false}, {"emaTrend", 50}, {"useFib", true},
        {"useAtr", false}, {"stopAtr", 0.6}}},
      {"pa", "QM / Price Action",
       {{"name", "QM / Price Action"}, {"kind", "pa_qm"}, {"useEma", false}, {"emaTrend", 50},
        {"usePa", true}, {"stopAtr", 2.2}}},
  };
  const std::vector<Preset> list = presets();
  // Order matters: the preset list is compared row by row.
  ASSERT_EQ(list.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(list[i].id, rows[i].id);
    EXPECT_EQ(list[i].label, rows[i].label);
    EXPECT_EQ(changedFields(baseConfig(), list[i].cfg), rows[i].diff) << rows[i].id;
  }
}

TEST(Presets, LoadingKeepsLockedAccountFields) {
  const StrategyConfig current = clearedConfig();
  for (const Preset& p : presets()) {
    // Each preset is loaded through its JSON and completeConfig, then merged with a current record
    // whose locks are all closed. Whatever the preset sets, the account fields come from current.
    const StrategyConfig loaded = applyLocked(current, completeConfig(configToJson(p.cfg)));
    EXPECT_EQ(loaded.capital, 5) << p.id;
    EXPECT_EQ(loaded.leverage, 40) << p.id;
    EXPECT_EQ(loaded.stopAtr, 0.4) << p.id;
    EXPECT_EQ(loaded.tpPct, 0.75) << p.id;
    EXPECT_FALSE(loaded.useAtr) << p.id;
  }
}

TEST(HaPresets, TableOfPresets) {
  struct Row {
    const char* id;
    const char* label;
    const char* hint;
    HaPatch patch;
  };
  // Patch values in order: haNoWickOpen, haFullBody, haCloseBeyond, haEntryMode, haWaitBars.
  const std::vector<Row> rows = {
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
  const std::vector<HaPreset> list = haPresets();
  ASSERT_EQ(list.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const HaPreset& p = list[i];
    const Row& r = rows[i];
    EXPECT_EQ(p.id, r.id);
    EXPECT_EQ(p.label, r.label);
    EXPECT_EQ(p.hint, r.hint);
    // The hint is also looked up by id. Ids outside the table, including "custom" and empty text,
    // get the custom hint.
    EXPECT_EQ(haPresetHint(r.id), r.hint);
    EXPECT_EQ(p.patch.haNoWickOpen, r.patch.haNoWickOpen) << r.id;
    EXPECT_EQ(p.patch.haFullBody, r.patch.haFullBody) << r.id;
    EXPECT_EQ(p.patch.haCloseBeyond, r.patch.haCloseBeyond) << r.id;
    EXPECT_EQ(p.patch.haEntryMode, r.patch.haEntryMode) << r.id;
    EXPECT_EQ(p.patch.haWaitBars, r.patch.haWaitBars) << r.id;
  }
  EXPECT_EQ(haPresetHint("custom"), "Eigene Kombination aus Docht, ganzer Kerze und Entry-Modus.");
  EXPECT_EQ(haPresetHint(""), "Eigene Kombination aus Docht, ganzer Kerze und Entry-Modus.");
}

TEST(HaPresets, ApplyingAPreset) {
  // Index 3 is close_touch in the table order checked above.
  const HaPreset closeTouch = haPresets()[3];
  StrategyConfig c = emptyConfig();  // HA EMAs 0
  StrategyConfig out = applyHaPreset(c, closeTouch);
  EXPECT_TRUE(out.useHa);
  EXPECT_EQ(out.haPreset, "close_touch");
  EXPECT_EQ(out.haEntryMode, "ema_close");
  EXPECT_FALSE(out.haNoWickOpen);
  EXPECT_FALSE(out.haFullBody);
  EXPECT_TRUE(out.haCloseBeyond);
  EXPECT_EQ(out.haWaitBars, 12);
  EXPECT_EQ(out.haEmaSignal, 110);
  EXPECT_EQ(out.haEmaEntry, 21);

  c.haEmaSignal = 34;
  c.haEmaEntry = 8;
  // EMAs that are already set (34 and 8) are kept. Only zeros were replaced by 110 and 21.
  out = applyHaPreset(c, haPresets()[1]);
  EXPECT_EQ(out.haEmaSignal, 34);
  EXPECT_EQ(out.haEmaEntry, 8);
  EXPECT_EQ(out.haWaitBars, 1);

  // Changing the entry mode by hand marks the preset as custom.
  const StrategyConfig byHand = withHaEntryMode(out, "ema_touch");
  EXPECT_EQ(byHand.haEntryMode, "ema_touch");
  EXPECT_EQ(byHand.haPreset, "custom");
}

}  // namespace
}  // namespace lodrin
