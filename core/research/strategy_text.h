#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/strategy_config.h"

namespace lodrin {

// Outcome of one chat message: the configuration to adopt (the current one when nothing was
// recognised), whether anything was recognised, and the desk's German reply.
struct StrategyTextResult {
  StrategyConfig cfg;
  bool hit = false;
  std::string reply;
};

// What the rules read from a text, before it is laid over a configuration.
struct StrategyTextReading {
  nlohmann::json patch = nlohmann::json::object();  // recognised fields under their stored names
  std::vector<std::string> read;                    // the items shown after "Gelesen:"
  int named = 0;                                    // indicator and rule groups recognised
  bool reset = false;                               // the text asks for a new strategy
};

// Turns a German (partly English) description into configuration changes. `firstMessage` is true
// while the conversation holds no user message. Any text, including invalid UTF-8, gives a reply.
StrategyTextResult parseStrategyText(std::string_view text, const StrategyConfig& current, bool firstMessage);

// The rule pass alone; `current` only supplies the bar length of a waiting time in hours.
StrategyTextReading readStrategyText(std::string_view text, const StrategyConfig& current);

// Multi-line German description of a configuration, as the reply shows it.
std::string describeConfig(const StrategyConfig& cfg);

// The family id (`kind`) the switches imply.
std::string deriveKind(const StrategyConfig& cfg);

// The starting record of a new strategy: every switch off, account, costs and window kept.
StrategyConfig freshConfig(const StrategyConfig& current);

// Lower case, umlauts and ß spelled out, dashes as "-", white space collapsed and trimmed; invalid
// UTF-8 bytes become U+FFFD.
std::string normaliseText(std::string_view text);

// The greeting and the example prompts of the chat.
std::string strategyTextGreeting();
std::vector<std::string> strategyTextExamples();

}  // namespace lodrin
