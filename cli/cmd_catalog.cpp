// `catalog`: the strategy catalog as the desk has it, filtered as the Strategies tab filters, or one
// entry by id.
#include <iostream>
#include <string>

#include "cli/command.h"
#include "cli/run_input.h"
#include "core/catalog/catalog.h"
#include "core/catalog/catalog_search.h"
#include "core/catalog/signal_pattern.h"
#include "core/json/catalog_json.h"

namespace lodrin::cli {
namespace {

constexpr const char* kUsage = "catalog [--group GRUPPE] [--search TEXT] | catalog show ID";

// Exit 2 marks wrong usage; a well-formed but unknown id returns 1 in showEntry instead.
int usageError(const std::string& what) {
  printError(what);
  std::cerr << "Aufruf: " << kUsage << "\n";
  return 2;
}

int showEntry(const Args& args) {
  // "show" must be followed by exactly one id, so both "catalog show" and "catalog show a b" are
  // usage errors.
  if (args.size() != 2) return usageError("catalog show erwartet genau eine ID.");
  const CatalogEntry* entry = findCatalogEntry(strategyCatalog(), args[1]);
  if (!entry) {
    printError("Keine Strategie mit der ID „" + args[1] + "“ im Katalog.");
    return 1;
  }
  printJson(catalogEntryToJson(*entry));
  return 0;
}

int listEntries(const Args& args) {
  // Arguments are read in pairs: each even position must be --group or --search with a value after
  // it, so "--group trend --x" fails at --x.
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if ((args[i] != "--group" && args[i] != "--search") || i + 1 >= args.size())
      return usageError("Unbekannte oder unvollständige Option: " + args[i]);
  }
  // Without --group the filter is "alle", which is accepted without asking isCatalogGroup.
  const std::string group = hasFlag(args, "--group") ? option(args, "--group") : std::string("alle");
  if (group != "alle" && !isCatalogGroup(group))
    return usageError("Unbekannte Gruppe „" + group + "“ (alle, trend, reversion, breakout, hybride, referenz).");

  const auto& catalog = strategyCatalog();
  nlohmann::json entries = nlohmann::json::array();
  // match returns indices into the catalog; a missing --search is passed as empty text.
  for (std::size_t i : CatalogSearch(catalog).match(group, option(args, "--search")))
    entries.push_back(catalogEntryToJson(catalog[i]));
  // The patterns are computed over the whole catalog, not only over the matched entries.
  printJson({{"count", entries.size()},
             {"entries", std::move(entries)},
             {"patterns", catalogPatternsToJson(catalogPatterns(catalog))}});
  return 0;
}

int catalogCommand(const Args& args) {
  if (!args.empty() && args[0] == "show") return showEntry(args);
  return listEntries(args);
}

const bool registered = registerCommand("catalog", std::string(kUsage) + "   Strategie-Katalog als JSON", catalogCommand);

}  // namespace
}  // namespace lodrin::cli
