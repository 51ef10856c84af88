// The committed datasets/ folder: what the coverage report states is what the files decode to, the
// built-in series equals the committed CSV, and the base series come from the right files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/base_series.h"
#include "core/data/builtin_dataset.h"
#include "core/data/coverage.h"
#include "core/data/day.h"
#include "core/data/series.h"
#include "core/data/timeframe.h"

namespace lodrin {
namespace {

// LODRIN_SOURCE_DIR points the tests at the datasets folder inside the source tree, so they read
// the committed files.
const std::string kDir = std::string(LODRIN_SOURCE_DIR) + "/datasets";

// Strips only spaces, and only at the ends; for example, " 5m " becomes "5m", and an empty or
// all-space cell becomes "".
std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  const auto b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Rows of the report's series table by series name: each cell under its header.
std::map<std::string, std::map<std::string, std::string>> reportTable() {
  // If the report cannot be opened, the loop never runs and the map comes back empty, so the first
  // ASSERT on a series fails.
  std::ifstream in(kDir + "/COVERAGE.md");
  std::map<std::string, std::map<std::string, std::string>> rows;
  std::vector<std::string> header;
  std::string line;
  while (std::getline(in, line)) {
    // Lines are skipped until the first one that starts with "| Reihe |"; after that, the first
    // line that does not start with a pipe ends the table.
    if (line.rfind("| Reihe |", 0) != 0 && header.empty()) continue;
    if (line.empty() || line[0] != '|') {
      if (!header.empty()) break;
      continue;
    }
    std::vector<std::string> cells;
    // Dropping the leading pipe means getline yields one cell per column, with no empty trailing
    // cell after the last pipe.
    std::stringstream ss(line.substr(1));
    std::string cell;
    while (std::getline(ss, cell, '|')) cells.push_back(trim(cell));
    if (header.empty()) {
      header = cells;
      continue;
    }
    // The markdown separator row starts with dashes and carries no data.
    if (cells[0].rfind("---", 0) == 0) continue;
    // Each row is keyed by its first cell, and cells beyond the header's width are ignored.
    for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i) rows[cells[0]][header[i]] = cells[i];
  }
  return rows;
}

std::string dateTime(std::int64_t t) {
  char buf[8];
  // The time of day comes from t modulo one day; for example, 1700000000 leaves 80000 seconds,
  // giving "22:13". buf holds "HH:MM" plus the terminator.
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(t % 86400 / 3600), static_cast<int>(t % 3600 / 60));
  return formatDay(t) + " " + buf;
}

TEST(Datasets, FilesDecodeToTheCountsOfTheCoverageReport) {
  const auto table = reportTable();
  struct Case {
    std::string series;
    std::string file;
    std::int64_t step;
    std::int64_t embeddedEnd;  // what the library knows of the file's end before loading it; 0: none
  };
  const std::vector<Case> cases = {{"4h", "btcusdt-4h.csv", 14400, 0},
                                   {"5m", "btcusdt-5m.bin.gz", 300, intradayFileEnds().m5},
                                   {"1m", "btcusdt-1m.bin.gz", 60, intradayFileEnds().m1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(table.count(c.series)) << "report has no row for " << c.series;
    const auto& row = table.at(c.series);
    EXPECT_EQ(row.at("Datei"), c.file);
    const Series bars = readBarsFile(kDir + "/" + c.file);
    const Coverage cov = coverageOf(bars, c.step);
    // Every check compares the report's text cells with numbers turned into strings, so the report
    // must show plain integers.
    EXPECT_EQ(std::to_string(cov.count), row.at("Kerzen")) << c.series;
    EXPECT_EQ(dateTime(cov.first), row.at("erste Kerze (UTC)")) << c.series;
    EXPECT_EQ(dateTime(cov.last), row.at("letzte Kerze (UTC)")) << c.series;
    if (c.embeddedEnd != 0) EXPECT_EQ(c.embeddedEnd, cov.last) << c.series << ": series-ends.json is stale";
    EXPECT_EQ(std::to_string(cov.holes.size()), row.at("Lücken")) << c.series;
    EXPECT_EQ(std::to_string(cov.missing), row.at("fehlende Kerzen")) << c.series;
    EXPECT_EQ(std::to_string(cov.fundingEntries), row.at("Funding-Einträge")) << c.series;
    EXPECT_EQ(cov.offGrid, 0) << c.series;
    // Funding falls only at 00:00, 08:00 and 16:00 UTC and stays within Binance's clamp.
    for (const Bar& b : bars) {
      if (!hasFunding(b.f)) continue;
      EXPECT_EQ(b.t % 28800, 0) << c.series << " " << b.t;
      EXPECT_LE(std::abs(b.f), 0.0030001) << c.series << " " << b.t;
    }
  }
}

TEST(Datasets, BuiltInSeriesIsTheCommittedCsv) {
  const Dataset& ds = builtinDataset();
  EXPECT_EQ(ds.symbol, "BTCUSDT");
  EXPECT_EQ(ds.market, "USD-M Perp");
  EXPECT_EQ(ds.interval, "4h");
  // The dataset is stored column by column, so every column must have as many entries as the time
  // column.
  for (auto* col : {&ds.o, &ds.h, &ds.l, &ds.c, &ds.v, &ds.f}) EXPECT_EQ(col->size(), ds.t.size());
  const Series embedded = base4h();
  EXPECT_EQ(embedded, readBarsFile(kDir + "/btcusdt-4h.csv"));
  ASSERT_FALSE(embedded.empty());
  // Gapless 4-hour grid, prices with one decimal.
  for (std::size_t i = 1; i < embedded.size(); ++i) ASSERT_EQ(embedded[i].t - embedded[i - 1].t, 14400) << i;
  for (const Bar& b : embedded) {
    // Checks that the close is a multiple of 0.1 within 1e-6, allowing for binary rounding.
    EXPECT_LE(std::abs(b.c * 10 - std::round(b.c * 10)), 1e-6) << b.t;
    EXPECT_GE(b.h, std::max(b.o, b.c)) << b.t;
    EXPECT_LE(b.l, std::min(b.o, b.c)) << b.t;
  }
}

TEST(Datasets, FundingAgreesAcrossSeries) {
  // Where the 4-hour series has a rate, the 5-minute file holds the same rate (as a float).
  const Series m5 = readBarsFile(kDir + "/btcusdt-5m.bin.gz");
  std::map<std::int64_t, double> rates;
  for (const Bar& b : m5)
    if (hasFunding(b.f)) rates[b.t] = b.f;
  ASSERT_FALSE(rates.empty());
  int compared = 0;
  for (const Bar& b : base4h()) {
    // Only 4-hour bars inside the 5-minute file's time span that fall on an 8-hour boundary (28800
    // s) are compared.
    if (b.t < m5.front().t || b.t > m5.back().t || b.t % 28800 != 0) continue;
    ASSERT_TRUE(rates.count(b.t)) << b.t;
    EXPECT_EQ(rates[b.t], static_cast<double>(static_cast<float>(b.f))) << b.t;
    ++compared;
  }
  // Equal counts show that the 5-minute file holds no funding rate that the 4-hour series lacks.
  EXPECT_EQ(compared, static_cast<int>(rates.size()));
}

TEST(BaseSeries, TimeframesComeFromTheirBaseSeries) {
  const Series h4 = base4h();
  const Series m5 = readBarsFile(kDir + "/btcusdt-5m.bin.gz");
  const Series m1 = readBarsFile(kDir + "/btcusdt-1m.bin.gz");
  struct Case {
    std::string tf;
    const Series* base;
  };
  const std::vector<Case> cases = {{"1m", &m1}, {"5m", &m5}, {"30m", &m5}, {"2h", &m5}, {"4h", &h4}, {"1d", &h4}, {"1w", &h4}};
  for (const auto& c : cases)
    EXPECT_EQ(barsForTimeframe(c.tf, kDir), resampleBars(*c.base, *timeframeSeconds(c.tf))) << c.tf;
  EXPECT_EQ(barsForTimeframe("3h", kDir), h4);  // unknown ids fall back to the 4-hour series unchanged
}

TEST(BaseSeries, ConfigurationWindow) {
  StrategyConfig cfg;
  cfg.timeframe = "1h";
  cfg.sampleWindow = "custom";
  cfg.sampleFrom = "2024-03-01";
  cfg.sampleTo = "2024-03-31";
  const WindowedBars w = barsForConfig(cfg, kDir);
  // From is midnight UTC on 1 March 2024; to is the last second of 31 March (1711929599 = from +
  // 31 × 86400 − 1). The bars start warmupBars hours before from, and the last bar is the final
  // hour that starts before the end of 31 March.
  EXPECT_EQ(w.from, 1709251200);
  EXPECT_EQ(w.to, 1711929599);
  ASSERT_FALSE(w.bars.empty());
  EXPECT_EQ(w.bars.front().t, 1709251200 - warmupBars(cfg) * 3600);
  EXPECT_EQ(w.bars.back().t, 1711929600 - 3600);
}

TEST(BaseSeries, MissingFilesNameTheSeries) {
  struct Case {
    std::string tf;
    std::string fragment;
  };
  const std::vector<Case> cases = {{"1m", "1-Minuten-Daten konnten nicht geladen werden"},
                                   {"15m", "5-Minuten-Daten konnten nicht geladen werden"}};
  for (const auto& c : cases) {
    try {
      barsForTimeframe(c.tf, "/nonexistent-lodrin-data");
      ADD_FAILURE() << c.tf << " did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
  }
  // 4 hours and above need no file.
  EXPECT_FALSE(barsForTimeframe("1d", "/nonexistent-lodrin-data").empty());
}

}  // namespace
}  // namespace lodrin
