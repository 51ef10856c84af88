// The JSON library's English errors, as the user reads them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/json/json_errors.h"

namespace lodrin {
namespace {

using nlohmann::json;

// Each case raises one kind of nlohmann::json exception: a parse error, a failed lookup by key or
// index, or a type mismatch in get. It then checks the German sentence that germanJsonError builds
// from it. Empty text counts as text that ends too early, just like a truncated object.
TEST(GermanJsonError, EveryKindOfFault) {
  struct Case {
    const char* name;
    // Must throw a json::exception. If it returns normally, the case is reported as failed
    // instead.
    std::function<void()> fault;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"text ends early", [] { [[maybe_unused]] const json j = json::parse("{\"op\": "); }, "Ungültiges JSON: der Text endet zu früh."},
      {"empty text", [] { [[maybe_unused]] const json j = json::parse(""); }, "Ungültiges JSON: der Text endet zu früh."},
      {"stray character", [] { [[maybe_unused]] const json j = json::parse("{\"op\" x}"); }, "Ungültiges JSON: unerwartetes Zeichen an Stelle 7."},
      {"missing field", [] { (void)json::object().at("cfg"); }, "Im JSON fehlt das Feld „cfg“."},
      {"missing element", [] { (void)json::array().at(3); }, "Im JSON fehlt ein Eintrag."},
      {"number for text", [] { (void)json(5).get<std::string>(); }, "Falscher Wert im JSON: erwartet Text, gefunden Zahl."},
      {"text for number", [] { (void)json("x").get<int>(); }, "Falscher Wert im JSON: erwartet Zahl, gefunden Text."},
      {"object for text", [] { (void)json::object().get<std::string>(); }, "Falscher Wert im JSON: erwartet Text, gefunden Objekt."},
  };
  for (const Case& c : cases) {
    try {
      c.fault();
      // Reached only when fault returned without throwing.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const json::exception& e) {
      // e.what() is streamed into the failure message, so a mismatch shows the library's own text
      // beside the expected German one.
      EXPECT_EQ(germanJsonError(e), c.expected) << c.name << " (" << e.what() << ")";
    }
  }
}

}  // namespace
}  // namespace lodrin
