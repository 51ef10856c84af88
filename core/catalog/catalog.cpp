#include "core/catalog/catalog.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "core/catalog/strategy_library.h"
#include "core/catalog/vault.h"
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

namespace {

// The catalog under construction: library entries first, then the vault rows mapped in order.
struct CatalogBuild {
  std::mutex mutex;
  bool decoded = false;
  std::vector<VaultRow> rows;
  std::size_t next = 0;
  std::vector<CatalogEntry> entries;
  std::atomic<bool> ready{false};
};

CatalogBuild& catalogBuild() {
  static CatalogBuild build;
  return build;
}

// Maps up to `count` more rows; the caller holds the lock. True once every row is mapped.
bool advanceBuild(CatalogBuild& b, std::size_t count) {
  if (b.ready.load(std::memory_order_relaxed)) return true;
  if (!b.decoded) {
    // The embedded table passed the dataset build's check; it is decoded once per process.
    b.rows = readVaultTable(embeddedVaultJson());
    b.entries = strategyLibrary();
    b.entries.reserve(b.entries.size() + b.rows.size());
    b.decoded = true;
  }
  const std::size_t end = b.rows.size() - b.next <= count ? b.rows.size() : b.next + count;
  for (; b.next < end; ++b.next) b.entries.push_back(vaultEntry(b.rows[b.next]));
  if (b.next < b.rows.size()) return false;
  // Not `b.rows = {}`: that assigns an empty initializer list, which keeps the rows' buffer
  // (half a megabyte) for the life of the process.
  std::vector<VaultRow>().swap(b.rows);
  b.ready.store(true, std::memory_order_release);
  return true;
}

}  // namespace

bool prepareStrategyCatalog(std::size_t rows) {
  CatalogBuild& b = catalogBuild();
  if (b.ready.load(std::memory_order_acquire)) return true;
  const std::lock_guard lock(b.mutex);
  return advanceBuild(b, rows);
}

const std::vector<CatalogEntry>& strategyCatalog() {
  CatalogBuild& b = catalogBuild();
  if (!b.ready.load(std::memory_order_acquire)) {
    const std::lock_guard lock(b.mutex);
    advanceBuild(b, std::numeric_limits<std::size_t>::max());
  }
  return b.entries;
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
