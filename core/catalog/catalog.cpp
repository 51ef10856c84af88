#include "core/catalog/catalog.h"

#include <algorithm>

#include "core/catalog/strategy_library.h"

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

}  // namespace lodrin
