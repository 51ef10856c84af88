// Setup evaluation, Heikin-Ashi arming and the signal exit on hand-set indicator series.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/engine/config.h"
#include "core/engine/signals.h"
#include "core/tests/engine_fixtures.h"

namespace lodrin {
namespace {

using namespace lodrin::testing;

// Length of every hand-set series and bar vector in this file.
constexpr std::size_t kN = 50;
// The bar each case evaluates; bars below it give the previous values that crosses and lookbacks
// compare against.
constexpr std::size_t kBar = 40;

// Evaluates bar i of `bars` under the normalised `cfg` with series `s`.
std::optional<Setup> evaluate(const std::vector<Bar>& bars, const StrategyConfig& cfg, const PreparedSeries& s,
                              std::size_t i, HaArming* arming = nullptr) {
  // evaluateSetup reads a normalized config through SignalInputs, so each helper call normalizes
  // its raw config first.
  const StrategyConfig normalized = normalizeConfig(cfg);
  // When the caller passes no arming state, a fresh local one is used, so each call starts
  // unarmed.
  HaArming local;
  return evaluateSetup(SignalInputs{bars, normalized, s}, i, arming ? *arming : local);
}

// Turns the optional setup into "long", "short" or "none", so failed expectations print a readable
// side.
std::string sideOf(const std::optional<Setup>& s) {
  if (!s) return "none";
  return s->side == Side::Long ? "long" : "short";
}

// emaSeries takes ranges of bars on which the fast EMA sits above the slow one. {{kBar, kN}} gives
// a cross up at kBar, {{0, kBar}} a cross down at kBar, and {{0, kN}} no cross at all.
TEST(EvaluateSetup, EmaCrossGivesLongOrShortAndNeedsFiniteValues) {
  const auto bars = quietBars(kN);
  auto cfg = emaOnly();
  EXPECT_EQ(sideOf(evaluate(bars, cfg, emaSeries(kN, {{kBar, kN}}), kBar)), "long");
  EXPECT_EQ(sideOf(evaluate(bars, cfg, emaSeries(kN, {{0, kBar}}), kBar)), "short");
  EXPECT_EQ(sideOf(evaluate(bars, cfg, emaSeries(kN, {{0, kN}}), kBar)), "none");
  auto s = emaSeries(kN, {{kBar, kN}});
  // The cross compares bar kBar − 1 with kBar, so a NaN on the previous slow value is enough to
  // lose the setup.
  s.emaSlow[kBar - 1] = kNaN;
  EXPECT_EQ(sideOf(evaluate(bars, cfg, s, kBar)), "none");
  // Turning off the upward cross direction drops the long that the same series gave above.
  cfg.emaCrossUp = false;
  EXPECT_EQ(sideOf(evaluate(bars, cfg, emaSeries(kN, {{kBar, kN}}), kBar)), "none");
  // Bar 0 has no previous bar to cross from.
  EXPECT_EQ(sideOf(evaluate(bars, emaOnly(), emaSeries(kN, {{0, kN}}), 0)), "none");  // bar 0 never

  const auto setup = evaluate(bars, emaOnly(), emaSeries(kN, {{kBar, kN}}), kBar);
  ASSERT_TRUE(setup);
  // An EMA-cross setup records its own bar, enters on the next open, and carries its stop as an
  // ATR multiple (2 under emaOnly) rather than as a price.
  EXPECT_EQ(setup->setupI, kBar);
  EXPECT_EQ(setup->mode, EntryMode::NextOpen);
  EXPECT_FALSE(setup->stopPx);
  EXPECT_EQ(setup->stopAtr, 2);
}

// With both families on, the cross from one family only counts while the other family's state
// agrees. The MACD line sits at −1 against a signal of 0 until it crosses up at kBar + 3, while
// fast is still above slow.
TEST(EvaluateSetup, StateConfirmationOfEmaAndMacd) {
  const auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.useMacd = true;
  auto s = emaSeries(kN, {{kBar, kN}});
  s.macdLine.assign(kN, -1.0);
  s.macdSignal.assign(kN, 0.0);
  // EMA cross up while the MACD line is below its signal: dropped.
  EXPECT_EQ(sideOf(evaluate(bars, cfg, s, kBar)), "none");
  // A later MACD cross up while fast > slow: long.
  for (std::size_t i = kBar + 3; i < kN; ++i) s.macdLine[i] = 1.0;
  EXPECT_EQ(sideOf(evaluate(bars, cfg, s, kBar + 3)), "long");
  // A non-finite MACD value suppresses the bar's setup.
  s.macdSignal[kBar + 2] = kNaN;
  EXPECT_EQ(sideOf(evaluate(bars, cfg, s, kBar + 3)), "none");
}

// One gate case: apply changes the config, bars or series, and upCross and downCross hold the side
// expected after an EMA cross up or down at kBar.
struct GateRow {
  const char* name;
  void (*apply)(StrategyConfig&, std::vector<Bar>&, PreparedSeries&);
  const char* upCross;    // outcome of a cross up
  const char* downCross;  // outcome of a cross down
};

class Gates : public ::testing::TestWithParam<GateRow> {};

// Each row is run once with a cross up and once with a cross down, on fresh bars and series each
// time.
TEST_P(Gates, FilterTheSides) {
  const auto& row = GetParam();
  for (bool up : {true, false}) {
    auto bars = quietBars(kN);
    auto cfg = emaOnly();
    auto s = up ? emaSeries(kN, {{kBar, kN}}) : emaSeries(kN, {{0, kBar}});
    row.apply(cfg, bars, s);
    EXPECT_EQ(sideOf(evaluate(bars, cfg, s, kBar)), up ? row.upCross : row.downCross) << (up ? "up" : "down");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Gates,
    ::testing::Values(
        GateRow{"none", [](StrategyConfig&, std::vector<Bar>&, PreparedSeries&) {}, "long", "short"},
        GateRow{"slope_without_trend_blocks_shorts",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries&) { c.shortNeedsDownSlope = true; }, "long",
                "none"},
        GateRow{"trend_filter_close_above",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // A trend EMA of 99 lies below the quiet close of 100, so longs pass and shorts
                  // are blocked.
                  c.useTrend = true;
                  s.emaTrend.assign(kN, 99.0);
                },
                "long", "none"},
        GateRow{"falling_trend_allows_slope_short",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // The trend EMA is 102 five bars back (slopeLookback) and 101 now, so it falls.
                  // The close of 100 below it lets the short through and blocks the long.
                  c.useTrend = true;
                  c.shortNeedsDownSlope = true;
                  c.slopeLookback = 5;
                  s.emaTrend.assign(kN, 101.0);
                  s.emaTrend[kBar - 5] = 102;
                },
                "none", "short"},
        GateRow{"negative_funding_blocks_long",
                [](StrategyConfig& c, std::vector<Bar>& b, PreparedSeries&) {
                  // A negative funding value on the setup bar blocks the long but not the short,
                  // even with a wide fundingMax.
                  c.useFundingFilter = true;
                  c.fundingMax = 0.03;
                  b[kBar].f = -0.0005;
                },
                "none", "short"},
        GateRow{"funding_within_limit",
                [](StrategyConfig& c, std::vector<Bar>& b, PreparedSeries&) {
                  c.useFundingFilter = true;
                  // A small positive funding value under the config's limit leaves both sides
                  // open.
                  b[kBar].f = 0.0002;
                },
                "long", "short"},
        GateRow{"adx_gate_below",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // ADX 19 against adxMin 20 blocks both sides; the adx_gate_passed row shows that
                  // exactly 20 passes, so the gate is inclusive.
                  c.useAdx = true;
                  c.adxMin = 20;
                  s.adx.assign(kN, 19.0);
                },
                "none", "none"},
        GateRow{"adx_gate_not_finite",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.useAdx = true;
                  c.adxMin = 20;
                  // A NaN ADX fails the gate rather than being skipped.
                  s.adx.assign(kN, kNaN);
                },
                "none", "none"},
        GateRow{"adx_gate_passed",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.useAdx = true;
                  c.adxMin = 20;
                  s.adx.assign(kN, 20.0);
                },
                "long", "short"},
        GateRow{"htf_bias_zero",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // A higher-timeframe bias of 0 blocks both sides; 1 (the next row) lets only
                  // longs through.
                  c.useHtfBias = true;
                  s.htf.assign(kN, 0);
                },
                "none", "none"},
        GateRow{"htf_bias_bullish",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.useHtfBias = true;
                  s.htf.assign(kN, 1);
                },
                "long", "none"},
        GateRow{"rvol_below_minimum",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // Relative volume of 1.4 blocks both sides and 1.5 passes both, so the minimum
                  // under this config lies above 1.4, with 1.5 accepted.
                  c.useRvol = true;
                  s.rvol.assign(kN, 1.4);
                },
                "none", "none"},
        GateRow{"rvol_not_finite",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // A NaN relative volume blocks, as the NaN ADX did.
                  c.useRvol = true;
                  s.rvol.assign(kN, kNaN);
                },
                "none", "none"},
        GateRow{"rvol_enough",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.useRvol = true;
                  s.rvol.assign(kN, 1.5);
                },
                "long", "short"},
        GateRow{"no_family_on",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries&) { c.useEma = false; }, "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// `before` on the bars up to kBar − 1, `at` from kBar on.
template <class T>
std::vector<T> step(T before, T at) {
  // Builds a series that jumps from `before` to `at` exactly at kBar, so comparing bar kBar − 1
  // with kBar sees the crossing on the bar under test.
  std::vector<T> v(kN, before);
  for (std::size_t i = kBar; i < kN; ++i) v[i] = at;
  return v;
}

// One family-trigger case: apply switches a family on and shapes its inputs, and expected is the
// side at kBar.
struct TriggerRow {
  const char* name;
  void (*apply)(StrategyConfig&, std::vector<Bar>&, PreparedSeries&);
  const char* expected;
};

class FamilyTriggers : public ::testing::TestWithParam<TriggerRow> {};

TEST_P(FamilyTriggers, FireOnTheirOwnRule) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  // The EMA family is switched off so that only the row's own family can produce the setup;
  // emaSeries(kN) supplies the remaining series with no cross.
  cfg.useEma = false;
  auto s = emaSeries(kN);
  row.apply(cfg, bars, s);
  EXPECT_EQ(sideOf(evaluate(bars, cfg, s, kBar)), row.expected);
}

using C = StrategyConfig;
using B = std::vector<Bar>;
using S = PreparedSeries;

INSTANTIATE_TEST_SUITE_P(
    Rows, FamilyTriggers,
    ::testing::Values(
        TriggerRow{"vwap_cross_up", [](C& c, B&, S& s) { c.useVwap = true; s.vwap = step(100.5, 99.5); }, "long"},
        TriggerRow{"vwap_cross_down", [](C& c, B&, S& s) { c.useVwap = true; s.vwap = step(99.5, 100.5); }, "short"},
        TriggerRow{"vwap_adx_reaches_gate",
                   [](C& c, B&, S& s) {
                     // VWAP lies below the close throughout, so there is no cross. The long still
                     // fires on the bar where ADX first reaches the gate of 20.
                     c.useVwap = c.useAdx = true;
                     c.adxMin = 20;
                     s.vwap.assign(kN, 99.0);
                     s.adx = step(19.0, 21.0);
                   },
                   "long"},
        TriggerRow{"cvd_cross_up",
                   [](C& c, B&, S& s) {
                     // CVD moves from below its EMA of 1 to above it at kBar.
                     c.useCvd = true;
                     s.cvd = step(0.0, 2.0);
                     s.cvdEma.assign(kN, 1.0);
                   },
                   "long"},
        TriggerRow{"vp_break_above_vah",
                   [](C& c, B& b, S& s) {
                     // Previous close 99.9 sits below the value-area high of 99.95 and the current
                     // close of 100 is above it: a break upward.
                     c.useVp = true;
                     b[kBar - 1].c = 99.9;
                     s.vpVah.assign(kN, 99.95);
                     s.vpVal.assign(kN, 90.0);
                     s.vpPoc.assign(kN, 95.0);
                   },
                   "long"},
        TriggerRow{"vp_break_below_val",
                   [](C& c, B& b, S& s) {
                     // Previous close 100.1 is above the value-area low of 100.05 and the close of
                     // 100 is below it: a break downward.
                     c.useVp = true;
                     b[kBar - 1].c = 100.1;
                     s.vpVah.assign(kN, 110.0);
                     s.vpVal.assign(kN, 100.05);
                     s.vpPoc.assign(kN, 105.0);
                   },
                   "short"},
        TriggerRow{"fib_touch_of_the_half",
                   [](C& c, B& b, S& s) {
                     c.useFib = true;
                     b[kBar].o = 99.95;  // a rising bar at the 50 % level of 90..110
                     s.swingLow.assign(kN, 90.0);
                     s.swingHigh.assign(kN, 110.0);
                     s.fibEma.assign(kN, 99.0);
                   },
                   "long"},
        TriggerRow{"fib_half_needs_wide",
                   [](C& c, B& b, S& s) {
                     c.useFib = true;
                     // The same touch of the 50 % level fires nothing once fibWide is off.
                     c.fibWide = false;
                     b[kBar].o = 99.95;
                     s.swingLow.assign(kN, 90.0);
                     s.swingHigh.assign(kN, 110.0);
                     s.fibEma.assign(kN, 99.0);
                   },
                   "none"},
        TriggerRow{"fib_short_below_ema",
                   [](C& c, B& b, S& s) {
                     c.useFib = true;
                     // A falling bar (open 100.05, close 100) at the 50 % level with the fib EMA
                     // of 101 above gives the short.
                     b[kBar].o = 100.05;
                     s.swingLow.assign(kN, 90.0);
                     s.swingHigh.assign(kN, 110.0);
                     s.fibEma.assign(kN, 101.0);
                   },
                   "short"},
        TriggerRow{"pa_fakeout_code",
                   [](C& c, B&, S& s) {
                     c.usePa = true;
                     // Long code 2 from kBar on. The QML levels are NaN so they cannot fire, and
                     // the next row shows paFake controls this code.
                     s.paLong = step<std::int8_t>(0, 2);
                     s.paShort.assign(kN, 0);
                     s.paQml.assign(kN, kNaN);
                     s.paIqml.assign(kN, kNaN);
                   },
                   "long"},
        TriggerRow{"pa_code_switched_off",
                   [](C& c, B&, S& s) {
                     c.usePa = true;
                     c.paFake = false;
                     s.paLong = step<std::int8_t>(0, 2);
                     s.paShort.assign(kN, 0);
                     s.paQml.assign(kN, kNaN);
                     s.paIqml.assign(kN, kNaN);
                   },
                   "none"},
        TriggerRow{"bollinger_bounce",
                   [](C& c, B& b, S& s) {
                     c.useBb = true;
                     // A rising bar (open 99.95, close 100) as the lower band steps from 100.05
                     // down to 99.9 is read as a bounce off the lower band.
                     b[kBar].o = 99.95;
                     s.bbLower = step(100.05, 99.9);
                     s.bbUpper.assign(kN, 110.0);
                     s.bbMid.assign(kN, 105.0);
                   },
                   "long"},
        TriggerRow{"supertrend_flip", [](C& c, B&, S& s) { c.useSt = true; s.stDir = step<std::int8_t>(-1, 1); }, "long"},
        TriggerRow{"cci_falls_below_buy", [](C& c, B&, S& s) { c.useCci = true; s.cci = step(-90.0, -110.0); }, "long"},
        TriggerRow{"cci_rises_above_sell", [](C& c, B&, S& s) { c.useCci = true; s.cci = step(90.0, 110.0); }, "short"},
        TriggerRow{"stoch_leaves_oversold", [](C& c, B&, S& s) { c.useStoch = true; s.stochK = step(15.0, 25.0); }, "long"},
        TriggerRow{"stoch_leaves_overbought", [](C& c, B&, S& s) { c.useStoch = true; s.stochK = step(85.0, 75.0); }, "short"},
        TriggerRow{"wavetrend_cross_below_zero",
                   [](C& c, B&, S& s) {
                     // wt1 crosses above wt2 while both are below zero: long. The next row shows
                     // that the same upward cross above zero gives no setup.
                     c.useWt = true;
                     s.wt1 = step(-30.0, -10.0);
                     s.wt2.assign(kN, -20.0);
                   },
                   "long"},
        TriggerRow{"wavetrend_cross_above_zero_ignored",
                   [](C& c, B&, S& s) {
                     c.useWt = true;
                     s.wt1 = step(10.0, 30.0);
                     s.wt2.assign(kN, 20.0);
                   },
                   "none"},
        TriggerRow{"price_ema_cross", [](C& c, B&, S& s) { c.usePriceEma = true; s.priceEma = step(100.5, 99.5); }, "long"},
        TriggerRow{"ensemble_enter", [](C& c, B&, S& s) { c.useEnsemble = true; s.ensemble = step(0.4, 0.6); }, "long"},
        TriggerRow{"ensemble_exit", [](C& c, B&, S& s) { c.useEnsemble = true; s.ensemble = step(0.6, 0.4); }, "short"},
        TriggerRow{"pullback_rsi_turn",
                   [](C& c, B& b, S& s) {
                     // A rising bar, RSI turning up from 25 to 28, and the MACD line above its
                     // signal together make the pullback long.
                     c.usePullback = true;
                     b[kBar].o = 99.95;
                     s.rsi = step(25.0, 28.0);
                     s.macdLine.assign(kN, 1.0);
                     s.macdSignal.assign(kN, 0.0);
                   },
                   "long"},
        TriggerRow{"atr_break_up",
                   [](C& c, B& b, S& s) {
                     c.useAtrBreak = true;
                     // Against the quiet level of 100, a close of 101.5 is 3 ATRs of 0.5 and
                     // fires. 100.9, only 1.8 ATRs in the next row, does not.
                     b[kBar].c = 101.5;
                     s.atr.assign(kN, 0.5);
                   },
                   "long"},
        TriggerRow{"atr_break_too_small",
                   [](C& c, B& b, S& s) {
                     c.useAtrBreak = true;
                     b[kBar].c = 100.9;
                     s.atr.assign(kN, 0.5);
                   },
                   "none"},
        TriggerRow{"obv_cross_down",
                   [](C& c, B&, S& s) {
                     // OBV drops from above its EMA of 1 to below it: short.
                     c.useObv = true;
                     s.obv = step(2.0, 0.0);
                     s.obvEma.assign(kN, 1.0);
                   },
                   "short"},
        TriggerRow{"fair_value_gap",
                   [](C& c, B&, S& s) {
                     c.useFvg = true;
                     // Flag families fire on a flag that appears at kBar: fair value gap long, and
                     // breaker, divergence and sweep as their rows set them.
                     s.fvgL = step<std::int8_t>(0, 1);
                     s.fvgS.assign(kN, 0);
                   },
                   "long"},
        TriggerRow{"breaker",
                   [](C& c, B&, S& s) {
                     c.useBreaker = true;
                     s.brL.assign(kN, 0);
                     s.brS = step<std::int8_t>(0, 1);
                   },
                   "short"},
        TriggerRow{"divergence",
                   [](C& c, B&, S& s) {
                     c.useDiv = true;
                     s.divL = step<std::int8_t>(0, 1);
                     s.divS.assign(kN, 0);
                   },
                   "long"},
        TriggerRow{"sweep",
                   [](C& c, B&, S& s) {
                     c.useSweep = true;
                     s.sweepLong.assign(kN, 0);
                     s.sweepShort = step<std::int8_t>(0, 1);
                   },
                   "short"},
        TriggerRow{"rvol_breakout",
                   [](C& c, B& b, S& s) {
                     // Relative volume fires a setup on its own, not only as a gate: rvol 2.0 with
                     // a close of 100.2 gives a long.
                     c.useRvol = true;
                     b[kBar].c = 100.2;
                     s.rvol.assign(kN, 2.0);
                   },
                   "long"}),
    [](const auto& info) { return std::string(info.param.name); });

// One regime case: the family tried (RSI if rsiFamily, else Donchian), the ADX value on every bar,
// and the expected side.
struct RegimeRow {
  const char* name;
  bool rsiFamily;  // else the Donchian family
  double adx;
  const char* expected;
};

class Regime : public ::testing::TestWithParam<RegimeRow> {};

TEST_P(Regime, CancelsTheGroupThatDoesNotFitTheMarket) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  StrategyConfig cfg = emaOnly();
  cfg.useEma = false;
  // With regimeAdx at 22, ADX 25 cancels the RSI family and ADX 15 cancels Donchian. ADX 22 keeps
  // Donchian, so the trend side of the threshold is inclusive, and a NaN ADX leaves the RSI family
  // alone.
  cfg.useRegime = true;
  cfg.regimeAdx = 22;
  PreparedSeries s = emaSeries(kN);
  s.adx.assign(kN, row.adx);
  if (row.rsiFamily) {
    cfg.useRsi = true;
    s.rsi.assign(kN, 40.0);
    s.rsi[kBar] = 29;  // enters the oversold zone
  } else {
    cfg.useDonchian = true;
    // An upper channel of 99.5 below the close of 100 is the Donchian breakout up.
    s.donchianUpper.assign(kN, 99.5);
    s.donchianLower.assign(kN, 90.0);
  }
  EXPECT_EQ(sideOf(evaluate(bars, cfg, s, kBar)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Regime,
                         ::testing::Values(RegimeRow{"rsi_in_trend", true, 25, "none"},
                                           RegimeRow{"rsi_in_range", true, 15, "long"},
                                           RegimeRow{"donchian_in_range", false, 15, "none"},
                                           RegimeRow{"donchian_in_trend", false, 22, "long"},
                                           RegimeRow{"adx_unknown_keeps_rsi", true, kNaN, "long"}),
                         [](const auto& info) { return std::string(info.param.name); });

// haSeries(kN, {kBar}) marks kBar as a valid Heikin-Ashi candle. Its setup enters on an EMA touch,
// and it carries no price stop while haStopEma is unset.
TEST(EvaluateSetup, HeikinAshiSetupCarriesItsEntryModeAndStopEma) {
  const auto bars = quietBars(kN);
  auto cfg = haOnly();
  auto s = haSeries(kN, {kBar});
  auto setup = evaluate(bars, cfg, s, kBar);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->mode, EntryMode::EmaTouch);
  EXPECT_FALSE(setup->stopPx);
  EXPECT_FALSE(evaluate(bars, cfg, s, kBar + 1));  // the wick below the EMA fails the whole-candle test

  // Once haStopEma is set, the setup's stop price is read from the haStopEma series, here 97.
  cfg.haStopEma = 5;
  s.haStopEma.assign(kN, 97.0);
  setup = evaluate(bars, cfg, s, kBar);
  ASSERT_TRUE(setup);
  ASSERT_TRUE(setup->stopPx);
  EXPECT_EQ(*setup->stopPx, 97.0);

  cfg.haFullBody = false;  // the close beyond the EMA alone now suffices
  cfg.haNoWickOpen = false;
  EXPECT_TRUE(evaluate(bars, cfg, s, kBar + 1));
  cfg.haCloseBeyond = false;  // with neither rule there is no HA setup
  EXPECT_FALSE(evaluate(bars, cfg, s, kBar + 1));
}

// The HA candles agree with a long but give no HA setup of their own. The EMA cross that fires
// keeps its own next-open entry rather than the HA entry mode.
TEST(EvaluateSetup, NonHaFamilyKeepsNextOpenWhenHaIsOn) {
  const auto bars = quietBars(kN);
  auto cfg = haOnly();
  cfg.useEma = true;
  auto s = haSeries(kN, {});  // bullish HA candles (state agrees) but no valid HA setup
  const auto ema = emaSeries(kN, {{kBar, kN}});
  s.emaFast = ema.emaFast;
  s.emaSlow = ema.emaSlow;
  const auto setup = evaluate(bars, cfg, s, kBar);
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->mode, EntryMode::NextOpen);
}

// armHeikinAshi runs before evaluateSetup on every bar, so the bar's own close can arm or disarm
// before its candle is judged. Bars kBar − 1 to kBar + 4 are walked with one arming state.
TEST(HeikinAshiArming, BreakFirstCountsOnlyTheFirstCandleAfterABreak) {
  auto bars = quietBars(kN);
  auto cfg = haOnly();
  cfg.haBreakFirst = true;
  const StrategyConfig normalized = normalizeConfig(cfg);
  auto s = haSeries(kN, {kBar, kBar + 1, kBar + 4});
  s.haSignalEma.assign(kN, 99.0);  // closes of 100 sit above it ...
  bars[kBar - 1].c = 98;           // ... after a close below it: the break is on bar kBar
  bars[kBar + 2].c = 98.5;         // back below (disarms nothing already disarmed)
  const SignalInputs in{bars, normalized, s};
  HaArming arming;
  std::vector<std::string> sides;
  // The loop walks in time order with the same HaArming object; evaluating out of order would
  // leave the arming state wrong for later bars.
  for (std::size_t t = kBar - 1; t <= kBar + 4; ++t) {
    armHeikinAshi(in, t, arming);
    sides.push_back(sideOf(evaluateSetup(in, t, arming)));
  }
  // kBar: break + valid candle; kBar + 1: second valid candle, no new break; kBar + 3: new break
  // up; kBar + 4: valid candle again.
  EXPECT_EQ(sides, (std::vector<std::string>{"none", "long", "none", "none", "none", "long"}));
}

// A close back through the signal EMA disarms the armed side on that same bar, before the valid
// candle there is evaluated.
TEST(HeikinAshiArming, CloseBackBeyondTheEmaDisarms) {
  auto bars = quietBars(kN);
  auto cfg = haOnly();
  cfg.haBreakFirst = true;
  const StrategyConfig normalized = normalizeConfig(cfg);
  auto s = haSeries(kN, {kBar + 1});
  s.haSignalEma.assign(kN, 99.0);
  bars[kBar - 1].c = 98;
  bars[kBar].c = 100;  // break up: armed
  bars[kBar + 1].c = 98.9;  // below the EMA again: disarmed before the valid candle is evaluated
  const SignalInputs in{bars, normalized, s};
  HaArming arming;
  // The close of 100 after 98, with the EMA at 99, is the break up that arms longs.
  armHeikinAshi(in, kBar, arming);
  EXPECT_TRUE(arming.longArmed);
  EXPECT_FALSE(arming.shortArmed);
  // The close of 98.9 is back below the EMA: longs disarm and shorts arm, so the valid long candle
  // at kBar + 1 gives nothing.
  armHeikinAshi(in, kBar + 1, arming);
  EXPECT_FALSE(arming.longArmed);
  EXPECT_TRUE(arming.shortArmed);  // that close crossed down through the EMA
  EXPECT_FALSE(evaluateSetup(in, kBar + 1, arming));
}

// Runs once with only useBos and once with only useChoch, so the veto on each side can be compared
// between the two switches.
TEST(EvaluateSetup, BreakOfStructureVetoIsAsymmetric) {
  const auto bars = quietBars(kN);
  for (bool useBos : {true, false}) {
    auto cfg = emaOnly();
    cfg.useBos = useBos;
    cfg.useChoch = !useBos;
    auto up = emaSeries(kN, {{kBar, kN}});
    auto down = emaSeries(kN, {{0, kBar}});
    // Both structure series are zeroed first, so only the single flag set below can act.
    for (auto* s : {&up, &down}) {
      s->bos.assign(kN, 0);
      s->choch.assign(kN, 0);
    }
    up.bos[kBar] = -1;   // a bearish break drops a long under either switch
    down.bos[kBar] = 1;  // a bullish one drops a short only under useBos
    EXPECT_EQ(sideOf(evaluate(bars, cfg, up, kBar)), "none") << useBos;
    EXPECT_EQ(sideOf(evaluate(bars, cfg, down, kBar)), useBos ? "none" : "short") << useBos;
  }
}

// One exit case: apply sets the family and its series, and longExits and shortExits say whether
// oppositeSignal reports against a held long or a held short at kBar.
struct ExitRow {
  const char* name;
  void (*apply)(StrategyConfig&, std::vector<Bar>&, PreparedSeries&);
  bool longExits;
  bool shortExits;
};

class OppositeSignal : public ::testing::TestWithParam<ExitRow> {};

// oppositeExit is on by default here, the EMA family is off, and each row switches on the family
// under test.
TEST_P(OppositeSignal, ReportsAgainstTheHeldSide) {
  const auto& row = GetParam();
  auto bars = quietBars(kN);
  auto cfg = emaOnly();
  cfg.useEma = false;
  cfg.oppositeExit = true;
  auto s = emaSeries(kN);
  row.apply(cfg, bars, s);
  const StrategyConfig normalized = normalizeConfig(cfg);
  const SignalInputs in{bars, normalized, s};
  // oppositeSignal is asked once for each held side on the same bar.
  EXPECT_EQ(oppositeSignal(in, kBar, Side::Long), row.longExits);
  EXPECT_EQ(oppositeSignal(in, kBar, Side::Short), row.shortExits);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OppositeSignal,
    ::testing::Values(
        ExitRow{"ema_cross_down",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.useEma = true;
                  c.emaCrossDown = false;  // direction switches do not apply to exits
                  // A cross down at kBar exits a held long and never a held short.
                  s = emaSeries(kN, {{0, kBar}});
                },
                true, false},
        ExitRow{"switched_off",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.useEma = true;
                  // With oppositeExit off, even the cross down reports nothing for either side.
                  c.oppositeExit = false;
                  s = emaSeries(kN, {{0, kBar}});
                },
                false, false},
        ExitRow{"rsi_at_50",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // An RSI sitting at 50 is reported against both held sides.
                  c.useRsi = true;
                  s.rsi.assign(kN, 50.0);
                },
                true, true},
        ExitRow{"donchian_mid",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.useDonchian = true;
                  s.donchianUpper.assign(kN, 104.0);
                  s.donchianLower.assign(kN, 98.0);  // mid 101 above the close of 100
                },
                true, false},
        ExitRow{"price_ema_buffer",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.usePriceEma = true;
                  // emaExitPct is a buffer in percent around the price EMA. At 100.5, the close of
                  // 100 lies within 1 %, so nothing exits. At 101.5 in the next row, the close is
                  // about 1.5 % below, beyond the buffer, so a long exits.
                  c.emaExitPct = 1;
                  s.priceEma.assign(kN, 100.5);  // 100 is inside the 1 % buffer
                },
                false, false},
        ExitRow{"price_ema_beyond_buffer",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.usePriceEma = true;
                  c.emaExitPct = 1;
                  s.priceEma.assign(kN, 101.5);
                },
                true, false},
        ExitRow{"supertrend_direction",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  c.useSt = true;
                  // A Supertrend direction of −1 exits a held long only.
                  s.stDir.assign(kN, -1);
                },
                true, false},
        ExitRow{"choch_counts_under_bos",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // A bullish CHoCH flag counts as an exit signal under useBos, closing a held
                  // short.
                  c.useBos = true;
                  s.bos.assign(kN, 0);
                  s.choch.assign(kN, 0);
                  s.choch[kBar] = 1;
                },
                false, true},
        ExitRow{"bollinger_has_no_exit",
                [](StrategyConfig& c, std::vector<Bar>&, PreparedSeries& s) {
                  // The close of 100 is far below a middle band of 200, yet the Bollinger family
                  // reports no exit for either side.
                  c.useBb = true;
                  s.bbMid.assign(kN, 200.0);
                  s.bbUpper.assign(kN, 210.0);
                  s.bbLower.assign(kN, 190.0);
                },
                false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lodrin
