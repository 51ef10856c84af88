#include "core/data/base_series.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "core/data/bars_file.h"
#include "core/data/builtin_dataset.h"
#include "core/data/series.h"
#include "core/data/timeframe.h"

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

Series barsForTimeframe(std::string_view timeframe, const std::string& dataDir) {
  Series base;
  if (timeframe == "1m")
    base = loadIntraday(dataDir, kFile1m, "1-Minuten-Daten konnten nicht geladen werden");
  else if (isIntraday(timeframe))
    base = loadIntraday(dataDir, kFile5m, "5-Minuten-Daten konnten nicht geladen werden");
  else
    base = base4h();
  const auto seconds = timeframeSeconds(timeframe);
  if (!seconds) return base;
  return resampleBars(std::move(base), *seconds);
}

WindowedBars barsForConfig(const StrategyConfig& cfg, const std::string& dataDir) {
  return windowBars(barsForTimeframe(cfg.timeframe, dataDir), cfg);
}

}  // namespace lodrin
