#include "wasm/parser_ops.h"

#include "core/json/config_json.h"
#include "core/research/strategy_text.h"

namespace lodrin::bridge {

std::optional<nlohmann::json> parserOp(const std::string& op, const nlohmann::json& req) {
  if (op == "parseStrategyText") {
    const auto& text = req.at("text");
    const StrategyTextResult r = parseStrategyText(text.is_string() ? text.get<std::string>() : std::string(),
                                                   completeConfig(req.at("cfg")), req.value("first", false));
    return nlohmann::json{{"cfg", configToJson(r.cfg)}, {"hit", r.hit}, {"reply", r.reply}};
  }
  if (op == "strategyTextIntro") return nlohmann::json{{"greeting", strategyTextGreeting()}, {"examples", strategyTextExamples()}};
  return std::nullopt;
}

}  // namespace lodrin::bridge
