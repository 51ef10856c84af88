// Whole results of real runs held bit for bit: a 64-bit FNV-1a digest of resultToJson for a table
// of configurations on the committed datasets (every preset and Heikin-Ashi preset on 4h; on 15m
// and 5m the families whose preparation is the most involved: volume profile by session and by
// lookback, price action, market structure, sweeps, VWAP, CVD, Fibonacci). Any changed double,
// trade or curve point changes the digest. A deliberate change of the rules updates the table
// with the digests the failure prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/series.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/tests/committed_series.h"
#include "core/json/result_json.h"

namespace lodrin {
namespace {

using testing::committed4h;
using testing::committed5m;
using testing::committed15m;

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  return h;
}

std::string hex(std::uint64_t x) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(x));
  return buf;
}

// The base record with its EMA cross and trend filter off and `change` applied: one family alone.
StrategyConfig only(const std::function<void(StrategyConfig&)>& change) {
  StrategyConfig c = baseConfig();
  c.useEma = false;
  c.useTrend = false;
  change(c);
  return c;
}

// The digest listed for a preset id ("" for a preset the table does not know yet).
template <std::size_t N>
const char* digestOf(const std::pair<const char*, const char*> (&table)[N], const std::string& id) {
  for (const auto& [key, digest] : table)
    if (id == key) return digest;
  return "";
}

struct DigestCase {
  std::string name;
  const Series& bars;
  std::string timeframe;
  StrategyConfig cfg;
  const char* digest;
};

std::vector<DigestCase> cases() {
  std::vector<DigestCase> rows;
  auto on4h = [&](std::string name, StrategyConfig c, const char* digest) {
    rows.push_back({std::move(name), committed4h(), "4h", std::move(c), digest});
  };
  auto on15m = [&](std::string name, StrategyConfig c, const char* digest) {
    rows.push_back({std::move(name), committed15m(), "15m", std::move(c), digest});
  };
  const std::pair<const char*, const char*> presetDigests[] = {
      {"top", "e269d506349da98d"},
      {"weekly", "dd4c8d7c41e43bad"},
      {"scalping", "eda99cb39658b0c6"},
      {"swing", "98bb9c59265fa7c8"},
      {"v1", "dd8beb4d9a496f45"},
      {"v2", "6cdec4ad957c0fc6"},
      {"h1", "0925f23bc16defa6"},
      {"macd", "cad921a488d2901c"},
      {"long", "4de212ad3bce4f86"},
      {"short", "50756a48ebae9751"},
      {"rsi", "831562cf8cea5a38"},
      {"don", "64ad14502071aa95"},
      {"vwap", "37a0d2532c873fc6"},
      {"vpcvd", "8a3ba8decff1020f"},
      {"fib", "a6389e4d157b07dc"},
      {"pa", "e70a3352beb3f972"},
  };
  for (const Preset& p : presets()) on4h("preset " + p.id, p.cfg, digestOf(presetDigests, p.id));
  const std::pair<const char*, const char*> haDigests[] = {
      {"maru_touch", "61ad3c64dbcd3c6c"},
      {"maru_next", "1a968fa15f86dd24"},
      {"full_touch", "ddbce5f894948c0e"},
      {"close_touch", "372bca085ffceb71"},
  };
  for (const HaPreset& p : haPresets())
    on4h("HA preset " + p.id, applyHaPreset(baseConfig(), p), digestOf(haDigests, p.id));
  {
    StrategyConfig c = baseConfig();
    c.stopAtr = 3, c.tpPct = 3, c.tpAtr = 4, c.trailAtr = 1.5, c.trailArmAtr = 1, c.useBe = true, c.bePct = 1;
    c.usePartial = true, c.timeStopBars = 30, c.cooldownBars = 2, c.longRiskMult = 1.1, c.shortRiskMult = 0.7;
    on4h("every exit", c, "a6cba7a992b1a457");
  }
  on15m("volume profile by session", only([](StrategyConfig& c) { c.useVp = true; }), "761c21e145b9afaf");
  on15m("volume profile, 20 bars, 50 %", only([](StrategyConfig& c) {
          c.useVp = true, c.vpLookback = 20, c.vpValueArea = 50;
        }), "81bed20bb8c2b48f");
  on15m("volume profile by session, 90 %, with CVD", only([](StrategyConfig& c) {
          c.useVp = true, c.vpValueArea = 90, c.useCvd = true;
        }), "d3c85deda0b3a9f2");
  on15m("price action, swing 3, 1.5 %", only([](StrategyConfig& c) {
          c.usePa = true, c.paSwing = 3, c.paTol = 1.5;
        }), "673a547dbad3980e");
  on15m("structure breaks beside the EMA cross", [] {
    StrategyConfig c = baseConfig();
    c.useChoch = true, c.useBos = true;
    return c;
  }(), "27e0e2432570b94a");
  on15m("fair-value gaps, breakers, divergences", only([](StrategyConfig& c) {
          c.useFvg = true, c.useBreaker = true, c.useDiv = true, c.useRsi = true;
        }), "8b7d1ba6000a0cc0");
  on15m("sweeps and relative volume", only([](StrategyConfig& c) { c.useSweep = true, c.useRvol = true; }), "8444cf9775856280");
  on15m("VWAP", only([](StrategyConfig& c) { c.useVwap = true; }), "de4d8f08abb1c15c");
  on15m("Fibonacci", only([](StrategyConfig& c) { c.useFib = true; }), "88d4baa8714975d0");
  on15m("cleared record", clearedConfig(), "1ce606830ba1cbf8");
  rows.push_back({"base record", committed5m(), "5m", baseConfig(), "223767b81bea42d9"});
  return rows;
}

TEST(EngineDigest, ResultsStayBitForBit) {
  std::string table;
  for (DigestCase& row : cases()) {
    row.cfg.timeframe = row.timeframe;
    const BacktestResult r = runBacktest(row.bars, row.cfg);
    const std::string digest = hex(fnv1a(resultToJson(r).dump()));
    EXPECT_GT(r.trades.size(), 0u) << row.name << ": a case without trades guards little";
    EXPECT_EQ(digest, row.digest) << row.name << " on " << row.timeframe << " (" << r.trades.size() << " trades)";
    table += "  " + row.name + " " + row.timeframe + ": \"" + digest + "\"\n";
  }
  if (::testing::Test::HasFailure()) std::printf("Digests of this build:\n%s", table.c_str());
}

}  // namespace
}  // namespace lodrin
