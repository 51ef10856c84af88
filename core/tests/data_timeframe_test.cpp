#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/timeframe.h"

namespace lodrin {
namespace {

TEST(Timeframes, TableInOrderWithSecondsAndLabels) {
  struct Row {
    const char* id;
    std::int64_t seconds;
    const char* label;
  };
  const std::vector<Row> rows = {
      {"1m", 60, "1M"},        {"5m", 300, "5M"},     {"15m", 900, "15M"},   {"30m", 1800, "30M"},
      {"1h", 3600, "1H"},      {"2h", 7200, "2H"},    {"4h", 14400, "4H"},   {"8h", 28800, "8H"},
      {"12h", 43200, "12H"},   {"1d", 86400, "1D"},   {"1w", 604800, "1W"},
  };
  ASSERT_EQ(kTimeframes.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(kTimeframes[i].id, rows[i].id);
    EXPECT_EQ(kTimeframes[i].seconds, rows[i].seconds);
    EXPECT_EQ(kTimeframes[i].label, rows[i].label);
    EXPECT_EQ(timeframeSeconds(rows[i].id), rows[i].seconds);
  }
  EXPECT_EQ(timeframeSeconds("3h"), std::nullopt);
  EXPECT_EQ(findTimeframe("1M"), nullptr);  // ids are case-sensitive; "1M" is a label
}

TEST(SampleWindows, TableInOrderWithLabelsAndLengths) {
  struct Row {
    const char* id;
    const char* label;
    std::int64_t seconds;
  };
  const std::vector<Row> rows = {
      {"all", "Gesamt", 0},          {"1w", "1 Woche", 604800},    {"1m", "1 Monat", 2592000},
      {"3m", "3 Monate", 7776000},   {"6m", "6 Monate", 15724800}, {"1y", "1 Jahr", 31536000},
      {"custom", "Datum …", 0},
  };
  ASSERT_EQ(kSampleWindows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(kSampleWindows[i].id, rows[i].id);
    EXPECT_EQ(kSampleWindows[i].label, rows[i].label);
    EXPECT_EQ(kSampleWindows[i].seconds, rows[i].seconds);
  }
}

TEST(Timeframes, IntradayAndDefaultHtf) {
  struct Row {
    const char* tf;
    bool intraday;
    const char* htf;
  };
  const std::vector<Row> rows = {
      {"1m", true, "1h"},   {"5m", true, "1h"},   {"15m", true, "4h"},  {"30m", true, "4h"},
      {"1h", true, "4h"},   {"2h", true, "4h"},   {"4h", false, "1d"},  {"8h", false, "1d"},
      {"12h", false, "1d"}, {"1d", false, "1w"},  {"1w", false, "1w"},  {"", false, "1w"},
      {"7m", false, "1w"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(isIntraday(r.tf), r.intraday) << r.tf;
    EXPECT_EQ(defaultHtf(r.tf), r.htf) << r.tf;
  }
}

TEST(Timeframes, HigherTimeframes) {
  using V = std::vector<std::string>;
  struct Row {
    const char* tf;
    V expected;
  };
  const std::vector<Row> rows = {
      {"1w", {}},
      {"1d", {"1w"}},
      {"4h", {"8h", "12h", "1d", "1w"}},
      {"1m", {"5m", "15m", "30m", "1h", "2h", "4h", "8h", "12h", "1d", "1w"}},
      {"nope", {"1m", "5m", "15m", "30m", "1h", "2h", "4h", "8h", "12h", "1d", "1w"}},
  };
  for (const auto& r : rows) EXPECT_EQ(higherTimeframes(r.tf), r.expected) << r.tf;
}

TEST(Timeframes, HtfBarsNeeded) {
  struct Row {
    const char* tf;
    const char* htf;
    double length;
    std::int64_t expected;
  };
  const std::vector<Row> rows = {
      {"15m", "4h", 50, 928},     // 16 × 58
      {"4h", "4h", 50, 0},        // not larger
      {"1d", "4h", 50, 0},        // smaller
      {"4h", "4h", 500, 0},
      {"1h", "4h", 5, 112},       // length below 20 counts as 20: 4 × 28
      {"1h", "1d", 20.5, 684},    // 24 × 28.5
      {"4h", "1w", 50, 2436},     // 42 × 58
      {"4h", "bogus", 50, 0},     // unknown higher: the base itself
      {"bogus", "1m", 20, 1680},  // unknown base: 1 second
      {"1m", "1w", 1e308, 9007199254740992},  // found by fuzzing: saturates instead of overflowing
  };
  for (const auto& r : rows)
    EXPECT_EQ(htfBarsNeeded(r.tf, r.htf, r.length), r.expected) << r.tf << " under " << r.htf;
}

}  // namespace
}  // namespace lodrin
