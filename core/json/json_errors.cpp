/*
 * Translates exceptions of the nlohmann JSON library into German user messages. It tests the
 * exception's dynamic type, then pulls the quoted key or the two type names out of the English
 * what() text. An exception it does not recognise gets a generic sentence.
 */
#include "core/json/json_errors.h"

#include <string_view>

namespace lodrin {
namespace {

// The quoted name in a library message ("key 'cfg' not found"), or "".
std::string quoted(std::string_view what) {
  // Takes the text between the first pair of single quotes; a missing or unpaired quote gives "",
  // which the caller treats as no key.
  const auto open = what.find('\'');
  if (open == std::string_view::npos) return "";
  const auto close = what.find('\'', open + 1);
  if (close == std::string_view::npos) return "";
  return std::string(what.substr(open + 1, close - open - 1));
}

// The JSON type named after "must be " in a type error ("type must be string, but is number").
std::string_view typeName(std::string_view what, std::string_view after) {
  const auto at = what.find(after);
  if (at == std::string_view::npos) return "";
  std::string_view rest = what.substr(at + after.size());
  // The name ends at the first comma or space. For "type must be string, but is number", "must be
  // " gives "string" and "but is " gives "number".
  const auto end = rest.find_first_of(", ");
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}

std::string_view german(std::string_view type) {
  if (type == "string") return "Text";
  if (type == "number") return "Zahl";
  if (type == "boolean") return "Wahrheitswert";
  if (type == "array") return "Liste";
  if (type == "object") return "Objekt";
  if (type == "null") return "leer";
  // Unknown names pass through in English instead of failing.
  return type;
}

}  // namespace

std::string germanJsonError(const nlohmann::json::exception& e) {
  const std::string_view what = e.what();
  if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&e)) {
    // A byte position of 0 or an end-of-input message is reported as text that ends too early, not
    // as an unexpected character at position 0.
    if (parse->byte == 0 || what.find("unexpected end of input") != std::string_view::npos)
      return "Ungültiges JSON: der Text endet zu früh.";
    return "Ungültiges JSON: unerwartetes Zeichen an Stelle " + std::to_string(parse->byte) + ".";
  }
  if (dynamic_cast<const nlohmann::json::out_of_range*>(&e) != nullptr) {
    const std::string key = quoted(what);
    if (!key.empty()) return "Im JSON fehlt das Feld „" + key + "“.";
    return "Im JSON fehlt ein Eintrag.";
  }
  if (dynamic_cast<const nlohmann::json::type_error*>(&e) != nullptr) {
    const std::string_view expected = typeName(what, "must be ");
    const std::string_view actual = typeName(what, "but is ");
    if (!expected.empty() && !actual.empty())
      return "Falscher Wert im JSON: erwartet " + std::string(german(expected)) + ", gefunden " +
             std::string(german(actual)) + ".";
    return "Falscher Wert im JSON: der Typ passt nicht.";
  }
  return "Das JSON konnte nicht gelesen werden.";
}

}  // namespace lodrin
