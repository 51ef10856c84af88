/*
 * Turns catalog entries, pattern pools and signal patterns into JSON objects. The full entry is
 * the card object with the configuration added under cfg. Pattern fields are walked through
 * forEachPatternField instead of being listed one by one.
 */
#include "core/json/catalog_json.h"

#include "core/json/config_json.h"
#include "core/json/json_number.h"

namespace lodrin {

using nlohmann::json;

json catalogCardToJson(const CatalogEntry& e) {
  return {{"id", e.id},         {"label", e.label},   {"source", e.source},
          {"timeframe", e.timeframe}, {"group", e.group}, {"thesis", e.thesis},
          {"note", e.note ? json(*e.note) : json(nullptr)}, {"runnable", e.runnable}};
}

json catalogEntryToJson(const CatalogEntry& e) {
  json j = catalogCardToJson(e);
  j["cfg"] = configToJson(e.cfg);
  return j;
}

json catalogPatternsToJson(const CatalogPatterns& p) {
  return {{"count", p.patterns.size()}, {"library", p.libraryCount}, {"draws", p.draws},
          {"perGroup", p.perGroup},      {"ids", p.ids}};
}

json signalPatternToJson(const SignalPattern& pattern) {
  json j = json::object();
  forEachPatternField([&](const char* name, auto member, auto) {
    const auto& v = pattern.*member;
    // Doubles go through jsonNumber, so a non-finite value becomes null and a whole value is
    // written as an integer; every other field type is assigned as it is.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, double>) {
      j[name] = jsonNumber(v);
    } else {
      j[name] = v;
    }
  });
  return j;
}

}  // namespace lodrin
