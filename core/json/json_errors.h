#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace lodrin {

// The German message for an error of the JSON library (malformed text, a missing field, a value
// of the wrong type); the library's own messages are English and never reach the user.
std::string germanJsonError(const nlohmann::json::exception& e);

}  // namespace lodrin
