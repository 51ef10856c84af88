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
      {"catalogPrepare",
       [](const json& req) -> json {
         // One slice of the catalog's build (`rows` vault rows; the search index in the last one).
         const auto it = req.find("rows");
         const double rows = it != req.end() && it->is_number() ? it->get<double>() : 0.0;
         if (!prepareStrategyCatalog(rows >= 1 ? static_cast<std::size_t>(std::min(rows, 1e9)) : 1)) return {{"done", false}};
         catalogSearch();
         return {{"done", true}};
       }},
      {"catalogSize",
       [](const json&) -> json {
         // What the tab shows before any search: the counts of its intro line and the groups.
         const auto& catalog = strategyCatalog();
         const auto vault = std::count_if(catalog.begin(), catalog.end(), isVaultEntry);
         json groups = json::array();
         for (const CatalogGroup& g : kCatalogGroups) groups.push_back({{"id", g.id}, {"label", g.label}});
         return {{"count", catalog.size()}, {"vaultCount", vault}, {"groups", groups}};
       }},
      {"catalogPage",
       [](const json& req) -> json {
         // The tab's answer to one keystroke: how many entries match and the cards of the first
         // `limit` of them, not the whole catalog — the cards the page does not show never cross.
         const auto& catalog = strategyCatalog();
         const std::vector<std::size_t> matches = catalogSearch().match(textArg(req, "group"), textArg(req, "search"));
         const auto it = req.find("limit");
         const double limit = it != req.end() && it->is_number() ? it->get<double>() : 0.0;
         const std::size_t shown =
             limit >= static_cast<double>(matches.size()) ? matches.size() : limit > 0 ? static_cast<std::size_t>(limit) : 0;
         json cards = json::array();
         for (std::size_t k = 0; k < shown; ++k) cards.push_back(catalogCardToJson(catalog[matches[k]]));
         return {{"matches", matches.size()}, {"cards", std::move(cards)}};
       }},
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
