// The signal-family registry against the engine's own lists.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/data/warmup.h"
#include "core/engine/config.h"
#include "core/engine/signal_families.h"
#include "core/tests/engine_fixtures.h"

namespace lodrin {
namespace {

using namespace lodrin::testing;

TEST(SignalFamilies, TwentySevenTradeAndEverySwitchIsOnce) {
  StrategyConfig all = emptyConfig();
  std::set<std::string_view> ids, switches;
  for (const SignalFamily& f : signalFamilies()) {
    EXPECT_TRUE(ids.insert(f.id).second) << f.id;
    EXPECT_TRUE(switches.insert(f.switchName).second) << f.switchName;
    EXPECT_NE(f.roles, 0u) << f.id;
    EXPECT_FALSE(f.label.empty()) << f.id;
    all.*f.on = true;
  }
  EXPECT_EQ(activeSignalFamilies(all), 27);
  EXPECT_EQ(activeSignalFamilies(emptyConfig()), 0);
}

// Every warm-up term belongs to a family of the registry, and a family without a term reads only
// series that need no warm-up of their own (ATR, funding) or those of families with one.
TEST(SignalFamilies, WarmupTermsBelongToFamilies) {
  std::set<std::string_view> withTerm;
  for (const WarmupTerm& t : warmupTerms()) {
    const SignalFamily* f = findSignalFamily(t.switchName);
    ASSERT_NE(f, nullptr) << t.switchName;
    EXPECT_EQ(f->on, t.on) << t.switchName;
    withTerm.insert(t.switchName);
  }
  const std::set<std::string_view> withoutTerm = {"usePullback", "useAtrBreak", "useFundingFilter"};
  for (const SignalFamily& f : signalFamilies())
    EXPECT_NE(withTerm.count(f.switchName), withoutTerm.count(f.switchName)) << f.switchName;
}

TEST(SignalFamilies, PreparedNeedsFollowTheSwitches) {
  struct Row {
    const char* name;
    void (*apply)(StrategyConfig&);
    unsigned expected;
  };
  const Row rows[] = {
      {"nothing", [](StrategyConfig&) {}, 0},
      {"ema cross", [](StrategyConfig& c) { c.useEma = true; }, kNeedEmaFast | kNeedEmaSlow},
      {"pullback reads rsi and macd", [](StrategyConfig& c) { c.usePullback = true; }, kNeedRsi | kNeedMacd},
      {"divergence", [](StrategyConfig& c) { c.useDiv = true; }, kNeedStructure | kNeedRsi | kNeedMacd},
      {"regime reads adx", [](StrategyConfig& c) { c.useRegime = true; }, kNeedAdx},
      {"atr break needs only the atr", [](StrategyConfig& c) { c.useAtrBreak = true; }, 0},
  };
  for (const Row& r : rows) {
    StrategyConfig c = emptyConfig();
    r.apply(c);
    EXPECT_EQ(preparedNeeds(c), r.expected) << r.name;
  }
}

}  // namespace
}  // namespace lodrin
