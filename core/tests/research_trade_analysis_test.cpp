// Trade analysis: the context of marked trades, averages, the summary the recipes read, the CSV.
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/backtest.h"
#include "core/research/analysis_csv.h"
#include "core/research/mark_summary.h"
#include "core/research/trade_features.h"

namespace lodrin {
namespace {

constexpr std::int64_t kDay = 1704067200;  // 2024-01-01 00:00 UTC
constexpr std::int64_t kHour = 3600;

// Hourly bars of a rising wave: enough swings, crossings and volume changes for every indicator.
std::vector<Bar> waveBars(std::size_t n, std::int64_t start = kDay) {
  // `prev` starts at 40000, so the first bar is built from the same level the closes swing around.
  std::vector<Bar> bars(n);
  double prev = 40000;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i);
    // The close swings on two sines of different speed plus a drift of 2 per bar, which gives
    // swings, crossings and a slow rise.
    const double c = 40000 + 1500 * std::sin(x / 9) + 300 * std::sin(x / 2.3) + x * 2;
    // The values after the time are built from the previous close and the new one, widened by 40
    // either way; `10 + i % 7` repeats every 7 bars.
    bars[i] = Bar{start + static_cast<std::int64_t>(i) * kHour, prev, std::max(prev, c) + 40, std::min(prev, c) - 40, c,
                  10 + static_cast<double>(i % 7), 0};
    prev = c;
  }
  return bars;
}

// The exit comes one hour after the entry; fields not passed keep their defaults.
Trade trade(std::string id, std::string side, std::int64_t entryTime, double entry, double exit, double pnl) {
  Trade t;
  t.id = std::move(id);
  t.side = std::move(side);
  t.entryTime = entryTime;
  t.exitTime = entryTime + kHour;
  t.entry = entry;
  t.exit = exit;
  t.pnl = pnl;
  return t;
}

// A time before the first bar still maps to bar 0, and a time past the last bar maps to the last
// one; for example, one second before the second bar's time gives 0.
TEST(BarIndexAt, FindsTheLastBarAtOrBeforeTheTime) {
  const std::vector<Bar> bars = waveBars(5);
  struct Row {
    std::int64_t time;
    std::int64_t index;
  };
  for (const Row& r : std::vector<Row>{{kDay - 1, 0},
                                       {kDay, 0},
                                       {kDay + kHour - 1, 0},
                                       {kDay + 2 * kHour, 2},
                                       {kDay + 4 * kHour, 4},
                                       {kDay + 99 * kHour, 4}})
    EXPECT_EQ(barIndexAt(bars, r.time), r.index) << r.time;
  // With no bars there is no index, so the result is -1.
  EXPECT_EQ(barIndexAt({}, kDay), -1);
}

TEST(TradeFeatures, EmptyWithoutBarsOrTrades) {
  const std::vector<Trade> trades{trade("a", "long", kDay, 100, 101, 1)};
  // With no bars or no trades, no features are produced at all.
  EXPECT_TRUE(tradeFeatures({}, trades).empty());
  EXPECT_TRUE(tradeFeatures(waveBars(50), {}).empty());
}

TEST(TradeFeatures, TradesOutsideTheSeriesReadItsFirstAndLastBar) {
  const std::vector<Bar> bars = waveBars(200);
  const std::vector<Trade> trades{trade("early", "long", kDay - 86400, 0, 0, -1),
                                  trade("first", "long", kDay, 0, 0, -1),
                                  trade("late", "short", kDay + 500 * kHour, 0, 0, 1),
                                  trade("last", "short", kDay + 199 * kHour, 0, 0, 1)};
  const std::vector<TradeFeatures> f = tradeFeatures(bars, trades);
  ASSERT_EQ(f.size(), 4u);
  // `pair[0]` and `pair[1]` are neighbours in the result: early with first, and late with last.
  // Copying the id and time across means every other field must match, so a time outside the
  // series reads the edge bar.
  for (const TradeFeatures* pair : {&f[0], &f[2]}) {
    const TradeFeatures& a = pair[0];
    TradeFeatures b = pair[1];
    b.id = a.id;
    b.entryTime = a.entryTime;
    EXPECT_EQ(a, b) << a.id;
  }
  // Without an entry price the close of the bar is the reference price.
  EXPECT_DOUBLE_EQ(f[3].vwapDist, (bars[199].c - f[3].vwap) / f[3].vwap * 100);
  EXPECT_DOUBLE_EQ(f[0].volume, bars[0].v);
  EXPECT_DOUBLE_EQ(f[3].volume, bars[199].v);
}

// Both trades lie within the first 260 bars, so cutting the series there must leave their features
// unchanged; any reading that looked ahead would differ.
TEST(TradeFeatures, LaterBarsDoNotChangeTheContext) {
  const std::vector<Bar> bars = waveBars(400);
  const std::vector<Trade> trades{trade("a", "long", kDay + 120 * kHour, 40500, 40900, 5),
                                  trade("b", "short", kDay + 250 * kHour, 41000, 40800, 3)};
  const std::vector<TradeFeatures> cut = tradeFeatures(std::span(bars).first(260), trades);
  const std::vector<TradeFeatures> full = tradeFeatures(bars, trades);
  ASSERT_EQ(cut.size(), 2u);
  for (std::size_t i = 0; i < cut.size(); ++i) {
    // NaN never equals itself; compare field by field through the CSV text, which shows NaN as text.
    EXPECT_EQ(analysisCsv(std::span(cut).subspan(i, 1), std::nullopt), analysisCsv(std::span(full).subspan(i, 1), std::nullopt));
  }
}

TEST(TradeFeatures, PriceMoveInTheTradesFavour) {
  const std::vector<Bar> bars = waveBars(60);
  struct Row {
    const char* side;
    double entry, exit, pnlPct;
  };
  // The move is taken in the trade's favour: long 100 to 105 and short 100 to 95 are both +5, and
  // an entry of 0 gives 0 instead of dividing by zero.
  for (const Row& r : std::vector<Row>{{"long", 100, 105, 5}, {"short", 100, 95, 5}, {"long", 100, 95, -5}, {"short", 0, 95, 0}}) {
    const std::vector<Trade> t{trade("x", r.side, kDay + 40 * kHour, r.entry, r.exit, 0)};
    EXPECT_NEAR(tradeFeatures(bars, t)[0].pnlPct, r.pnlPct, 1e-12) << r.side << " " << r.entry << "→" << r.exit;
  }
}

TEST(TradeFeatures, OneBarSessionWithoutRangeHasNoZone) {
  // The last bar opens a new UTC day and has no range: its profile cannot tell a value area.
  std::vector<Bar> bars = waveBars(24, kDay - 23 * kHour);
  bars.back().h = bars.back().l = bars.back().o = bars.back().c;
  const std::vector<Trade> t{trade("x", "long", kDay, bars.back().c, bars.back().c, 0)};
  // "—" marks a trade with no value-area zone.
  EXPECT_EQ(tradeFeatures(bars, t)[0].zone, "—");
}

// Sets only the fields that the averages, the summary and the CSV read; the rest keep their
// defaults.
TradeFeatures feature(const char* side, double pnl, double vwapDist, const char* zone, double fib, double ema9Dist,
                      const char* pa) {
  TradeFeatures f;
  f.side = side;
  f.pnl = pnl;
  f.vwapDist = vwapDist;
  f.zone = zone;
  f.fib = fib;
  f.ema9Dist = ema9Dist;
  f.pa = pa;
  return f;
}

TEST(FeatureAverages, MeansAndSharesBySide) {
  // No features give the default averages.
  EXPECT_EQ(featureAverages({}), FeatureAverages{});
  std::vector<TradeFeatures> fs{feature("long", 1, 0.5, "vah", 60, 0.2, "qm"),
                                feature("long", -1, -0.5, "va", 0, -0.1, "fake"),
                                feature("short", 2, -1, "val", 30, -0.3, "—"),
                                feature("short", -2, 1, "vah", 90, 0.4, "flip")};
  // The mean RSI is (40 + 50 + 60 + 70) / 4 = 55.
  fs[0].rsi = 40, fs[1].rsi = 50, fs[2].rsi = 60, fs[3].rsi = 70;
  const FeatureAverages a = featureAverages(fs);
  EXPECT_EQ(a.n, 4);
  EXPECT_DOUBLE_EQ(a.rsi, 55);
  EXPECT_DOUBLE_EQ(a.fib, 60);  // the unknown position (0) is left out
  // Two of the four VWAP distances are positive, so 0.5; one zone of four is "va", so 0.25.
  EXPECT_DOUBLE_EQ(a.aboveVwap, 0.5);
  EXPECT_DOUBLE_EQ(a.inVa, 0.25);
  EXPECT_DOUBLE_EQ(a.brokeVa, 0.5);    // long above VAH, short below VAL
  EXPECT_DOUBLE_EQ(a.golden, 0.5);     // long at 60, short at 30
  EXPECT_DOUBLE_EQ(a.aboveEma9, 0.5);  // long above, short below
  EXPECT_DOUBLE_EQ(a.qmShare, 0.25);
  EXPECT_DOUBLE_EQ(a.fakeShare, 0.25);
  EXPECT_DOUBLE_EQ(a.flipShare, 0.25);
}

// A NaN reading makes the mean NaN; unlike a Fibonacci position of 0, it is not left out.
TEST(FeatureAverages, NanReadingsPropagate) {
  std::vector<TradeFeatures> fs{feature("long", 1, 0, "—", 0, 0, "—"), feature("long", 1, 0, "—", 0, 0, "—")};
  fs[1].adx = std::nan("");
  EXPECT_TRUE(std::isnan(featureAverages(fs).adx));
}

TEST(MarkSummary, TargetGroupFollowsTheMajorityWithTiesToWinners) {
  struct Row {
    std::vector<double> pnls;
    bool useWins;
    int n;
    double volWins;
  };
  // Ties go to winners. 2 wins against 2 losses picks the winners; a pnl of 0 counts as a loss; a
  // single win makes a group of one.
  for (const Row& r : std::vector<Row>{{{1, 2, -1, -2}, true, 2, 10},
                                       {{1, -1, -2, -3}, false, 3, 10},
                                       {{-1, 0, -3}, false, 3, 0},
                                       {{2}, true, 1, 10}}) {
    std::vector<TradeFeatures> fs;
    for (double p : r.pnls) {
      fs.push_back(feature("long", p, 0, "—", 0, 0, "—"));
      // Winners get volume 10 and the rest 8, so the winner volume is 10 whenever there are
      // winners.
      fs.back().volume = p > 0 ? 10 : 8;
    }
    const MarkSummary s = markSummary(fs, StrategyConfig{});
    EXPECT_EQ(s.useWins, r.useWins) << r.pnls.size();
    EXPECT_EQ(s.n, r.n);
    EXPECT_DOUBLE_EQ(s.volWins, r.volWins);
    // Volume confirms only when there are winners to average and at least one loss to compare
    // against.
    EXPECT_EQ(volumeConfirms(s), r.volWins > 0 && s.nLoss > 0) << "10 > 1.15 × 8";
  }
}

TEST(MarkSummary, SideMeansFallBackToTheGroupMean) {
  std::vector<TradeFeatures> fs{feature("long", 1, 0.3, "—", 0, 0, "—"), feature("long", 1, -0.2, "—", 0, 0, "—")};
  fs[0].rsi = 30, fs[1].rsi = 40;
  fs[0].macdHist = 1, fs[1].macdHist = 2;
  fs[0].cvd = 5, fs[0].cvdEma = 3, fs[1].cvd = 1, fs[1].cvdEma = 2;
  // Both trades are long, so the short means fall back to the group: RSI (30 + 40) / 2 = 35 and
  // histogram 1.5. CVD is above its EMA for one trade of two, giving a slope of 0.5.
  const MarkSummary s = markSummary(fs, StrategyConfig{});
  EXPECT_DOUBLE_EQ(s.rsiL, 35);
  EXPECT_DOUBLE_EQ(s.rsiS, 35);
  EXPECT_DOUBLE_EQ(s.histS, 1.5);
  EXPECT_EQ(s.nShort, 0);
  EXPECT_DOUBLE_EQ(s.aboveVwapShare, 0.5);
  EXPECT_DOUBLE_EQ(s.cvdSlope, 0.5);
  EXPECT_TRUE(hasReversionExtremes(s));  // longs at RSI 35
}

TEST(MarkSummary, Predicates) {
  struct Row {
    double adx, rsi, atrPct, hist;
    bool trend, lowVol, highVolTrend, macd;
  };
  // The rows sit on the predicates' edges: ADX 18 against 17.9 for trend context, and an ATR
  // percent of 0 that is not low volatility.
  for (const Row& r : std::vector<Row>{{18, 50, 0.5, 0.5, true, true, false, true},
                                       {17.9, 50, 0.9, 0.5, false, false, false, true},
                                       {25, 66, 0.9, 0.3, false, false, true, false},
                                       {25, 34.5, 0, -1, true, false, false, false},
                                       {13, 50, 0.85, 1, false, false, false, false}}) {
    MarkSummary s;
    s.adx = r.adx, s.rsi = r.rsi, s.atrPct = r.atrPct, s.macdHist = r.hist;
    // One long whose histogram equals the overall one, so MACD alignment sees the same sign on
    // both.
    s.nLong = 1, s.histL = r.hist;
    EXPECT_EQ(isTrendContext(s), r.trend) << r.adx << "/" << r.rsi;
    EXPECT_EQ(isLowVol(s), r.lowVol) << r.atrPct;
    EXPECT_EQ(isHighVolTrend(s), r.highVolTrend) << r.atrPct;
    EXPECT_EQ(isMacdAligned(s), r.macd) << r.hist;
  }
}

// `getline` drops a final empty line, so text that ends in a newline gives no empty last element.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A line with no semicolon counts as one field.
std::size_t fields(const std::string& line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + 1; }

TEST(AnalysisCsv, RowsAndTheAverageRow) {
  TradeFeatures f = feature("short", -12.34567, -0.1234, "val", 38.25, -0.5, "qm");
  f.id = "1714564800-short-1";
  f.entryTime = 1714564800;  // 2024-05-01 12:00 UTC
  f.entry = 60123.45;  // just below ...45 in binary, so one decimal gives ",4"
  f.macd = -1.23456, f.macdSignal = 0.5, f.macdHist = -1.73456;
  f.rsi = 44.444, f.volume = 1234.5, f.atr = 210.125, f.atrPct = 0.34951;
  f.adx = 21.5, f.plusDi = 18, f.minusDi = 25.125, f.vwap = 60200.04, f.cvd = -55.55, f.cvdEma = -50;
  f.poc = 60150, f.vah = 60300, f.val = 60100, f.fibMark = 38.2, f.pullback = "stronger", f.paDist = 0.25;
  f.compress = 42.26;
  const std::vector<TradeFeatures> fs{f, f, f};
  const std::vector<std::string> out = lines(analysisCsv(fs, featureAverages(fs)));
  // A header, three trade rows and the average row.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(fields(out[0]), 30u);
  // Each column has its own number of decimals and uses a comma. The exact halves 210.125, 25.125
  // and 38.25 come out as 210,13, 25,13 and 38,3, so ties round away from zero; -55.55 is slightly
  // less than that in binary and gives -55,5.
  EXPECT_EQ(out[1],
            "1714564800-short-1;short;2024-05-01T12:00:00.000Z;60123,4;-12,3457;-1,2346;0,5000;-1,7346;44,44;1234,50;"
            "210,13;0,350;21,50;18,00;25,13;60200,0;-0,123;-55,5;-50,0;60150,0;60300,0;60100,0;val;38,3;38,2;stronger;"
            "-0,500;qm;0,250;42,3");
  EXPECT_EQ(fields(out[4]), 27u);
  // The average row has 27 fields against the header's 30. It leaves the id, text and per-trade
  // price columns empty and fills only the averaged readings.
  EXPECT_EQ(out[4], "AVG;;;;;-1,2346;0,5000;-1,7346;44,44;1234,50;210,13;0,350;21,50;18,00;25,13;;-0,123;-55,5;;;;;;38,3;;;");
  // The text does not end in a newline.
  EXPECT_NE(analysisCsv(fs, std::nullopt).back(), '\n');
}

TEST(AnalysisCsv, HeaderAloneWithoutRowsOrAverages) {
  struct Row {
    std::size_t rows;
    bool averages;
    std::size_t lines;
  };
  const TradeFeatures f = feature("long", 1, 0, "—", 0, 0, "—");
  // The header always comes first. An average row is only added when there are trade rows, so zero
  // rows with averages is still one line.
  for (const Row& r : std::vector<Row>{{0, false, 1}, {0, true, 1}, {1, false, 2}, {1, true, 3}}) {
    const std::vector<TradeFeatures> fs(r.rows, f);
    std::optional<FeatureAverages> avg;
    if (r.averages) avg = featureAverages(fs);
    EXPECT_EQ(lines(analysisCsv(fs, avg)).size(), r.lines) << r.rows << " rows, averages " << r.averages;
  }
}

TEST(AnalysisCsv, TimesBefore1970AndNaNReadings) {
  TradeFeatures f = feature("long", 1, 0, "—", 0, 0, "—");
  f.entryTime = -1;
  f.rsi = std::nan("");
  const std::string row = lines(analysisCsv(std::vector{f}, std::nullopt))[1];
  // A time of -1 is written as the last second before the epoch rather than being rejected.
  EXPECT_NE(row.find(";1969-12-31T23:59:59.000Z;"), std::string::npos) << row;
  // A NaN reading is written as the text "NaN" between separators.
  EXPECT_NE(row.find(";NaN;"), std::string::npos) << row;
}

}  // namespace
}  // namespace lodrin
