/*
 * Tests the free-text strategy reader. `readStrategyText` turns a sentence into three things: a
 * JSON patch of recognised fields, a list of what was read, and a count of named groups.
 * `parseStrategyText` applies that reading to a current record under its four locks, deciding from
 * the text and the first-message flag whether to build a fresh strategy or adjust the current one,
 * and writes the reply. Most cases start from `clearedConfig` with the locks opened through
 * `unlocked`, so every recognised field shows up. The last tests cover text normalisation,
 * `freshConfig`, kind derivation, and a round trip from `describeConfig` back through the parser.
 */
#include "core/research/strategy_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/timeframe.h"
#include "core/engine/config.h"
#include "core/json/config_json.h"

namespace lodrin {
namespace {

using nlohmann::json;

// Joins the read entries with " · " so a table row can compare the whole list as one string; an
// empty list gives the empty string.
std::string readList(const StrategyTextReading& r) {
  std::string out;
  // The separator goes only before the second and later entries, so one entry stands alone with no
  // leading dot.
  for (std::size_t i = 0; i < r.read.size(); ++i) out += (i ? " · " : "") + r.read[i];
  return out;
}

// The desk's start record with its four locks open, so a parse shows everything it read.
StrategyConfig unlocked(StrategyConfig c = clearedConfig()) {
  // With the locks closed, capital, leverage, stop and take-profit keep their current values and
  // the reply names them, as LockedFieldsStayAndAreNamed shows; opening all four lets the parse
  // write them.
  c.lockCapital = c.lockLeverage = c.lockStop = c.lockTp = false;
  return c;
}

// Each row fixes four outputs of one text: the patch, the joined read list, the count of named
// groups, and the kind of the record built when the text is a first message.
TEST(StrategyText, ExamplesAndEdgeCasesGiveTheirPatchReadListAndKind) {
  // `named` counts the signal groups the text names. Rows that only set name, account, risk or
  // exit settings expect 0, and a Bollinger, ADX and RVOL sentence expects 3.
  struct Row {
    std::string text;
    const char* patch;  // JSON object of the recognised fields
    const char* read;
    const char* kind;   // of the configuration built from it as a first message
    int named;
  };
  // Besides the examples, the table holds edge rows: empty and whitespace-only text, bytes that
  // are not valid text, emoji and other scripts around a known word, a Unicode minus sign, and
  // numbers outside a field's range. Each must give an empty patch or only the recognised part,
  // never a failure.
  for (const Row& row : std::vector<Row>{
           {"EMA 21/55 Kreuz, Trend 200, ATR-Stop 2,5, TP 0,75 %, 4h, Long und Short, Exit Gegenkreuz",
            R"({"timeframe":"4h","useEma":true,"emaFast":21,"emaSlow":55,"emaCrossUp":true,"emaCrossDown":true,
                "useTrend":true,"emaTrend":200,"useAtr":true,"stopAtr":2.5,"tpPct":0.75,"allowLong":true,
                "allowShort":true,"oppositeExit":true})",
            "Timeframe 4h · EMA 21/55 · Trend EMA 200 · ATR-Stop 2.5 · TP 0.75% · Long + Short · Exit Gegenkreuz",
            "ema_cross", 2},
           // 15m wins over "2h" (table order); "Limit 2h" is no waiting time; the entry EMA is the last
           // EMA number within 40 characters after "Einstieg".
           {"15m Heikin Ashi: Bruch EMA 110, erste volle Kerze ohne Wick am Open, Einstieg EMA 110, SL EMA 45, TP 0,75 %, "
            "Limit 2h, Long und Short",
            R"({"timeframe":"15m","useHa":true,"useEma":false,"haEmaSignal":110,"haEmaEntry":45,"haStopEma":45,
                "useAtr":false,"haNoWickOpen":true,"haFullBody":true,"haCloseBeyond":true,"haPreset":"maru_touch",
                "haEntryMode":"ema_touch","haWaitBars":12,"haBreakFirst":true,"tpPct":0.75,"allowLong":true,
                "allowShort":true})",
            "Timeframe 15m · Heikin Ashi · Stop-EMA 45 · erste Kerze nach Bruch · TP 0.75% · Long + Short", "ema_cross", 1},
           {"15m EMA 8/21, Long und Short, Bias auf 4H EMA 50, TP 0,75 %, SL 0,4 %",
            R"({"timeframe":"15m","useEma":true,"emaFast":8,"emaSlow":21,"emaCrossUp":true,"emaCrossDown":true,
                "useHtfBias":true,"htfMode":"ema","htfEma":50,"htfTimeframe":"4h","useAtr":false,"stopAtr":0.4,
                "tpPct":0.75,"allowLong":true,"allowShort":true})",
            "Timeframe 15m · EMA 8/21 · HTF-Bias 4h ema · Stop 0.4% · TP 0.75% · Long + Short", "ema_cross", 2},
           {"Quasimodo Retest plus Fakeout, ATR-Stop 2, 4h",
            R"({"timeframe":"4h","usePa":true,"paQm":true,"paFake":true,"paFlip":false,"paSwing":5,"useAtr":true,
                "stopAtr":2})",
            "Timeframe 4h · Price Action · ATR-Stop 2", "pa_qm", 1},
           {"RSI 14 unter 30, nur Long, ohne Gegenkreuz, kein Trendfilter, 1h",
            R"({"timeframe":"1h","useTrend":false,"useRsi":true,"rsiLen":14,"rsiOversold":30,"rsiOverbought":70,
                "allowLong":true,"allowShort":false,"oppositeExit":false})",
            "Timeframe 1h · kein Trend-Filter · RSI 14 · nur Long · kein Gegenkreuz-Exit", "rsi_reversion", 1},
           {"MACD 8/21/5 auf dem Tageschart, stop 1,5 %, tp 3 %, trailing 1,2 arm 1,5",
            R"({"timeframe":"1d","useMacd":true,"macdFast":8,"macdSlow":21,"macdSignal":5,"useAtr":false,"stopAtr":1.5,
                "tpPct":3,"trailAtr":1.2,"trailArmAtr":1.5})",
            "Timeframe 1d · MACD · Stop 1.5% · TP 3% · Trail 1.2 ATR", "macd", 1},
           // The timeframe table is searched in its own order; the bias comes from "1h-Trend".
           {"4h Chart, 1h-Trend",
            R"({"timeframe":"1h","useHtfBias":true,"htfTimeframe":"1h","htfMode":"ema","htfEma":50})",
            "Timeframe 1h · HTF-Bias 1h", "ema_cross", 1},
           {"RSI 30-Kreuz", R"({"useRsi":true,"rsiLen":30,"rsiOversold":30,"rsiOverbought":70})", "RSI 30", "rsi_reversion", 1},
           // The whole number 38 is a Fibonacci level, not half of an EMA cross.
           {"EMA 38",
            R"({"useFib":true,"fibBuy":61.8,"fibSell":38.2,"fibEma":38,"fibTol":4,"fibExt":0,"fibWide":false,"fibSwing":5})",
            "Fibonacci", "fib_ema", 1},
           {"neue Strategie: Supertrend", R"({"useSt":true,"stPeriod":10,"stMult":3})", "Supertrend", "ema_cross", 1},
           {"Name: Mondlauf, 2h, Hebel 20, 50 USDC, Risiko 2 %, vollhebel",
            R"({"name":"Mondlauf","timeframe":"2h","leverage":20,"capital":50,"sizeByLeverage":true,"riskPct":2})",
            "Name Mondlauf · Timeframe 2h · Hebel 20× · Kapital 50 USDC · Size = Kapital × Hebel · Risiko 2%", "ema_cross", 0},
           {"„Mond Läufer“ mit Bollinger 30 2,5σ und ADX ≥ 30, RVOL ≥ 2",
            R"({"name":"Mond Läufer","useBb":true,"bbLen":30,"bbStd":2.5,"useAdx":true,"adxMin":30,"adxLen":14,
                "useRvol":true,"rvolMin":2,"rvolLen":20})",
            "Name Mond Läufer · Bollinger · ADX 30 · RVOL ≥ 2", "ema_cross", 3},
           {"HA nach 3 Stunden verfall, nächstes Open, Marubozu, 1h",
            R"({"timeframe":"1h","useHa":true,"useEma":false,"haEmaSignal":110,"haEmaEntry":110,"haNoWickOpen":true,
                "haFullBody":true,"haCloseBeyond":true,"haPreset":"maru_touch","haEntryMode":"next_open","haWaitBars":3})",
            "Timeframe 1h · Heikin Ashi · Limit 3h → 3 Bars", "ema_cross", 1},
           {"Break-even ab 0,6 %, Teilgewinn 30 % Position bei 1 %, Time-Stop 12, Cooldown 4, short nur abwärts, 10x",
            R"({"useBe":true,"bePct":0.6,"usePartial":true,"partialPct":30,"partialAt":1,"timeStopBars":12,
                "cooldownBars":4,"shortNeedsDownSlope":true,"leverage":10})",
            "Break-even ab 0.6% · Teilgewinn 30% bei 1% · Time-Stop 12 · Short nur Abwärtstrend · Hebel 10×", "ema_cross", 0},
           // Numbers outside their field's sense: no leverage of 200, no capital of 0, an overflowing
           // length is no value (the default applies), "1e309" is read as far as the digits go.
           {"Hebel 200, Kapital 0, RSI " + std::string(400, '9') + ", TP 1e309 %",
            R"({"useRsi":true,"rsiLen":14,"rsiOversold":30,"rsiOverbought":70})", "RSI 14", "rsi_reversion", 1},
           {"EMA −0/21, 20x ema", R"({})", "", "ema_cross", 0},
           {"", R"({})", "", "ema_cross", 0},
           {"   \n\t ", R"({})", "", "ema_cross", 0},
           {std::string("\xff\xfe\x00garbage\xc3", 11), R"({})", "", "ema_cross", 0},
           {"🚀🚀 ema 9/21 🚀", R"({"useEma":true,"emaFast":9,"emaSlow":21,"emaCrossUp":true,"emaCrossDown":true})",
            "EMA 9/21", "ema_cross", 1},
           {"استراتيجية RSI שלום", R"({"useRsi":true,"rsiLen":14,"rsiOversold":30,"rsiOverbought":70})", "RSI 14",
            "rsi_reversion", 1},
       }) {
    // Labels any failing expectation with the row's text, since the loop otherwise reports the
    // same source line for every row.
    SCOPED_TRACE(row.text);
    // The reading is taken against `clearedConfig`, so the patch holds only the fields the text
    // itself set.
    const StrategyTextReading r = readStrategyText(row.text, clearedConfig());
    // Both sides are parsed JSON objects, so the order of keys in the row's patch text does not
    // matter.
    EXPECT_EQ(r.patch, json::parse(row.patch));
    EXPECT_EQ(readList(r), row.read);
    EXPECT_EQ(r.named, row.named);
    // The kind is checked on the record that `parseStrategyText` builds from the text as a first
    // message, with all locks open.
    EXPECT_EQ(parseStrategyText(row.text, unlocked(), true).cfg.kind, row.kind);
  }
}

// The reply of a fresh build has a header line, a blank line, the description of the built record,
// another blank line, and "Gelesen:" followed by the read list.
TEST(StrategyText, ReplyDescribesTheBuiltStrategyAndWhatWasRead) {
  // A first message that names an EMA group, given to an unlocked record, takes the fresh-build
  // path.
  const StrategyTextResult r = parseStrategyText(
      "EMA 21/55 Kreuz, Trend 200, ATR-Stop 2,5, TP 0,75 %, 4h, Long und Short, Exit Gegenkreuz", unlocked(), true);
  EXPECT_TRUE(r.hit);
  // The name, the window "all", capital 5 and leverage 40 come from the cleared record that the
  // fresh start keeps, not from the text.
  EXPECT_EQ(r.reply,
            "Strategie gebaut. Indikatoren und Regeln gesetzt, Backtest läuft.\n\n"
            "Rido2Zuzuvadi · 4h · Zeitraum all\n"
            "EMA Cross 21/55 Long Short\n"
            "Trend-Filter EMA 200\n"
            "ATR-Stop 2.5 (len 14)\n"
            "TP 0.75%\n"
            "Long + Short · Exit Gegenkreuz\n"
            "Kapital 5 USDC · Hebel 40×\n\n"
            "Gelesen: Timeframe 4h · EMA 21/55 · Trend EMA 200 · ATR-Stop 2.5 · TP 0.75% · Long + Short · Exit Gegenkreuz");
  // The fresh start keeps account, costs and window, switches everything else off.
  EXPECT_FALSE(r.cfg.useRsi);
  // The text names no capital, so the 5 and the leverage sizing come through from the cleared
  // record.
  EXPECT_EQ(r.cfg.capital, 5);
  EXPECT_TRUE(r.cfg.sizeByLeverage);
  // The trailing arm value survives the fresh start even though the text does not mention
  // trailing.
  EXPECT_EQ(r.cfg.trailArmAtr, 1.5);
}

// `first` is false here, so the reply is the adjustment header rather than a fresh build.
TEST(StrategyText, LockedFieldsStayAndAreNamed) {
  StrategyConfig current = clearedConfig();  // all four locks closed
  const StrategyTextResult locked = parseStrategyText("TP 1 %, Hebel 10, Kapital 50, SL 2 %", current, false);
  EXPECT_TRUE(locked.hit);
  // These four values are the cleared record's own take-profit, leverage, capital and stop: the
  // text asked for 1, 10, 50 and 2, and every lock refused.
  EXPECT_EQ(locked.cfg.tpPct, 0.75);
  EXPECT_EQ(locked.cfg.leverage, 40);
  EXPECT_EQ(locked.cfg.capital, 5);
  EXPECT_EQ(locked.cfg.stopAtr, 0.4);
  EXPECT_TRUE(locked.reply.starts_with("Einstellungen angepasst, Backtest läuft.\n\n"));
  // The lock note lists the refused fields in the fixed order capital, leverage, stop,
  // take-profit, whatever order the text used.
  EXPECT_TRUE(locked.reply.ends_with("\n\nSchloss zu — unverändert: Kapital, Hebel, SL, TP.")) << locked.reply;
  // A stop kept by its lock was not limited by the take-profit, so no such note.
  EXPECT_EQ(locked.reply.find("SL auf TP"), std::string::npos);

  // Opening only the take-profit lock lets "TP 1 %" through while the other three stay locked.
  current.lockTp = false;
  const StrategyTextResult open = parseStrategyText("TP 1 %", current, false);
  EXPECT_EQ(open.cfg.tpPct, 1);
  EXPECT_EQ(open.reply.find("Schloss zu"), std::string::npos);
  // Only the take-profit changed: a follow-up keeps the configuration.
  StrategyConfig expected = current;
  expected.tpPct = 1;
  EXPECT_EQ(open.cfg, clampStop(expected));

  // An open stop lock lets the percent stop through, clamped to the take-profit, and says so.
  const StrategyTextResult clamped = parseStrategyText("SL 2 %", unlocked(), false);
  // With every lock open, the percent stop of 2 is cut to the take-profit of 0.75 and is stored in
  // `stopAtr`.
  EXPECT_EQ(clamped.cfg.stopAtr, 0.75);
  EXPECT_NE(clamped.reply.find("Gelesen: Stop 2% · SL auf TP 0.75 % begrenzt"), std::string::npos) << clamped.reply;
}

// A fresh build needs a named signal group and either a first message or the "neue Strategie"
// prefix. "reset" with only a take-profit, or a quoted name alone, stays an adjustment.
TEST(StrategyText, NewStrategyNeedsANamedGroupAndAFirstMessageOrReset) {
  struct Row {
    const char* text;
    bool first;
    bool fresh;
  };
  for (const Row& row : std::vector<Row>{
           {"Supertrend", true, true},
           {"Supertrend", false, false},
           {"neue Strategie: Supertrend", false, true},
           {"reset, TP 1 %", false, false},          // no named group
           {"\"Mein Plan\"", true, false},           // only a name
       }) {
    SCOPED_TRACE(row.text);
    const StrategyTextResult r = parseStrategyText(row.text, unlocked(), row.first);
    EXPECT_TRUE(r.hit);
    EXPECT_EQ(r.reply.starts_with("Strategie gebaut."), row.fresh);
    // The fresh start switches EMA off and Supertrend does not turn it back on, so `useEma` tells
    // the two paths apart.
    EXPECT_EQ(r.cfg.useEma, !row.fresh);  // the cleared record's EMA cross survives an adjustment
  }
  // Quoted text becomes the record's name; the quotes are not part of it.
  const StrategyTextResult named = parseStrategyText("\"Mein Plan\"", unlocked(), true);
  EXPECT_EQ(named.cfg.name, "Mein Plan");
}

// Text with nothing recognisable returns `hit` false, the unchanged record and one fixed hint
// reply. This includes a lone Unicode minus zero, an overflowing exponent, 50,000 letters and
// invalid bytes.
TEST(StrategyText, UnrecognisedTextKeepsTheConfiguration) {
  const StrategyConfig current = unlocked();
  for (const std::string& text : {std::string(""), std::string("   "), std::string("hallo welt"), std::string("−0"),
                                  std::string("1e309"), std::string(50000, 'x'), std::string("\x80\x81\xfe\xff", 4)}) {
    const StrategyTextResult r = parseStrategyText(text, current, true);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.cfg, current);
    EXPECT_EQ(r.reply,
              "Nichts erkannt. Nenn Indikatoren und Regeln, z. B. EMA 21/55, Fibonacci 61,8, Quasimodo, ATR-Stop 2, nur Long, 4h.");
  }
}

// The recognised words sit after more than 50,000 characters of filler, so the reader must not cut
// the text short.
TEST(StrategyText, LongTextsAreReadWhole) {
  // 50,000 characters with the recognised words at the far end.
  std::string text;
  while (text.size() < 50000) text += "lorem ipsum dolor sit amet 12345 ";
  // Only these last words carry meaning; the numbers in the filler name no field.
  text += "macd, 2h";
  const StrategyTextResult r = parseStrategyText(text, unlocked(), true);
  EXPECT_TRUE(r.hit);
  EXPECT_TRUE(r.cfg.useMacd);
  EXPECT_EQ(r.cfg.timeframe, "2h");
}

// Normalisation lowercases, spells ß and the umlauts out, turns en and em dashes into "-",
// collapses runs of whitespace into one space and trims the ends. Sigma takes its final form only
// at a word's end: "ΑΣ" becomes "ας", but "Σ1" becomes "σ1".
TEST(StrategyText, NormalisationFoldsCaseUmlautsDashesAndSpace) {
  EXPECT_EQ(normaliseText("  Größe\tÜBER –  Maß—ÄÖ\n\n İ ΑΣ Σ1 "), "groesse ueber - mass-aeoe i\u0307 ας σ1");
  // A byte that cannot start a character becomes the UTF-8 replacement character, and the text
  // after it is still folded.
  EXPECT_EQ(normaliseText("\xff" "A"), "\xEF\xBF\xBD" "a");
}

// `freshConfig` keeps the account, sizing and sample window from the current record and turns
// every signal off, including a trend length of 0.
TEST(StrategyText, FreshConfigKeepsAccountCostsAndWindow) {
  StrategyConfig current = baseConfig();
  current.capital = 500;
  current.sizeByLeverage = false;
  current.sampleWindow = "custom";
  current.sampleFrom = "2024-01-01";
  const StrategyConfig f = freshConfig(current);
  EXPECT_EQ(f.name, "Rido2Zuzuvadi");
  EXPECT_EQ(f.capital, 500);
  EXPECT_FALSE(f.sizeByLeverage);
  EXPECT_EQ(f.sampleWindow, "custom");
  EXPECT_EQ(f.sampleFrom, "2024-01-01");
  EXPECT_FALSE(f.useEma);
  EXPECT_FALSE(f.useTrend);
  EXPECT_EQ(f.emaTrend, 0);
  StrategyConfig empty = emptyConfig();
  empty.timeframe = "";
  // Given an empty record with no timeframe, `freshConfig` falls back to defaults: 4h, capital 5,
  // leverage 5, leverage sizing on, fee 0.0432.
  const StrategyConfig g = freshConfig(empty);
  EXPECT_EQ(g.timeframe, "4h");
  EXPECT_EQ(g.capital, 5);
  EXPECT_EQ(g.leverage, 5);
  EXPECT_TRUE(g.sizeByLeverage);
  EXPECT_EQ(g.feePct, 0.0432);
}

// The kind follows a fixed precedence: price action, then Fibonacci, then VP with CVD, then VP
// with VWAP. MACD, RSI and Donchian give their own kind only while EMA is off; otherwise the kind
// is ema_cross.
TEST(StrategyText, KindFollowsTheFirstMatchingSwitch) {
  struct Row {
    const char* patch;
    const char* kind;
  };
  for (const Row& row : std::vector<Row>{
           {R"({"usePa":true,"useFib":true})", "pa_qm"},
           {R"({"useFib":true,"useVwap":true})", "fib_ema"},
           {R"({"useVp":true,"useCvd":true,"useVwap":true})", "vp_cvd"},
           {R"({"useVp":true,"useVwap":true})", "vwap_adx"},
           {R"({"useMacd":true,"useEma":false})", "macd"},
           {R"({"useMacd":true,"useEma":true})", "ema_cross"},
           {R"({"useRsi":true,"useEma":false})", "rsi_reversion"},
           {R"({"useDonchian":true,"useEma":false})", "donchian"},
           {R"({"useEma":false})", "ema_cross"},
       }) {
    // Each patch is laid over the empty record's JSON and completed, so only the patch's switches
    // differ between rows.
    json record = configToJson(emptyConfig());
    record.update(json::parse(row.patch));
    EXPECT_EQ(deriveKind(completeConfig(record)), row.kind) << row.patch;
  }
}

// Describing a configuration and reading the text back keeps what the description names in the
// words the rules know: timeframe, the families and their switches, the stop kind and size, the
// take-profit, trailing, sides, capital and leverage, and the MACD, RSI and Donchian lengths.
TEST(StrategyText, ReadingTheDescriptionBackKeepsWhatItDescribes) {
  // Each preset goes through JSON and `completeConfig` so it is a full record, then the cleared
  // record is added.
  std::vector<StrategyConfig> configs;
  for (const Preset& p : presets()) configs.push_back(completeConfig(configToJson(p.cfg)));
  configs.push_back(clearedConfig());
  // Variations of them: every timeframe, leverage 1 … 125, odd stops, take-profits and sides.
  const std::size_t named = configs.size();
  // Since 37 and 125 share no factor, `(i * 37) % 125` over 125 steps hits every leverage from 1
  // to 125 once; for example, i = 1 gives 38, which the next line bumps to 39.
  for (std::size_t i = 0; i < 240; ++i) {
    StrategyConfig c = configs[i % named];
    c.timeframe = std::string(kTimeframes[i % kTimeframes.size()].id);
    c.leverage = 1 + static_cast<double>((i * 37) % 125);
    if (c.leverage == 38 || c.leverage == 61) ++c.leverage;  // these numbers name Fibonacci levels
    // Capital grows by 13 per step. The stop runs from 0.25 in steps of 0.35 over 17 values. The
    // take-profit runs 0, 0.45, 0.9, 1.35 and 1.8.
    c.capital = 5 + static_cast<double>(i * 13);
    c.stopAtr = 0.25 + static_cast<double>(i % 17) * 0.35;
    c.tpPct = static_cast<double>(i % 5) * 0.45;
    // The ATR stop is off on every fourth record and shorts are off on every third. Long is forced
    // on whenever shorts are off, so at least one side always trades; for example, i = 1 gives
    // short only.
    c.useAtr = i % 4 != 0;
    c.allowShort = i % 3 != 0;
    c.allowLong = !c.allowShort || i % 2 == 0;
    // The stop can exceed the take-profit here, so `clampStop` brings the record to the form that
    // the parser also produces.
    configs.push_back(clampStop(c));
  }
  for (StrategyConfig& c : configs) {
    // Open locks on the source record make its description list capital, leverage, stop and
    // take-profit the same way a parse would accept them.
    c = unlocked(c);
    c.name = "Probe";  // a name is the user's own text: "Long only" or "1H Trend" would be read as rules
    SCOPED_TRACE(c.name);
    // The description is read back as a first message on an unlocked empty record, so every value
    // must come from the text.
    const std::string text = describeConfig(c);
    const StrategyConfig back = parseStrategyText(text, unlocked(emptyConfig()), true).cfg;
    EXPECT_EQ(back.timeframe, c.timeframe) << text;
    // "Trend-Filter EMA n" reads back only for the standard length: the trend words want
    // "trend n" or "ema 200".
    if (c.emaTrend == 200) {
      EXPECT_EQ(back.useTrend, c.useTrend) << text;
    }
    for (auto sw : {&StrategyConfig::useEma, &StrategyConfig::useHa, &StrategyConfig::useMacd,
                    &StrategyConfig::useRsi, &StrategyConfig::useDonchian, &StrategyConfig::useVwap, &StrategyConfig::useVp,
                    &StrategyConfig::useCvd, &StrategyConfig::useFib, &StrategyConfig::usePa, &StrategyConfig::useAdx,
                    &StrategyConfig::useAtr})
      EXPECT_EQ(back.*sw, c.*sw) << text;
    // A single side reads "Long" or "Short"; only "Long + Short" is a direction word.
    if (c.allowLong && c.allowShort) {
      EXPECT_TRUE(back.allowLong && back.allowShort) << text;
    }
    // Kind is derived, not written, so it matches only if every switch that decides it was read
    // back.
    EXPECT_EQ(back.kind, deriveKind(c)) << text;
    // The numbers are compared exactly, so the description must print them in a form the reader
    // turns back into the same double.
    EXPECT_EQ(back.stopAtr, c.stopAtr) << text;
    EXPECT_EQ(back.tpPct, c.tpPct) << text;
    EXPECT_EQ(back.trailAtr, c.trailAtr) << text;
    EXPECT_EQ(back.capital, c.capital) << text;
    EXPECT_EQ(back.leverage, c.leverage) << text;
    // Lengths are only compared when the family is on, since a switched-off family's lengths are
    // not described.
    if (c.useMacd) {
      EXPECT_EQ(std::vector({back.macdFast, back.macdSlow, back.macdSignal}), std::vector({c.macdFast, c.macdSlow, c.macdSignal}));
    }
    if (c.useRsi) {
      EXPECT_EQ(std::vector({back.rsiLen, back.rsiOversold, back.rsiOverbought}),
                std::vector({c.rsiLen, c.rsiOversold, c.rsiOverbought}));
    }
    if (c.useDonchian) {
      EXPECT_EQ(back.donchianLen, c.donchianLen);
    }
  }
}

// Fixes the greeting and the four examples word for word; the last example is also the price
// action row of the first test.
TEST(StrategyText, GreetingAndExamplesAreTheDesksTexts) {
  EXPECT_EQ(strategyTextGreeting(),
            "Beschreibe die Strategie in einem Satz oder Absatz. Ich stelle Indikatoren und Regeln und starte den Backtest.\n\n"
            "Beispiele: EMA 21/55 + Trend 200, 15m HA-Bruch EMA 110 / SL EMA 45 / TP 0,75 %, Fibonacci 61,8, Quasimodo + Fakeout.");
  ASSERT_EQ(strategyTextExamples().size(), 4u);
  EXPECT_EQ(strategyTextExamples()[3], "Quasimodo Retest plus Fakeout, ATR-Stop 2, 4h");
}

}  // namespace
}  // namespace lodrin
