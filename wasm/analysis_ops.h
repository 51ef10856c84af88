#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/data/series_registry.h"

namespace lodrin::bridge {

// Answers the trade-analysis operations; nothing for any other op. `barsOf` resolves a bars handle.
std::optional<nlohmann::json> analysisOps(const std::string& op, const nlohmann::json& req,
                                          const std::function<SharedSeries(int)>& barsOf);

}  // namespace lodrin::bridge
