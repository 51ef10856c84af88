#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lodrin::bridge {

// The chat's operations: "parseStrategyText" (text, cfg, first → cfg, hit, reply) and
// "strategyTextIntro" (→ greeting, examples). Nothing for any other op.
std::optional<nlohmann::json> parserOp(const std::string& op, const nlohmann::json& req);

}  // namespace lodrin::bridge
