#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/data/bar.h"

namespace lodrin {

// Per bar the bias of the latest higher-timeframe bar that had closed by the bar's open time:
// +1 bullish, −1 bearish, 0 when none is known. Modes "ha", "structure", anything else reads "ema".
std::vector<std::int8_t> htfBias(std::span<const Bar> bars, const std::string& timeframe,
                                 const std::string& higherTimeframe, const std::string& mode,
                                 double emaLength);

// Bars of `timeframe` needed before the bias of `higherTimeframe` is settled; 0 when it is not longer.
long long htfWarmup(const std::string& timeframe, const std::string& higherTimeframe, double emaLength);

}  // namespace lodrin
