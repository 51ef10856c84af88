#pragma once
#include <string>
#include <string_view>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/data/window.h"

namespace lodrin {

// File names of the intraday series inside a data folder.
inline constexpr std::string_view kFile5m = "btcusdt-5m.bin.gz";
inline constexpr std::string_view kFile1m = "btcusdt-1m.bin.gz";
inline constexpr std::string_view kFile4hCsv = "btcusdt-4h.csv";
inline constexpr std::string_view kFileVault = "vault.json";

// The checkout's datasets/ folder, where native tools find the intraday files by default.
std::string defaultDataDir();

// The bars of a timeframe: "1m" from the 1-minute file, "5m" … "2h" from the 5-minute file, "4h"
// and above (and unknown ids) from the built-in 4-hour series; then resampled to the timeframe.
// Throws std::runtime_error ("5-Minuten-Daten konnten nicht geladen werden: …") when a file fails.
Series barsForTimeframe(std::string_view timeframe, const std::string& dataDir = defaultDataDir());

// The configuration's window of barsForTimeframe, with its warm-up lead.
WindowedBars barsForConfig(const StrategyConfig& cfg, const std::string& dataDir = defaultDataDir());

}  // namespace lodrin
