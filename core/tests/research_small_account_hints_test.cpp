/*
 * Tests which settings smallAccountHints flags for a small account, starting each case from the
 * cleared desk config. A row table edits one setting per row and compares the keys of the returned
 * hints in key order. Then one config that trips all five conditions checks each hint's direction,
 * impact and note.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/config.h"
#include "core/research/small_account_hints.h"

namespace lodrin {
namespace {

// The cleared desk record (5 USDC at 40x, TP 0.75 %, percent stop) as the base of every row.
StrategyConfig smallAccount() { return clearedConfig(); }

struct Row {
  std::string what;
  // A plain function pointer, so only lambdas without captures fit in the table.
  void (*edit)(StrategyConfig&);
  std::vector<std::string> keys;  // fields that carry a hint, in key order
};

TEST(SmallAccountHints, ConditionsByRow) {
  // The capital rows show the small range includes 100 and excludes 4.99 and 100.01. A risk of 2.5
  // clears the risk hint.
  const std::vector<Row> rows = {
      {"cleared record: risk 0 only", [](StrategyConfig&) {}, {"riskPct"}},
      {"capital 100 still small", [](StrategyConfig& c) { c.capital = 100; }, {"riskPct"}},
      {"capital 4.99 not small", [](StrategyConfig& c) { c.capital = 4.99; }, {}},
      {"capital 100.01 not small", [](StrategyConfig& c) { c.capital = 100.01; }, {}},
      {"risk 2.5 needs none", [](StrategyConfig& c) { c.riskPct = 2.5; }, {}},
      {"leverage below 8", [](StrategyConfig& c) { c.leverage = 7.9; }, {"leverage", "riskPct"}},
      {"ATR stop wider than 2.6",
       [](StrategyConfig& c) {
         c.useAtr = true;
         c.stopAtr = 2.7;
       },
       {"riskPct", "stopAtr"}},
      {"percent stop wide is not an ATR stop", [](StrategyConfig& c) { c.stopAtr = 3; }, {"riskPct"}},
      {"no take-profit", [](StrategyConfig& c) { c.tpPct = 0; }, {"riskPct", "tpPct"}},
      {"fee above 0.08", [](StrategyConfig& c) { c.feePct = 0.1; }, {"feePct", "riskPct"}},
  };
  for (const Row& r : rows) {
    StrategyConfig cfg = smallAccount();
    r.edit(cfg);
    std::vector<std::string> keys;
    // Keys are collected in the hints' iteration order, which the expected lists follow
    // alphabetically.
    for (const auto& [key, hint] : smallAccountHints(cfg)) keys.push_back(key);
    EXPECT_EQ(keys, r.keys) << r.what;
  }
}

TEST(SmallAccountHints, DirectionsImpactsAndNotes) {
  StrategyConfig cfg = smallAccount();
  // Leverage 3, ATR stop 3, no take-profit and fee 0.1 each trip one condition. The cleared
  // record's risk adds the fifth hint.
  cfg.leverage = 3;
  cfg.useAtr = true;
  cfg.stopAtr = 3;
  cfg.tpPct = 0;
  cfg.feePct = 0.1;
  const TuneHints hints = smallAccountHints(cfg);
  ASSERT_EQ(hints.size(), 5u);
  struct Expect {
    std::string key, dir, impact, note;
  };
  const std::vector<Expect> rows = {
      {"riskPct", "up", "low", "5–100 USDC: unter ~2.5% oft keine Size"},
      {"leverage", "up", "low", "Kleinkonto: höherer Hebel für Min-Notional"},
      {"stopAtr", "down", "low", "Engerer Stop → mehr Kontrakte"},
      {"tpPct", "up", "mid", "Kleiner %-TP (1.5–3) sichert gegen Fees"},
      {"feePct", "down", "low", "Fees fressen Mini-Trades"},
  };
  for (const Expect& e : rows) {
    ASSERT_TRUE(hints.count(e.key)) << e.key;
    EXPECT_EQ(hints.at(e.key).dir, e.dir) << e.key;
    EXPECT_EQ(hints.at(e.key).impact, e.impact) << e.key;
    EXPECT_EQ(hints.at(e.key).note, e.note) << e.key;
  }
}

}  // namespace
}  // namespace lodrin
