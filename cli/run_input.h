#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "core/config/strategy_config.h"
#include "core/data/bar.h"

namespace lodrin::cli {

// The configuration file of a run: read, parsed as JSON and completed (completeConfig). Throws
// std::runtime_error with a German message naming the file when it cannot be read or is no JSON
// configuration.
StrategyConfig readConfigFile(const std::string& path);

// The bars of a run: exactly the file of `--bars FILE` when given, else the built-in datasets
// for the configuration's timeframe and window (from `--data DIR` or the checkout's datasets/).
// Throws std::runtime_error with a German message for unreadable or malformed data and, for the
// datasets as for a file, for fewer than 20 bars.
Series barsForRun(const Args& args, const StrategyConfig& cfg);

// Writes one JSON document and a line break to stdout.
void printJson(const nlohmann::json& doc);

}  // namespace lodrin::cli
