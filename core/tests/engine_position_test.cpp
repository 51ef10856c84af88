// Position accounting on its own: sizing and its refusals, fees, partial closes, funding and the
// take-profit candidates.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/engine/config.h"
#include "core/engine/position.h"
#include "core/tests/engine_fixtures.h"

namespace lodrin {
namespace {

using namespace lodrin::testing;

// Risk-mode terms used across the file: each side pays 0.000432 of the notional in fees and there
// is no slippage. The drawdown test below shows the throttle: once the cash is more than 18 %
// below its peak, the risk is multiplied by 0.6.
RunTerms riskTerms(double capital = 10000, double riskPct = 1, double leverage = 5) {
  RunTerms t;
  t.feeFraction = 0.000432;
  t.slippage = 0;
  t.leverage = leverage;
  t.fixedMargin = false;
  t.capital = capital;
  t.riskPct = riskPct;
  t.ddThrottle = 18;
  t.ddRiskMult = 0.6;
  return t;
}

struct SizingRow {
  const char* name;
  RunTerms terms;
  double stop;      // for a long filled at 100
  double notional;  // expected, 0 when the entry is refused
};

class Sizing : public ::testing::TestWithParam<SizingRow> {};

// Each row opens one long at 100 on bar 1, and the notional is quantity times entry. For example,
// the first row risks 1 % of 10000 = 100 over a stop 2 away, so it buys 50 units worth 5000.
TEST_P(Sizing, QuantityAndRefusals) {
  const auto& row = GetParam();
  const auto bars = quietBars(5);
  Account account(bars, row.terms);
  const bool opened = account.open(1, Side::Long, 100, row.stop, std::nullopt, 1);
  EXPECT_EQ(opened, row.notional > 0);
  if (!opened) {
    EXPECT_FALSE(account.position());
    EXPECT_EQ(account.cash(), row.terms.capital);  // a refused entry costs nothing
    return;
  }
  const Position& p = *account.position();
  EXPECT_NEAR(p.quantity * p.entry, row.notional, 1e-9);
  // Only the entry fee leaves the cash at opening, 5000 × 0.000432 = 2.16 for the first row; the
  // notional itself is not taken from the cash.
  EXPECT_NEAR(account.cash(), row.terms.capital - row.notional * 0.000432, 1e-9);
  EXPECT_NEAR(p.fees, row.notional * 0.000432, 1e-12);
  // The initial risk is quantity times stop distance, 50 × 2 = 100 in the first row. The
  // partial-close test shows it is the denominator of a trade's R multiple.
  EXPECT_NEAR(p.initialRisk, p.quantity * (p.entry - p.stop), 1e-9);
}

RunTerms fixedTerms(double capital, double leverage) {
  RunTerms t = riskTerms(capital, 1, leverage);
  t.fixedMargin = true;
  return t;
}

// In capped_by_leverage, 100 % risk over a distance of 2 would be 5000 units, cut to capital ×
// leverage = 50000. In raised_to_min_notional, 0.01 of risk buys 0.005 units worth 0.5, lifted to
// 50, and the same risk on 200 of capital is lifted to 20. Fixed margin sizes 5 × 40 = 200. A stop
// at the fill or NaN leaves no distance to size by.
INSTANTIATE_TEST_SUITE_P(
    Rows, Sizing,
    ::testing::Values(SizingRow{"one_percent_risk", riskTerms(), 98, 5000},
                      SizingRow{"capped_by_leverage", riskTerms(10000, 100, 5), 98, 50000},
                      SizingRow{"raised_to_min_notional", riskTerms(10000, 0.0001, 5), 98, 50},
                      SizingRow{"min_notional_of_small_capital", riskTerms(200, 0.0001, 5), 98, 20},
                      SizingRow{"zero_stop_distance", riskTerms(), 100, 0},
                      SizingRow{"stop_not_a_number", riskTerms(), kNaN, 0},
                      SizingRow{"fixed_margin", fixedTerms(5, 40), 98, 200},
                      SizingRow{"fixed_margin_without_capital", fixedTerms(0, 40), 98, 0},
                      SizingRow{"fixed_margin_below_half_a_usdc", fixedTerms(0.01, 40), 98, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// With 5 of margin at 40×, the long's stop at 90, ten away, is moved up to 0.885 below the fill. A
// short stop 0.5 away already lies within that distance.
TEST(Account, FixedMarginPullsTheStopInsideTheSafeDistance) {
  const auto bars = quietBars(5);
  Account long_(bars, fixedTerms(5, 40));
  ASSERT_TRUE(long_.open(1, Side::Long, 100, 90, std::nullopt, 1));
  EXPECT_NEAR(long_.position()->stop, 100 - 0.885, 1e-9);
  Account short_(bars, fixedTerms(5, 40));
  ASSERT_TRUE(short_.open(1, Side::Short, 100, 100.5, std::nullopt, 1));
  EXPECT_DOUBLE_EQ(short_.position()->stop, 100.5);  // already inside: kept
}

// The first long, 500 units worth 50000, exactly meets the leverage cap. The close at 96 loses
// 2000 plus fees of 21.6 and 20.736, leaving about 7957.66, roughly 20 % under the 10000 peak.
TEST(Account, DrawdownThrottleAndMinimumNotionalFollowTheCash) {
  const auto bars = quietBars(5);
  Account a(bars, riskTerms(10000, 10, 5));  // 10 % risk: 500 BTC at 100 with a stop 2 away
  ASSERT_TRUE(a.open(1, Side::Long, 100, 98, std::nullopt, 1));
  a.close(2, 96, "stop");  // −2000 and two fees: a drawdown above 18 % of the peak
  const double cash = a.cash();
  ASSERT_LT(cash, 8000);
  ASSERT_TRUE(a.open(3, Side::Long, 100, 98, std::nullopt, 0.5));
  // 10 % × 0.5 side factor × 0.6 throttle.
  EXPECT_NEAR(a.position()->quantity, cash * 0.03 / 2, 1e-9);

  // At leverage 1 the 100 % risk is capped at 150 of notional, which is 1.5 units. The close at 10
  // then loses 135 plus about 0.07 of fees.
  Account small(bars, riskTerms(150, 100, 1));
  ASSERT_TRUE(small.open(1, Side::Long, 100, 98, std::nullopt, 1));
  small.close(2, 10, "stop");  // about 14.9 USDC left, while the minimum notional is 15
  EXPECT_LT(small.cash(), 15);
  // A stop 0.01 away asks for far more than the cash can carry at leverage 1. The capped notional
  // of about 14.93 is under the floor of 15, so the entry is refused.
  EXPECT_FALSE(small.open(3, Side::Long, 100, 99.99, std::nullopt, 1));
}

// After a first round trip the account either still carries the next entry or is exhausted for
// good: fixed margin needs the whole margin in cash, risk mode the minimum notional at full leverage.
TEST(Account, ExhaustedOnceTheCashCannotCarryTheNextEntry) {
  struct Row {
    const char* name;
    RunTerms terms;
    double firstExit;  // the long from 100 closes here
    bool exhausted;
  };
  // In the fixed-margin rows, the notional of 200 at 100 is 2 units. An exit at 99.5 loses 1 plus
  // about 0.17 of fees and leaves about 3.83, short of the 5 margin; an exit at 100.5 leaves about
  // 5.83. The risk-mode row at leverage 1 ends near 14.93, as in the previous test.
  const std::vector<Row> rows = {
      {"fixed_margin_after_a_loss", fixedTerms(5, 40), 99.5, true},
      {"fixed_margin_after_a_win", fixedTerms(5, 40), 100.5, false},
      {"risk_mode_below_the_minimum_notional", riskTerms(150, 100, 1), 10, true},
      {"risk_mode_after_a_loss", riskTerms(), 99, false},
  };
  const auto bars = quietBars(5);
  for (const auto& row : rows) {
    Account a(bars, row.terms);
    ASSERT_TRUE(a.open(1, Side::Long, 100, 99.2, std::nullopt, 1)) << row.name;
    a.close(2, row.firstExit, "stop");
    // For each row, the outcome of the second entry and the exhausted() flag must agree.
    EXPECT_EQ(a.open(3, Side::Long, 100, 99.2, std::nullopt, 1), !row.exhausted) << row.name;
    EXPECT_EQ(a.exhausted(), row.exhausted) << row.name;
    EXPECT_GE(a.cash(), 0) << row.name;
  }
}

TEST(Account, PartialShareIsClampedAndFeesSplit) {
  const auto bars = quietBars(5);
  // The requested share is clamped into [0.1, 0.85], so 0.9 uses 0.85 and 0.05 uses 0.1.
  for (auto [share, used] : std::vector<std::pair<double, double>>{{0.5, 0.5}, {0.9, 0.85}, {0.05, 0.1}}) {
    Account a(bars, riskTerms());
    ASSERT_TRUE(a.open(1, Side::Long, 100, 98, std::nullopt, 1));
    const double quantity = a.position()->quantity, entryFee = a.position()->fees;
    a.closePartial(2, 101, share);
    const Position& p = *a.position();
    // Quantity, the unbooked entry fee and the initial risk all shrink by the same used share.
    // With share 0.5 that leaves 25 units, 1.08 of fee and 50 of risk.
    EXPECT_NEAR(p.quantity, quantity * (1 - used), 1e-9) << share;
    EXPECT_NEAR(p.fees, entryFee * (1 - used), 1e-12) << share;
    EXPECT_NEAR(p.initialRisk, quantity * 2 * (1 - used), 1e-9) << share;
    EXPECT_TRUE(p.partialDone);
    a.close(3, 101, "take_profit");
    const auto trades = a.takeTrades();
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0].reason, "partial");
    const double q = quantity * used;
    // The partial record books its share of the entry fee plus its own exit fee. For 0.5 that is
    // 25 − 1.08 − 1.0908 = 22.8292, an R multiple of 22.8292 / 50.
    EXPECT_NEAR(trades[0].pnl, q * 1 - entryFee * used - q * 101 * 0.000432, 1e-9) << share;
    EXPECT_NEAR(trades[0].rMultiple, trades[0].pnl / (quantity * 2 * used), 1e-12);
    // Both records together equal one close of the whole position.
    EXPECT_NEAR(trades[0].pnl + trades[1].pnl, quantity * 1 - entryFee - quantity * 101 * 0.000432, 1e-9);
  }
}

// Funding is rate × quantity × price: 0.0001 × 50 × 100 = 0.5. It is taken from the long and paid
// to the short, both sized with a stop 2 away.
TEST(Account, FundingIsACostForLongsAndAnIncomeForShorts) {
  auto bars = quietBars(5);
  bars[2].f = 0.0001;
  for (Side side : {Side::Long, Side::Short}) {
    Account a(bars, riskTerms());
    ASSERT_TRUE(a.open(1, side, 100, side == Side::Long ? 98 : 102, std::nullopt, 1));
    const double before = a.cash(), quantity = a.position()->quantity;
    a.chargeFunding(bars[2]);
    const double paid = 0.0001 * quantity * 100;
    EXPECT_NEAR(a.cash(), side == Side::Long ? before - paid : before + paid, 1e-12);
  }
}

struct TakeProfitRow {
  const char* name;
  void (*apply)(StrategyConfig&);
  Side side;
  double fill;
  std::optional<double> expected;
};

class TakeProfit : public ::testing::TestWithParam<TakeProfitRow> {};

TEST_P(TakeProfit, NearestCandidate) {
  const auto& row = GetParam();
  StrategyConfig c;
  // All three candidates are zeroed first, so each row turns on just the ones it names. The swings
  // lie at 90 and 110.
  c.tpPct = 0;
  c.tpAtr = 0;
  c.fibExt = 0;
  row.apply(c);
  PreparedSeries s;
  s.swingLow.assign(5, 90.0);
  s.swingHigh.assign(5, 110.0);
  // In the atr_units row, tpAtr 3 expects 106, six above the fill, so these arguments give 2 of
  // price per ATR unit.
  const auto tp = takeProfitPrice(c, s, row.side, row.fill, 2, 3);
  ASSERT_EQ(tp.has_value(), row.expected.has_value());
  if (tp) {
    EXPECT_NEAR(*tp, *row.expected, 1e-9);
  }
}

// In nearest_short, 5 % gives 95 and one ATR gives 98, and the one closer to the fill wins. The
// Fibonacci extension is 90 + 1.34 × 20 = 116.8 for a long and 110 − 26.8 = 83.2 for a short. It
// is dropped when it is not beyond the fill or useFib is off.
INSTANTIATE_TEST_SUITE_P(
    Rows, TakeProfit,
    ::testing::Values(
        TakeProfitRow{"none", [](StrategyConfig&) {}, Side::Long, 100, std::nullopt},
        TakeProfitRow{"percent_long", [](StrategyConfig& c) { c.tpPct = 1; }, Side::Long, 100, 101},
        TakeProfitRow{"percent_short", [](StrategyConfig& c) { c.tpPct = 1; }, Side::Short, 100, 99},
        TakeProfitRow{"atr_units", [](StrategyConfig& c) { c.tpAtr = 3; }, Side::Long, 100, 106},
        TakeProfitRow{"atr_field_as_percent",
                      [](StrategyConfig& c) {
                        c.tpAtr = 3;
                        // With useAtr off, the tpAtr field is read as a percent, so 3 % of 100
                        // gives 103.
                        c.useAtr = false;
                      },
                      Side::Long, 100, 103},
        TakeProfitRow{"nearest_long",
                      [](StrategyConfig& c) {
                        c.tpPct = 1;
                        c.tpAtr = 3;
                      },
                      Side::Long, 100, 101},
        TakeProfitRow{"nearest_short",
                      [](StrategyConfig& c) {
                        c.tpPct = 5;
                        c.tpAtr = 1;
                      },
                      Side::Short, 100, 98},
        TakeProfitRow{"fib_extension_long",
                      [](StrategyConfig& c) {
                        c.useFib = true;
                        c.fibExt = 134;
                      },
                      Side::Long, 100, 116.8},
        TakeProfitRow{"fib_extension_short",
                      [](StrategyConfig& c) {
                        c.useFib = true;
                        c.fibExt = 134;
                      },
                      Side::Short, 100, 83.2},
        TakeProfitRow{"fib_extension_not_beyond_the_fill",
                      [](StrategyConfig& c) {
                        c.useFib = true;
                        c.fibExt = 134;
                      },
                      Side::Long, 120, std::nullopt},
        TakeProfitRow{"fib_extension_needs_the_switch", [](StrategyConfig& c) { c.fibExt = 134; }, Side::Long,
                      100, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lodrin
