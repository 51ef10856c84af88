#include "core/data/base_series.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/series_registry.h"

#ifndef LODRIN_DATASETS_DIR
#define LODRIN_DATASETS_DIR "datasets"
#endif

namespace lodrin {

std::string defaultDataDir() { return LODRIN_DATASETS_DIR; }

namespace {

Series loadIntraday(const std::string& dataDir, std::string_view file, const char* failure) {
  const std::string path = (std::filesystem::path(dataDir) / file).string();
  try {
    return readBarsFile(path);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(failure) + ": " + e.what());
  }
}

}  // namespace

// The files stand in for the page's download: the same registry picks the base and resamples.
Series barsForTimeframe(std::string_view timeframe, const std::string& dataDir) {
  SeriesRegistry registry{[] { return base4h(); }};
  const BaseSeries base = baseSeriesFor(timeframe);
  if (base != BaseSeries::H4) {
    Series decoded = base == BaseSeries::M1
                         ? loadIntraday(dataDir, kFile1m, "1-Minuten-Daten konnten nicht geladen werden")
                         : loadIntraday(dataDir, kFile5m, "5-Minuten-Daten konnten nicht geladen werden");
    // The file's own interval is the decoded series itself (the registry would only share it): handed
    // on, not copied, so a long series is never held twice.
    if (timeframe == baseSeriesId(base)) return decoded;
    registry.install(base, std::move(decoded));
  }
  return *registry.barsForTimeframe(timeframe);
}

WindowedBars barsForConfig(const StrategyConfig& cfg, const std::string& dataDir) {
  return windowBars(barsForTimeframe(cfg.timeframe, dataDir), cfg);
}

}  // namespace lodrin
