#include "core/catalog/catalog.h"

#include <algorithm>

#include "core/catalog/strategy_library.h"
#include "core/engine/config.h"
#include "core/json/config_json.h"

namespace lodrin {

bool isCatalogGroup(std::string_view id) {
  return std::any_of(kCatalogGroups.begin(), kCatalogGroups.end(), [&](const CatalogGroup& g) { return g.id == id; });
}

std::vector<CatalogEntry> buildCatalog(std::span<const VaultRow> rows) {
  std::vector<CatalogEntry> catalog = strategyLibrary();
  catalog.reserve(catalog.size() + rows.size());
  for (const VaultRow& row : rows) catalog.push_back(vaultEntry(row));
  return catalog;
}

const std::vector<CatalogEntry>& strategyCatalog() {
  // The embedded table passed the dataset build's check; it is decoded once per process.
  static const std::vector<CatalogEntry> catalog = buildCatalog(readVaultTable(embeddedVaultJson()));
  return catalog;
}

const CatalogEntry* findCatalogEntry(std::span<const CatalogEntry> catalog, std::string_view id) {
  const auto it = std::find_if(catalog.begin(), catalog.end(), [&](const CatalogEntry& e) { return e.id == id; });
  return it == catalog.end() ? nullptr : &*it;
}

bool isVaultEntry(const CatalogEntry& entry) { return entry.id.starts_with(kVaultIdPrefix); }

StrategyConfig catalogConfigFor(const StrategyConfig& current, const CatalogEntry& entry) {
  StrategyConfig next = completeConfig(configToJson(entry.cfg));
  next.capital = current.capital;
  next.leverage = current.leverage;
  next.feePct = current.feePct;
  next.slipBps = current.slipBps;
  next.sampleWindow = current.sampleWindow;
  next.sampleFrom = current.sampleFrom;
  next.sampleTo = current.sampleTo;
  return applyLocked(current, next);
}

}  // namespace lodrin
