// The chat's strategy-text parser, called synchronously by the main thread's core instance.
#include "core/json/config_json.h"
#include "core/research/strategy_text.h"
#include "wasm/ops.h"

namespace lodrin::bridge {

Operations parserOps() {
  return {
      {"parseStrategyText",
       [](const json& req) -> json {
         // A "text" that is not a string is parsed as an empty string instead of throwing.
         const json& text = req.at("text");
         // When "first" is absent, it counts as false.
         const StrategyTextResult r = parseStrategyText(text.is_string() ? text.get<std::string>() : std::string(),
                                                        completeConfig(req.at("cfg")), req.value("first", false));
         // Sends back the configuration as the parser left it, together with its hit flag and
         // reply.
         return {{"cfg", configToJson(r.cfg)}, {"hit", r.hit}, {"reply", r.reply}};
       }},
      {"strategyTextIntro",
       [](const json&) -> json { return {{"greeting", strategyTextGreeting()}, {"examples", strategyTextExamples()}}; }},
  };
}

}  // namespace lodrin::bridge
