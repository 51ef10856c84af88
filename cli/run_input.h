#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/research/search_runtime.h"
#include "core/engine/result.h"
#include "core/research/search_runtime.h"

namespace lodrin::cli {

// The configuration file of a run: read, parsed as JSON and completed (completeConfig). Throws
// std::runtime_error with a German message naming the file when it cannot be read or is no JSON
// configuration.
StrategyConfig readConfigFile(const std::string& path);

// The bars of a run and its first tradable time.
struct RunBars {
  Series bars;
  std::int64_t tradeFrom = RunOptions{}.tradeFrom;
  RunOptions options() const {
    RunOptions o;
    o.tradeFrom = tradeFrom;
    return o;
  }
};

// The bars of a run: exactly the file of `--bars FILE` when given (every bar tradable), else the
// built-in datasets for the configuration's timeframe and window (from `--data DIR` or the
// checkout's datasets/), trading from the window's start as the desk does. Throws
// std::runtime_error with a German message for unreadable or malformed data and, for the
// datasets as for a file, for fewer than 20 bars.
RunBars barsForRun(const Args& args, const StrategyConfig& cfg);

// A search on the run's bars: trading from its first tradable time, on the threads of
// "--threads N" (1 … 256), else every core of the machine. Throws std::invalid_argument (wrong
// usage) for any other thread count.
SearchOptions searchOptions(const Args& args, const RunBars& run);

// Path of "--config CFG.json"; throws std::invalid_argument (wrong usage) when it is missing.
std::string requireConfigPath(const Args& args);

// Runs a command body: wrong usage (std::invalid_argument) exits with 2 and a German message plus
// the usage line, other failures with 1.
int guarded(const char* usage, const std::function<int()>& body);

// Writes one JSON document and a line break to stdout.
void printJson(const nlohmann::json& doc);

}  // namespace lodrin::cli
