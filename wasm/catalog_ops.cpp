// The strategy catalog: the Strategies tab's cards and filter, one entry, the configuration that
// loading an entry gives, and the signal-pattern pool. The catalog is built on the first call.
#include <algorithm>

#include "core/catalog/catalog.h"
#include "core/catalog/catalog_search.h"
#include "core/catalog/signal_pattern.h"
#include "core/json/catalog_json.h"
#include "core/json/config_json.h"
#include "wasm/ops.h"

#if defined(__EMSCRIPTEN__)
#include <malloc.h>
#endif

namespace lodrin::bridge {
namespace {

const CatalogSearch& catalogSearch() {
  static const CatalogSearch index(strategyCatalog());
  return index;
}

std::string textArg(const json& req, const char* key) {
  const auto it = req.find(key);
  return it != req.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Operations catalogOps() {
  return {
      {"catalogSize",
       [](const json&) -> json {
         const auto& catalog = strategyCatalog();
         const auto vault = std::count_if(catalog.begin(), catalog.end(), isVaultEntry);
         return {{"count", catalog.size()}, {"vaultCount", vault}};
       }},
      {"catalogCards",
       [](const json&) -> json {
         // Everything the cards show, without the configurations (the tab never needs those).
         const auto& catalog = strategyCatalog();
         json cards = json::array();
         std::size_t vault = 0;
         for (const CatalogEntry& e : catalog) {
           cards.push_back(catalogCardToJson(e));
           if (isVaultEntry(e)) ++vault;
         }
         json groups = json::array();
         for (const CatalogGroup& g : kCatalogGroups) groups.push_back({{"id", g.id}, {"label", g.label}});
         return {{"count", catalog.size()}, {"vaultCount", vault}, {"groups", groups}, {"entries", cards}};
       }},
      {"catalogMatch",
       [](const json& req) -> json { return catalogSearch().match(textArg(req, "group"), textArg(req, "search")); }},
      {"catalogEntry",
       [](const json& req) -> json {
         const CatalogEntry* e = findCatalogEntry(strategyCatalog(), textArg(req, "id"));
         return e ? catalogEntryToJson(*e) : json(nullptr);
       }},
      {"catalogLoad",
       [](const json& req) -> json {
         // null for an unknown id or an entry that may not be loaded: the caller does nothing.
         const CatalogEntry* e = findCatalogEntry(strategyCatalog(), textArg(req, "id"));
         if (!e || !e->runnable) return nullptr;
         return configToJson(catalogConfigFor(completeConfig(req.at("current")), *e));
       }},
      {"catalogPatterns",
       [](const json&) -> json {
         const CatalogPatterns p = catalogPatterns(strategyCatalog());
         json j = catalogPatternsToJson(p);
         json patterns = json::array();
         for (const SignalPattern& s : p.patterns) patterns.push_back(signalPatternToJson(s));
         j["patterns"] = std::move(patterns);
         return j;
       }},
      {"heapInUse",
       [](const json&) -> json {
         // Bytes the module's allocator has handed out (for the memory figures of the timing script).
#if defined(__EMSCRIPTEN__)
         return mallinfo().uordblks;
#else
         return 0;
#endif
       }},
  };
}

}  // namespace lodrin::bridge
