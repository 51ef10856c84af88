#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "core/catalog/catalog_entry.h"
#include "core/catalog/vault.h"

namespace lodrin {

// The library entries followed by the entries of `rows` in stored order.
std::vector<CatalogEntry> buildCatalog(std::span<const VaultRow> rows);

// The catalog of the library and the embedded vault; built on first use, read-only afterwards.
// Thread-safe.
const std::vector<CatalogEntry>& strategyCatalog();

// Builds strategyCatalog() a slice at a time: advances the build by up to `rows` vault rows (the
// first slice also decodes the table) and returns true once the catalog is complete. A page calls
// it between frames so that the first use does not block it for the whole build.
bool prepareStrategyCatalog(std::size_t rows);

// The first entry whose id equals `id`, or nullptr.
const CatalogEntry* findCatalogEntry(std::span<const CatalogEntry> catalog, std::string_view id);

// True for an entry of the vault (its id begins with "vault-").
bool isVaultEntry(const CatalogEntry& entry);

// The configuration that loading `entry` over `current` gives: the entry's configuration
// completed, with current's capital, leverage, fee, slippage and backtest window laid over it,
// then current's locks applied (which also clamps the stop).
StrategyConfig catalogConfigFor(const StrategyConfig& current, const CatalogEntry& entry);

}  // namespace lodrin
