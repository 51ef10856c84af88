/*
 * Checks the JSON form of backtest and Monte Carlo results. Every field is written under its own
 * name, and non-finite numbers become null and read back as NaN. A written record parses back
 * equal to the original. Malformed documents are refused with an invalid_argument whose message
 * begins with a fixed German prefix. sampleResult supplies one fully filled record, which each
 * test copies and alters.
 */
#include "core/json/result_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace lodrin {
namespace {

// Gives every field a distinct value, with one trade and two-point curves. exhaustedAt is left
// unset, so its null and its set form can both be checked.
BacktestResult sampleResult() {
  BacktestResult r;
  r.name = "Probe Ü";
  r.equity = {{1704067200, 1000}, {1704070800, 1012.5}};
  r.buyhold = {{1704067200, 1000}, {1704070800, 990.25}};
  Trade t;
  t.id = "1704067200-long-0";
  t.side = "long";
  t.entryTime = 1704067200;
  t.exitTime = 1704070800;
  t.entry = 42000.5;
  t.exit = 42100.25;
  t.notional = 5000;
  t.margin = 1000;
  t.pnl = 12.5;
  t.rMultiple = 0.25;
  t.barsHeld = 1;
  t.reason = "take_profit";
  r.trades = {t};
  r.initial = 1000;
  r.final = 1012.5;
  r.totalReturn = 0.0125;
  r.cagr = 3.5;
  r.maxDd = -0.01;
  r.sharpe = 1.2;
  r.calmar = 350;
  r.winRate = 1;
  r.profitFactor = 99;
  r.avgR = 0.25;
  r.longPnl = 12.5;
  r.shortPnl = 0;
  r.longN = 1;
  r.shortN = 0;
  r.nTrades = 1;
  r.nWins = 1;
  r.nLosses = 0;
  return r;
}

TEST(ResultJson, WritesEveryFieldUnderItsName) {
  const auto j = resultToJson(sampleResult());
  for (const char* key : {"name", "equity", "buyhold", "trades", "initial", "final", "totalReturn", "cagr", "maxDd",
                          "sharpe", "calmar", "winRate", "profitFactor", "avgR", "longPnl", "shortPnl", "longN",
                          "shortN", "nTrades", "nWins", "nLosses", "exhaustedAt"})
    EXPECT_TRUE(j.contains(key)) << key;
  // Exactly 22 keys: nothing extra is written, and the unset exhaustedAt still appears as an
  // explicit null.
  EXPECT_EQ(j.size(), 22u);
  EXPECT_TRUE(j["exhaustedAt"].is_null());
  // Curve points are objects with the keys t and v.
  EXPECT_EQ(j["equity"][1], (nlohmann::json{{"t", 1704070800}, {"v", 1012.5}}));
  const auto& trade = j["trades"][0];
  EXPECT_EQ(trade.size(), 12u);
  EXPECT_EQ(trade["id"], "1704067200-long-0");
  // Times are written as JSON integers; the reader refuses a fractional time, as the rejection
  // test shows.
  EXPECT_TRUE(trade["entryTime"].is_number_integer());
  EXPECT_EQ(trade["rMultiple"], 0.25);
  EXPECT_EQ(trade["barsHeld"], 1);
  EXPECT_EQ(trade["reason"], "take_profit");
  EXPECT_EQ(j["nTrades"], 1);
}

TEST(ResultJson, NonFiniteNumbersBecomeNull) {
  auto r = sampleResult();
  r.sharpe = std::numeric_limits<double>::quiet_NaN();
  r.cagr = std::numeric_limits<double>::infinity();
  r.trades[0].pnl = -std::numeric_limits<double>::infinity();
  r.equity[0].v = std::numeric_limits<double>::quiet_NaN();
  const auto j = resultToJson(r);
  EXPECT_TRUE(j["sharpe"].is_null());
  EXPECT_TRUE(j["cagr"].is_null());
  EXPECT_TRUE(j["trades"][0]["pnl"].is_null());
  EXPECT_TRUE(j["equity"][0]["v"].is_null());
  // No NaN token may reach the dumped text, because standard JSON has none.
  EXPECT_EQ(j.dump().find("NaN"), std::string::npos);

  // Reading back turns null into NaN.
  const auto back = resultFromJson(j);
  EXPECT_TRUE(std::isnan(back.sharpe));
  EXPECT_TRUE(std::isnan(back.trades[0].pnl));
}

TEST(ResultJson, RoundTripsARecord) {
  auto r = sampleResult();
  // Serialises, dumps to text and parses again, once with exhaustedAt absent and once with it set;
  // both must compare equal to the source.
  EXPECT_EQ(resultFromJson(nlohmann::json::parse(resultToJson(r).dump())), r);
  r.exhaustedAt = 1704081600;
  EXPECT_EQ(resultFromJson(nlohmann::json::parse(resultToJson(r).dump())), r);
}

TEST(ResultJson, RejectsDocumentsThatAreNoResult) {
  auto missing = resultToJson(sampleResult());
  missing.erase("trades");
  auto wrongType = resultToJson(sampleResult());
  wrongType["nTrades"] = "eins";
  auto badTrade = resultToJson(sampleResult());
  badTrade["trades"][0]["entryTime"] = 1.5;
  // An array, a missing key, a string where a count belongs and a fractional time must each throw
  // invalid_argument. Any other exception type escapes the catch and fails the test.
  for (const auto& doc : {nlohmann::json::array(), missing, wrongType, badTrade}) {
    try {
      resultFromJson(doc);
      ADD_FAILURE() << doc.dump();
    } catch (const std::invalid_argument& e) {
      // rfind from position 0 checks that the message starts with the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("Ergebnis ungültig", 0), 0u) << e.what();
    }
  }
}

TEST(MonteCarloJson, WritesTheSpread) {
  MonteCarloResult mc;
  mc.nPaths = 2000;
  mc.pProfit = 0.75;
  mc.pRuin = 0.01;
  mc.medianFinal = 1100;
  mc.p5Final = 900;
  mc.medianDd = -0.12;
  mc.band = {{3, 950, 1010, 1080}};
  mc.hist = std::vector<MonteCarloBin>(12, {1000, 0.5});
  mc.hist[1].mid = std::numeric_limits<double>::quiet_NaN();
  mc.verdict = "maessig";
  mc.blurb = "Monte Carlo …";
  const auto j = monteCarloToJson(mc);
  // Ten top-level keys. Band points carry i, p5, p50 and p95, histogram bins carry mid and share,
  // and a NaN mid is written as null.
  EXPECT_EQ(j.size(), 10u);
  EXPECT_EQ(j["nPaths"], 2000);
  EXPECT_EQ(j["band"][0], (nlohmann::json{{"i", 3}, {"p5", 950.0}, {"p50", 1010.0}, {"p95", 1080.0}}));
  EXPECT_EQ(j["hist"].size(), 12u);
  EXPECT_TRUE(j["hist"][1]["mid"].is_null());
  EXPECT_EQ(j["verdict"], "maessig");
  EXPECT_EQ(j["blurb"], "Monte Carlo …");
  EXPECT_EQ(j["medianDd"], -0.12);
}

}  // namespace
}  // namespace lodrin
