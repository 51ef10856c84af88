#pragma once
#include <optional>
#include <span>
#include <string>

#include "core/research/trade_features.h"

namespace lodrin {

// The marked trades' context as semicolon-separated text with decimal commas: a header of 30
// columns, one row per record and, for averages of at least one trade, an "AVG" row of 27 fields.
// Lines are joined by "\n" with none after the last; the download adds the byte-order mark.
std::string analysisCsv(std::span<const TradeFeatures> features, const std::optional<FeatureAverages>& averages);

}  // namespace lodrin
