/*
 * Tests the strategy catalog: the 30 built-in library entries, the mapping of vault table rows to
 * catalog entries, the table check and its quick reader, catalog building and id lookup, text
 * search and the signal patterns drawn from the catalog. The helpers row and rowJson build one
 * vault row and its 15-value JSON array in column order, and switchesOn lists the switches a
 * configuration has on. Several tests read the process-wide catalog from strategyCatalog and
 * prepareStrategyCatalog, so the slice test accepts whatever build progress earlier tests left.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalog/catalog.h"
#include "core/catalog/catalog_search.h"
#include "core/catalog/signal_pattern.h"
#include "core/catalog/strategy_library.h"
#include "core/catalog/vault.h"
#include "core/engine/config.h"
#include "core/json/config_json.h"

namespace lodrin {
namespace {

using nlohmann::json;

// The switches of `cfg` (from the all-off list) that are on.
std::set<std::string> switchesOn(const StrategyConfig& cfg) {
  // Goes through the JSON form so each switch is read by its field name; at() throws when a listed
  // name is not in the JSON.
  const json j = configToJson(cfg);
  std::set<std::string> on;
  for (std::string_view name : allSwitchesOffFields())
    if (j.at(std::string(name)).get<bool>()) on.insert(std::string(name));
  return on;
}

// Direction 0 is the default, which the mapping tests read as both directions allowed.
VaultRow row(std::uint32_t flags, int direction = 0) {
  VaultRow r;
  r.id = "vault-test";
  r.title = "Test Strategy";
  r.timeframe = "15m";
  r.group = "reversion";
  r.description = "A test row.";
  r.flags = flags;
  r.emaFast = 21;
  r.emaSlow = 55;
  r.emaTrend = 200;
  r.stopPct = 0.4;
  r.tpPct = 0.75;
  r.direction = direction;
  r.note = "Zurod-Ezora, auf die Engine gemappt.";
  return r;
}

// The array order is the table's column order; the check tests spoil values by index, e.g. 5 is
// the flags, 11 the stop and 13 the direction.
json rowJson(const VaultRow& r) {
  return json::array({r.id, r.title, r.timeframe, r.group, r.description, r.flags, r.emaFast, r.emaSlow, r.emaTrend,
                      r.rsiOversold, r.rsiOverbought, r.stopPct, r.tpPct, r.direction, r.note});
}

std::string readFile(const std::string& path) {
  // A file that cannot be opened yields an empty string, which the embedded-table test asserts
  // against.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------------------------------------
// Library

TEST(StrategyLibrary, ThirtyEntriesInTableOrderWithConsistentIdentity) {
  const auto lib = strategyLibrary();
  // The first, tenth and last ids pin the table order.
  ASSERT_EQ(lib.size(), 30u);
  EXPECT_EQ(lib.front().id, "btc-hybrid");
  EXPECT_EQ(lib[9].id, "strategy001-exit");
  EXPECT_EQ(lib.back().id, "multima");
  std::set<std::string> ids;
  for (const CatalogEntry& e : lib) {
    EXPECT_TRUE(ids.insert(e.id).second) << e.id;
    EXPECT_EQ(e.cfg.name, e.label) << e.id;
    EXPECT_EQ(e.cfg.timeframe, e.timeframe) << e.id;
    EXPECT_TRUE(isCatalogGroup(e.group)) << e.id;
    EXPECT_TRUE(e.runnable) << e.id;
    EXPECT_TRUE(e.cfg.allowLong) << e.id;
    EXPECT_TRUE(e.cfg.oppositeExit) << e.id;
    EXPECT_FALSE(e.thesis.empty()) << e.id;
    EXPECT_FALSE(isVaultEntry(e)) << e.id;
  }
}

TEST(StrategyLibrary, EntriesKeepTheAllOffStartWhereTheyNameNothing) {
  const auto lib = strategyLibrary();
  // Returns a copy of the entry and expects the id to exist.
  const auto byId = [&](std::string_view id) { return *findCatalogEntry(lib, id); };

  // "as strategy001 but without haPreset, useTrend, emaTrend": those fall back to the start values.
  const CatalogEntry exit = byId("strategy001-exit");
  EXPECT_EQ(exit.cfg.haPreset, "custom");
  EXPECT_FALSE(exit.cfg.useTrend);
  EXPECT_EQ(exit.cfg.emaTrend, 200);
  // The fallback shows in emaTrend: 200 here against 100 in strategy001.
  EXPECT_EQ(switchesOn(exit.cfg), (std::set<std::string>{"useEma", "emaCrossUp", "emaCrossDown", "useHa", "useRsi"}));
  EXPECT_EQ(byId("strategy001").cfg.emaTrend, 100);

  // Derived entries share the parent's body and change only their own fields.
  StrategyConfig flow = byId("ema-cross-flow").cfg, base600 = byId("ema-cross-600").cfg;
  EXPECT_EQ(flow.fundingMax, 0.025);
  EXPECT_TRUE(flow.useFundingFilter);
  flow.useFundingFilter = false;
  // Undoing the two funding fields and the name must leave flow equal to ema-cross-600 field by
  // field, so the derived entry differs only there.
  flow.fundingMax = base600.fundingMax;
  flow.name = base600.name;
  EXPECT_EQ(flow, base600);
  EXPECT_EQ(byId("ema-cross-flow").note, "count_long_short_ratio nicht im Desk — nur Funding gemappt.");
  EXPECT_FALSE(byId("ema-cross-600").note.has_value());

  // The library start: long only, ATR stop 2.5, every switch off.
  const CatalogEntry heracles = byId("heracles");
  EXPECT_FALSE(heracles.cfg.useTrend);
  EXPECT_TRUE(heracles.cfg.useAtr);
  EXPECT_EQ(heracles.cfg.stopAtr, 2.5);
  // useAtr is true yet missing from the set, so it is not among the all-off switch fields.
  EXPECT_EQ(switchesOn(heracles.cfg), (std::set<std::string>{"useDonchian"}));
  const CatalogEntry ensemble = byId("ema-ensemble");
  EXPECT_FALSE(ensemble.cfg.allowShort);
  EXPECT_FALSE(ensemble.cfg.useAtr);
  // The stop length of 15 is kept while useAtr stays off.
  EXPECT_EQ(ensemble.cfg.stopAtr, 15);
}

TEST(StrategyLibrary, LibraryEntryHonoursOptions) {
  // No body (nullptr) leaves the all-off start; the options give the note and turn runnable off.
  const CatalogEntry e = libraryEntry("x", "X", "x.py", "1d", "referenz", "These.", nullptr, {"Notiz", false});
  EXPECT_FALSE(e.runnable);
  EXPECT_EQ(e.note, "Notiz");
  EXPECT_EQ(e.cfg.timeframe, "1d");
  EXPECT_TRUE(switchesOn(e.cfg).empty());
  EXPECT_FALSE(e.cfg.allowShort);
}

// ---------------------------------------------------------------------------------------------
// Vault mapping

TEST(VaultEntry, EachFlagBitTurnsOnItsSwitches) {
  struct Case {
    int bit;
    std::set<std::string> on;
  };
  const std::vector<Case> cases = {
      {0, {"useEma", "emaCrossUp", "emaCrossDown"}}, {1, {"useTrend"}},      {2, {"useRsi"}},
      {3, {"useMacd"}},     {4, {"useDonchian"}},   {5, {"useBb"}},          {6, {"useSt"}},
      {7, {"useCci"}},      {8, {"useStoch"}},      {9, {"useAdx"}},         {10, {"useVwap"}},
      {11, {}},             {12, {"useAtrBreak"}},  {13, {"useObv"}},        {14, {"useFib"}},
      {15, {"useHa"}},      {16, {"usePullback"}},  {17, {"useEnsemble"}},   {18, {"usePriceEma"}},
      {19, {"useBos"}},     {20, {"useChoch"}},     {21, {"useFvg"}},        {22, {"useDiv"}},
      {23, {"useRvol"}},    {24, {"useRegime"}},    {25, {"useSweep"}},      {26, {"useWt"}},
      {27, {"useFundingFilter"}}, {28, {"useHtfBias"}}, {29, {"useBe"}},     {30, {"usePartial"}},
  };
  for (const Case& c : cases) {
    // One bit at a time; bit 11 maps to no switch, and useAtr stays off for every bit.
    const CatalogEntry e = vaultEntry(row(1u << c.bit));
    EXPECT_EQ(switchesOn(e.cfg), c.on) << "bit " << c.bit;
    EXPECT_FALSE(e.cfg.useAtr) << "bit " << c.bit;
  }
  // Every bit at once: every mapped switch, and still none of those without a bit.
  const std::set<std::string> all = switchesOn(vaultEntry(row(0x7FFFFFFFu)).cfg);
  for (const char* off : {"useCvd", "useVp", "usePa", "useBreaker", "shortNeedsDownSlope"}) EXPECT_FALSE(all.count(off)) << off;
  EXPECT_EQ(all.size(), allSwitchesOffFields().size() - 5);
}

TEST(VaultEntry, FixedParametersAreWrittenWhetherTheBitIsSetOrNot) {
  // Both no flags and all flags must give the same fixed lengths and levels.
  for (std::uint32_t flags : {0u, 0x7FFFFFFFu}) {
    const StrategyConfig c = vaultEntry(row(flags)).cfg;
    EXPECT_EQ(c.rsiLen, 14);
    EXPECT_EQ(c.donchianLen, 20);
    EXPECT_EQ(c.bbLen, 20);
    EXPECT_EQ(c.bbStd, 2);
    EXPECT_EQ(c.stPeriod, 10);
    EXPECT_EQ(c.stMult, 3);
    EXPECT_EQ(c.cciLen, 20);
    EXPECT_EQ(c.stochLen, 14);
    EXPECT_EQ(c.adxMin, 20);
    EXPECT_EQ(c.rvolMin, 1.5);
    EXPECT_EQ(c.regimeAdx, 22);
    EXPECT_EQ(c.bePct, 0.35);
    EXPECT_EQ(c.partialPct, 50);
    EXPECT_EQ(c.partialAt, 0.45);
  }
}

TEST(VaultEntry, MappingRules) {
  struct Case {
    const char* what;
    VaultRow row;
    std::function<void(const CatalogEntry&)> check;
  };
  // Works on a copy of the row, applies the change and returns the copy.
  const auto with = [](VaultRow r, const std::function<void(VaultRow&)>& f) {
    f(r);
    return r;
  };
  constexpr const char* kAtrNote = "ATR nur als Volatilitäts-Hinweis, Stop bleibt Prozent.";
  // The kind cases show Bollinger with or without RSI giving rsi_reversion, Donchian winning over
  // MACD (16 | 8), MACD with the EMA bit giving macd and Supertrend with trend (64 | 2) giving
  // ema_cross.
  const std::vector<Case> cases = {
      {"long only with EMA cross", row(1, 1),
       [](const CatalogEntry& e) {
         // Direction 1 allows long only and leaves emaCrossDown off; direction 2 allows short only
         // but turns both crosses on.
         EXPECT_TRUE(e.cfg.emaCrossUp);
         EXPECT_FALSE(e.cfg.emaCrossDown);
         EXPECT_TRUE(e.cfg.allowLong);
         EXPECT_FALSE(e.cfg.allowShort);
       }},
      {"short only with EMA cross", row(1, 2),
       [](const CatalogEntry& e) {
         EXPECT_TRUE(e.cfg.emaCrossUp);
         EXPECT_TRUE(e.cfg.emaCrossDown);
         EXPECT_FALSE(e.cfg.allowLong);
         EXPECT_TRUE(e.cfg.allowShort);
       }},
      {"both directions", row(1, 0),
       [](const CatalogEntry& e) {
         EXPECT_TRUE(e.cfg.allowLong);
         EXPECT_TRUE(e.cfg.allowShort);
         EXPECT_TRUE(e.cfg.emaCrossDown);
       }},
      {"only the ATR bit", row(1u << 11),
       [&](const CatalogEntry& e) {
         EXPECT_TRUE(switchesOn(e.cfg).empty());
         EXPECT_FALSE(e.cfg.useAtr);
         // The row's stop percent 0.4 lands in stopAtr with useAtr off, and the ATR sentence is
         // appended to the note after one blank, or stands alone when the note is empty.
         EXPECT_EQ(e.cfg.stopAtr, 0.4);
         EXPECT_EQ(e.note, std::string("Zurod-Ezora, auf die Engine gemappt. ") + kAtrNote);
       }},
      {"ATR bit on an empty note", with(row(1u << 11), [](VaultRow& r) { r.note.clear(); }),
       [&](const CatalogEntry& e) { EXPECT_EQ(e.note, std::string(kAtrNote)); }},
      {"RSI and Bollinger give rsi_reversion", row(4 | 32), [](const CatalogEntry& e) { EXPECT_EQ(e.cfg.kind, "rsi_reversion"); }},
      {"Bollinger alone gives rsi_reversion", row(32), [](const CatalogEntry& e) { EXPECT_EQ(e.cfg.kind, "rsi_reversion"); }},
      {"Donchian and MACD give donchian", row(16 | 8), [](const CatalogEntry& e) { EXPECT_EQ(e.cfg.kind, "donchian"); }},
      {"MACD gives macd", row(8 | 1), [](const CatalogEntry& e) { EXPECT_EQ(e.cfg.kind, "macd"); }},
      {"anything else gives ema_cross", row(64 | 2), [](const CatalogEntry& e) { EXPECT_EQ(e.cfg.kind, "ema_cross"); }},
      {"slow EMA not longer than fast", with(row(1), [](VaultRow& r) { r.emaFast = 30; r.emaSlow = 20; }),
       [](const CatalogEntry& e) {
         EXPECT_EQ(e.cfg.emaFast, 30);
         // A slow EMA not longer than the fast one is raised to fast plus one: 30 and 20 give 30
         // and 31, and 30 and 30 give 31 as well.
         EXPECT_EQ(e.cfg.emaSlow, 31);
       }},
      {"equal EMA lengths", with(row(1), [](VaultRow& r) { r.emaFast = 30; r.emaSlow = 30; }),
       [](const CatalogEntry& e) { EXPECT_EQ(e.cfg.emaSlow, 31); }},
      {"trend length feeds both trend and price EMA", with(row(2), [](VaultRow& r) { r.emaTrend = 150; }),
       [](const CatalogEntry& e) {
         EXPECT_EQ(e.cfg.emaTrend, 150);
         // One trend length fills both emaTrend and priceEmaLen.
         EXPECT_EQ(e.cfg.priceEmaLen, 150);
       }},
      {"unknown timeframe falls back to 1h", with(row(1), [](VaultRow& r) { r.timeframe = "3h"; }),
       [](const CatalogEntry& e) {
         // The fallback reaches both the entry and its configuration.
         EXPECT_EQ(e.timeframe, "1h");
         EXPECT_EQ(e.cfg.timeframe, "1h");
       }},
      {"unknown group falls back to trend", with(row(1), [](VaultRow& r) { r.group = "scalping"; }),
       [](const CatalogEntry& e) { EXPECT_EQ(e.group, "trend"); }},
      {"referenz is no vault group", with(row(1), [](VaultRow& r) { r.group = "referenz"; }),
       [](const CatalogEntry& e) { EXPECT_EQ(e.group, "trend"); }},
      {"identity, exits and text", with(row(4), [](VaultRow& r) { r.rsiOversold = 25; r.rsiOverbought = 80; }),
       [](const CatalogEntry& e) {
         EXPECT_EQ(e.id, "vault-test");
         EXPECT_EQ(e.label, "Test Strategy");
         EXPECT_EQ(e.cfg.name, "Test Strategy");
         EXPECT_EQ(e.source, "Zurod Ezora");
         EXPECT_EQ(e.thesis, "A test row.");
         EXPECT_EQ(e.group, "reversion");
         EXPECT_TRUE(e.runnable);
         EXPECT_EQ(e.cfg.rsiOversold, 25);
         EXPECT_EQ(e.cfg.rsiOverbought, 80);
         // tpPct is copied and tpAtr set to 0.
         EXPECT_EQ(e.cfg.stopAtr, 0.4);
         EXPECT_EQ(e.cfg.tpPct, 0.75);
         EXPECT_EQ(e.cfg.tpAtr, 0);
         EXPECT_TRUE(e.cfg.oppositeExit);
         EXPECT_EQ(e.note, "Zurod-Ezora, auf die Engine gemappt.");
         // Everything else keeps the base record.
         EXPECT_EQ(e.cfg.capital, baseConfig().capital);
         EXPECT_EQ(e.cfg.leverage, baseConfig().leverage);
         EXPECT_EQ(e.cfg.trailAtr, baseConfig().trailAtr);
       }},
  };
  for (const Case& c : cases) {
    // Names the case in any failure raised by its check.
    SCOPED_TRACE(c.what);
    c.check(vaultEntry(c.row));
  }
}

// ---------------------------------------------------------------------------------------------
// Vault table

TEST(VaultTable, CheckRefusesBadRowsNamingThem) {
  const json good = rowJson(row(1));
  // The second row gets its own id so only the spoiled value is refused, and messages name it as
  // row 2 with that id (unless the row is no array).
  const auto table = [&](const std::function<void(json&)>& spoil) {
    json second = good;
    second[0] = "vault-second";
    spoil(second);
    return json::array({good, second}).dump();
  };
  struct Case {
    std::string text;
    std::string message;  // expected part of the message
  };
  // The text limits are 90 for the title, 180 for the description and 200 for the note; the flags
  // must be a whole number from 0 to 2147483647, so 2^31 and -1 are both refused.
  const std::vector<Case> cases = {
      {table([](json& r) { r.erase(r.size() - 1); }), "Zeile 2 (vault-second): erwartet werden genau 15 Werte, gefunden: 14"},
      {table([](json& r) { r.push_back(1); }), "Zeile 2 (vault-second): erwartet werden genau 15 Werte, gefunden: 16"},
      {table([](json& r) { r = json::object(); }), "Zeile 2: erwartet werden genau 15 Werte, gefunden: kein Array"},
      {table([](json& r) { r[2] = "2d"; }), "Zeile 2 (vault-second): Zeitrahmen „2d“ ist nicht erlaubt"},
      {table([](json& r) { r[3] = "referenz"; }), "Zeile 2 (vault-second): Gruppe „referenz“ ist nicht erlaubt"},
      {table([](json& r) { r[6] = "21"; }), "Zeile 2 (vault-second): Spalte „schnelle EMA“ muss eine Zahl sein"},
      {table([](json& r) { r[11] = nullptr; }), "Spalte „Stop %“ muss eine Zahl sein"},
      {table([](json& r) { r[1] = 5; }), "Spalte „Titel“ muss ein Text sein"},
      {table([](json& r) { r[1] = std::string(91, 'x'); }), "der Titel ist 91 Zeichen lang, erlaubt sind höchstens 90"},
      {table([](json& r) { r[4] = std::string(181, 'x'); }), "die Beschreibung ist 181 Zeichen lang"},
      {table([](json& r) { r[14] = std::string(201, 'x'); }), "die Notiz ist 201 Zeichen lang"},
      {table([](json& r) { r[0] = "vault-" + std::string(91, 'x'); }), "die ID ist 97 Zeichen lang"},
      {table([](json& r) { r[0] = "strategy-x"; }), "Zeile 2 (strategy-x): die ID muss mit „vault-“ beginnen"},
      {table([&](json& r) { r[0] = good[0]; }), "Zeile 2 (vault-test): die ID kommt mehrfach vor"},
      {table([](json& r) { r[5] = 2147483648.0; }), "Spalte „Flags“ muss eine ganze Zahl von 0 bis 2147483647 sein"},
      {table([](json& r) { r[5] = -1; }), "Spalte „Flags“ muss eine ganze Zahl"},
      {table([](json& r) { r[13] = 3; }), "die Richtung muss 0, 1 oder 2 sein"},
      {table([](json& r) { r[13] = 0.5; }), "Spalte „Richtung“ muss eine ganze Zahl"},
      {table([](json& r) { r[7] = 0; }), "Spalte „langsame EMA“ muss eine ganze Länge ab 1 sein"},
      {table([](json& r) { r[8] = 20.5; }), "Spalte „Trend-EMA“ muss eine ganze Länge ab 1 sein"},
      {table([](json& r) { r[10] = 101; }), "Spalte „RSI überkauft“ muss zwischen 0 und 100 liegen"},
      {table([](json& r) { r[11] = 0; }), "der Stop muss größer als 0"},
      {"{\"rows\": []}", "muss ein JSON-Array von Zeilen sein"},
      {"[[\"vault-a\",", "kein gültiges JSON"},
  };
  for (const Case& c : cases) {
    try {
      checkVaultTable(c.text);
      // A table that passes is itself a failure.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::runtime_error& e) {
      // Each expected text only needs to occur somewhere in the message.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(VaultTable, ReadingGivesTheRowsTheCheckGives) {
  // Blanks, escapes, surrogate pairs and number forms, and tables the quick reader leaves to the
  // JSON parser (another value kind, a fractional flag word, an empty table).
  const std::vector<std::string> tables = {
      R"( [ ["vault-a" , "T \"q\" \\ \/ \u00e4\u00C4 \ud83d\ude80\t", "4h","trend","d", 1.0e0, 2.1E1, 55, 200, 30.5, 7e1, 0.8, 1.50, -0, "n"] ,
           ["vault-b","B","1d","breakout","",  0, 21,55,200,30,70,0.4,0.75,2,""] ] )",
      R"([["vault-a","A","4h","trend","d",1,21,55,200,30,70,0.8,1.5,0,"n"]])",
      R"([])",
  };
  // The quick reader must give the same rows as the full check for each table, including the ones
  // it hands on to the JSON parser.
  for (const std::string& t : tables) EXPECT_EQ(readVaultTable(t), checkVaultTable(t)) << t;
  // The escapes are resolved, the escaped slash becomes a plain slash and the surrogate pair
  // becomes one character.
  EXPECT_EQ(readVaultTable(tables[0]).at(0).title, "T \"q\" \\ / äÄ 🚀\t");
  const std::string fractionalFlags = R"([["vault-a","A","4h","trend","d",1.5,21,55,200,30,70,0.8,1.5,0,"n"]])";
  // The quick reader also refuses a fractional flag word, a null note, a number with a leading
  // zero and text after the table.
  EXPECT_THROW(readVaultTable(fractionalFlags), std::runtime_error);
  EXPECT_THROW(readVaultTable(R"([["vault-a","A","4h","trend","d",1,21,55,200,30,70,0.8,1.5,0,null]])"), std::runtime_error);
  EXPECT_THROW(readVaultTable(R"([["vault-a","A","4h","trend","d",01,21,55,200,30,70,0.8,1.5,0,"n"]])"), std::runtime_error);
  EXPECT_THROW(readVaultTable("[] x"), std::runtime_error);
}

TEST(VaultTable, ReaderConvertsEveryNumberFormToTheNearestDouble) {
  // The quick reader's own conversion against the C library's, bit for bit: short decimals, the
  // edges of its exact path (2^53, 10^22, 19 digits) and forms beyond them, denormals, extremes.
  const std::vector<std::string> literals = {
      "0.8",      "0.1",       "0.3",       "1.50",       "0.000001",  "0.0000000000000000000000123",
      "2.5e-1",   "25E-2",     "1e22",      "1e23",       "9007199254740992", "9007199254740993",
      "1234567890123456789", "12345678901234567890", "0.12345678901234567890123",
      "3.14159265358979323846", "100000000000000000000000", "2.2250738585072014e-308", "4.9e-324",
      "1.7976931348623157e308", "-0", "-0.75",     "1e-400",    "0e0",      "7e+1"};
  for (const std::string& lit : literals) {
    // The literal goes into the stop column, the twelfth value.
    const std::string table = R"([["vault-a","A","4h","trend","d",1,21,55,200,30,70,)" + lit + R"(,1.5,0,"n"]])";
    const std::vector<VaultRow> rows = readVaultTable(table);
    ASSERT_EQ(rows.size(), 1u) << lit;
    // bit_cast compares the exact bits, so each literal must round to the same double as strtod
    // and -0 must stay a negative zero.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(rows[0].stopPct), std::bit_cast<std::uint64_t>(std::strtod(lit.c_str(), nullptr)))
        << lit;
  }
}

TEST(VaultTable, TextLimitsCountCharactersNotBytes) {
  json r = rowJson(row(1));
  std::string umlauts;
  // 180 two-byte characters make 360 bytes, yet the description is accepted, as is a title of
  // exactly 90 characters, so limits count characters and are inclusive.
  for (int i = 0; i < 180; ++i) umlauts += "ä";
  r[4] = umlauts;
  r[1] = std::string(90, 'T');
  EXPECT_EQ(checkVaultTable(json::array({r}).dump()).at(0).description, umlauts);
}

TEST(VaultTable, EmbeddedTableIsTheCommittedFileAndPassesTheCheck) {
  // LODRIN_SOURCE_DIR comes from the build, so the embedded text is compared byte for byte with
  // the file in the source tree.
  const std::string committed = readFile(std::string(LODRIN_SOURCE_DIR) + "/datasets/vault.json");
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(embeddedVaultJson(), committed);
  const auto rows = checkVaultTable(embeddedVaultJson());
  const auto& catalog = strategyCatalog();
  // The catalog is the 30 library entries followed by one vault entry for each checked row, in row
  // order.
  ASSERT_EQ(catalog.size(), 30 + rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(catalog[30 + i], vaultEntry(rows[i])) << rows[i].id;
}

// ---------------------------------------------------------------------------------------------
// Catalog and lookup

TEST(StrategyCatalog, BuiltInSlicesIsTheCatalogOfTheWholeTable) {
  // Slices of 7 rows, however far another test has already built it; then it stays complete.
  std::size_t slices = 0;
  while (!prepareStrategyCatalog(7)) ASSERT_LT(++slices, 1000u);
  // Once complete, preparing with any slice size reports done at once.
  EXPECT_TRUE(prepareStrategyCatalog(1));
  EXPECT_EQ(strategyCatalog(), buildCatalog(checkVaultTable(embeddedVaultJson())));
}

TEST(StrategyCatalog, LookupFindsTheFirstEntryWithTheId) {
  const auto& catalog = strategyCatalog();
  const CatalogEntry* hybrid = findCatalogEntry(catalog, "btc-hybrid");
  ASSERT_NE(hybrid, nullptr);
  EXPECT_EQ(hybrid->label, "BtcHybrid");
  // catalog[30] is the first vault entry, and the pointer returned is into the catalog itself.
  const CatalogEntry* first = findCatalogEntry(catalog, catalog[30].id);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(isVaultEntry(*first));
  EXPECT_EQ(first, &catalog[30]);
  EXPECT_EQ(findCatalogEntry(catalog, "gibt-es-nicht"), nullptr);
  EXPECT_EQ(findCatalogEntry(catalog, ""), nullptr);

  // With a duplicated id the first entry wins.
  std::vector<CatalogEntry> twice = {catalog[0], catalog[0]};
  twice[1].label = "second";
  EXPECT_EQ(findCatalogEntry(twice, "btc-hybrid"), &twice[0]);
}

// ---------------------------------------------------------------------------------------------
// Search

TEST(CatalogSearch, FiltersLiterallyAndCaseInsensitively) {
  std::vector<CatalogEntry> cat = strategyLibrary();
  cat.resize(3);  // btc-hybrid (hybride), ema-cross (trend), ema-cross-600 (trend)
  VaultRow a = row(1);
  a.id = "vault-a";
  a.title = "RSI (2) Ö-Scalper [v2.0]";
  a.description = "Buys dips; 100% c++ *regex* ^$ 🚀 emoji.";
  cat.push_back(vaultEntry(a));
  CatalogEntry hidden = cat[1];
  hidden.id = "hidden";
  // The non-runnable copy must never be matched; the expected values are indices into cat, and 4
  // never appears.
  hidden.runnable = false;
  cat.push_back(hidden);
  const CatalogSearch search(cat);

  struct Case {
    std::string group, text;
    std::vector<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {"alle", "", {0, 1, 2, 3}},
      {"", "   ", {0, 1, 2, 3}},
      {"trend", "", {1, 2}},
      {"referenz", "", {}},
      {"hybride", "", {0}},
      {"alle", "EMACROSS", {1, 2}},
      {"alle", "  emacross 600\t", {2}},
      {"alle", "cross", {1, 2}},       // inside words
      {"alle", "ö-scalper", {3}},      // umlaut capitals fold too
      {"alle", "Ö-SCALPER", {3}},
      {"alle", "(2) ö", {3}},
      {"alle", "[v2.0]", {3}},
      {"alle", "c++ *regex* ^$", {3}},
      {"alle", ".*", {}},
      {"alle", "🚀", {3}},
      {"alle", "gemappt", {3}},        // the note is searched
      {"alle", "dips; 100% c++", {3}},
      {"alle", "emoji. zurod", {3}},   // label, thesis and note joined by blanks
      {"alle", std::string(10000, 'a'), {}},
      {"alle", "gibt es nicht", {}},
      {"trend", "hybrid", {}},
  };
  // "alle" and an empty group both mean every group; the text is trimmed at both ends, compared
  // case-insensitively as a plain substring, so ".*" matches nothing, and a group filter rules out
  // text matches outside it.
  for (const Case& c : cases)
    EXPECT_EQ(search.match(c.group, c.text), c.expected) << c.group << " / " << c.text.substr(0, 40);
}

TEST(CatalogSearch, LowerCaseFoldsCapitalsOfTheCommonScripts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABC xyz", "abc xyz"}, {"ÄÖÜ ẞ", "äöü ß"}, {"ÀÉÎÕ×Þ", "àéîõ×þ"}, {"ŁĄĘ Ÿ", "łąę ÿ"},
      {"ΑΒΓ", "αβγ"},         {"ДЖЁ", "джё"},     {"\xff\xfe", "\xff\xfe"}, {"🚀", "🚀"},
  };
  // Latin, Greek and Cyrillic capitals fold to lower case, ẞ to ß; × and bytes that are no valid
  // UTF-8 pass through unchanged.
  for (const auto& [in, out] : cases) EXPECT_EQ(searchLower(in), out) << in;
}

// ---------------------------------------------------------------------------------------------
// Signal patterns

TEST(SignalPattern, CoversTheSignalFieldsOnly) {
  StrategyConfig a = baseConfig(), b = baseConfig();
  b.stopAtr = 9;
  b.tpPct = 4;
  b.capital = 50;
  b.leverage = 20;
  b.name = "other";
  b.timeframe = "1d";
  // Stops, targets, sizing, name and timeframe lie outside the pattern; the fast EMA lies inside
  // and changes its key as well.
  EXPECT_EQ(signalPattern(a), signalPattern(b));
  b.emaFast = 9;
  EXPECT_NE(signalPattern(a), signalPattern(b));
  EXPECT_NE(patternKey(signalPattern(a)), patternKey(signalPattern(b)));

  // Laying a pattern over a configuration keeps its exits and sizing.
  const StrategyConfig laid = withSignalPattern(a, signalPattern(b));
  EXPECT_EQ(laid.emaFast, 9);
  EXPECT_EQ(laid.stopAtr, a.stopAtr);
  EXPECT_EQ(laid.capital, a.capital);
  EXPECT_EQ(signalPattern(laid), signalPattern(b));

  std::vector<std::string> names;
  forEachPatternField([&](const char* name, auto, auto) { names.emplace_back(name); });
  // The visitor sees 79 fields, kind first and oppositeExit last.
  ASSERT_EQ(names.size(), 79u);
  EXPECT_EQ(names.front(), "kind");
  EXPECT_EQ(names.back(), "oppositeExit");
}

// A vault entry of `group` whose pattern is told apart by its fast EMA.
CatalogEntry vaultOf(const std::string& id, const std::string& group, double emaFast) {
  VaultRow r = row(1);
  r.id = "vault-" + id;
  r.group = group;
  r.emaFast = emaFast;
  return vaultEntry(r);
}

TEST(CatalogPatterns, RoundRobinOverGroupsInFirstOccurrenceOrder) {
  std::vector<CatalogEntry> cat = strategyLibrary();
  cat.resize(2);
  cat.push_back(cat[0]);  // a second library entry with an equal pattern adds nothing
  cat.back().id = "copy";
  cat.push_back(cat[1]);
  cat.back().id = "hidden";
  cat.back().runnable = false;
  cat.back().cfg.emaFast = 3;
  cat.push_back(vaultOf("r1", "reversion", 10));
  cat.push_back(vaultOf("t1", "trend", 20));
  cat.push_back(vaultOf("r2", "reversion", 10));  // same pattern as r1: a draw, no pattern
  cat.push_back(vaultOf("t2", "trend", 21));
  cat.push_back(vaultOf("r3", "reversion", 11));
  cat.push_back(vaultOf("t3", "trend", 22));
  cat.push_back(vaultOf("b1", "breakout", 30));
  CatalogEntry off = vaultOf("b0", "breakout", 31);
  off.runnable = false;
  cat.push_back(off);

  const CatalogPatterns p = catalogPatterns(cat);
  // The copy with an equal pattern and the non-runnable entry are both left out, so only two
  // library patterns count.
  EXPECT_EQ(p.libraryCount, 2u);
  // Draws: r1 t1 b1 | r2(dup) t2 -(breakout exhausted) | r3 t3 -: then every group is exhausted.
  EXPECT_EQ(p.ids, (std::vector<std::string>{"btc-hybrid", "ema-cross", "vault-r1", "vault-t1", "vault-b1", "vault-t2",
                                             "vault-r3", "vault-t3"}));
  EXPECT_EQ(p.draws, 8u);
  // perGroup counts distinct patterns kept: r2 repeats r1, so reversion has 2, and b0 is not
  // runnable, so breakout has 1.
  EXPECT_EQ(p.perGroup, (std::map<std::string, std::size_t>{{"reversion", 2}, {"trend", 3}, {"breakout", 1}}));
  EXPECT_EQ(p.patterns.size(), p.ids.size());
  // patterns[2] is the first vault pattern, that of r1 at cat[4].
  EXPECT_EQ(p.patterns[2], signalPattern(cat[4].cfg));
}

TEST(CatalogPatterns, StopsAtNinetySixVaultPatternsOrEightThousandDraws) {
  std::vector<CatalogEntry> many;
  // Even indices are breakout and odd ones trend, each with its own fast EMA, so no pattern
  // repeats.
  for (int i = 0; i < 200; ++i) many.push_back(vaultOf("m" + std::to_string(i), i % 2 ? "trend" : "breakout", 5 + i));
  const CatalogPatterns enough = catalogPatterns(many);
  // The draws stop at 96 vault patterns, 48 from each group taken in turn.
  EXPECT_EQ(enough.patterns.size(), 96u);
  EXPECT_EQ(enough.draws, 96u);
  EXPECT_EQ(enough.perGroup, (std::map<std::string, std::size_t>{{"breakout", 48}, {"trend", 48}}));

  std::vector<CatalogEntry> copies(8100, vaultOf("same", "trend", 10));
  const CatalogPatterns capped = catalogPatterns(copies);
  EXPECT_EQ(capped.patterns.size(), 1u);
  // 8100 copies of one pattern give one pattern and stop after 8000 draws.
  EXPECT_EQ(capped.draws, 8000u);

  EXPECT_TRUE(catalogPatterns({}).patterns.empty());
}

TEST(CatalogPatterns, ShippedVaultIsDeterministic) {
  const auto& catalog = strategyCatalog();
  const CatalogPatterns a = catalogPatterns(catalog), b = catalogPatterns(catalog);
  EXPECT_EQ(a.patterns, b.patterns);
  EXPECT_EQ(a.ids, b.ids);
  EXPECT_EQ(a.libraryCount, 30u);
  // 126 is the 30 library patterns plus 96 vault patterns, the sum of the group counts below.
  EXPECT_EQ(a.patterns.size(), 126u);
  // The counts of the committed vault (they change only when the table is rebuilt).
  EXPECT_EQ(a.perGroup, (std::map<std::string, std::size_t>{{"trend", 29}, {"reversion", 21}, {"breakout", 23}, {"hybride", 23}}));
  EXPECT_EQ(a.draws, 151u);
  std::set<std::string> keys;
  // No two kept patterns share a key.
  for (const SignalPattern& p : a.patterns) EXPECT_TRUE(keys.insert(patternKey(p)).second);
}

}  // namespace
}  // namespace lodrin
