/*
 * Extracts the fields of a configuration that decide its signals, compares them and draws a pool
 * of distinct ones from a catalog. signalPattern and withSignalPattern copy the fields listed in
 * LODRIN_SIGNAL_PATTERN_FIELDS in each direction through forEachPatternField. patternKey turns a
 * pattern into a byte string for a hash set. catalogPatterns uses that key so that no two patterns
 * in its result are equal, across library and vault entries alike.
 */
#include "core/catalog/signal_pattern.h"

#include <cstring>
#include <unordered_set>

#include "core/catalog/catalog.h"

namespace lodrin {

SignalPattern signalPattern(const StrategyConfig& cfg) {
  SignalPattern p;
  forEachPatternField([&](const char*, auto pm, auto cm) { p.*pm = cfg.*cm; });
  return p;
}

StrategyConfig withSignalPattern(StrategyConfig cfg, const SignalPattern& pattern) {
  forEachPatternField([&](const char*, auto pm, auto cm) { cfg.*cm = pattern.*pm; });
  return cfg;
}

std::string patternKey(const SignalPattern& pattern) {
  std::string key;
  // The reservation only avoids regrowth; strings of any length are still appended in full.
  key.reserve(512);
  forEachPatternField([&](const char*, auto pm, auto) {
    const auto& v = pattern.*pm;
    using T = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::string>) {
      key += v;
      // The terminator marks where each string ends, so neighbouring string fields cannot run
      // together into the same bytes.
      key += '\0';
    } else if constexpr (std::is_same_v<T, bool>) {
      key += v ? '1' : '0';
    } else {
      // -0.0 == 0.0 holds, yet their bytes differ; normalizing keeps the key in step with
      // operator==.
      const double d = v == 0 ? 0.0 : v;  // -0 equals 0
      char bytes[sizeof d];
      std::memcpy(bytes, &d, sizeof d);
      key.append(bytes, sizeof d);
    }
  });
  return key;
}

CatalogPatterns catalogPatterns(std::span<const CatalogEntry> catalog) {
  CatalogPatterns out;
  std::unordered_set<std::string> seen;
  const auto add = [&](const CatalogEntry& e) {
    SignalPattern p = signalPattern(e.cfg);
    // The first entry with a given key keeps the slot and its id; later entries with the same
    // pattern are dropped.
    if (!seen.insert(patternKey(p)).second) return false;
    out.patterns.push_back(std::move(p));
    out.ids.push_back(e.id);
    return true;
  };

  // Library entries go first, and libraryCount counts only those that added a new pattern.
  for (const CatalogEntry& e : catalog)
    if (e.runnable && !isVaultEntry(e) && add(e)) ++out.libraryCount;

  // Runnable vault entries by group, groups in order of first occurrence.
  std::vector<std::string> groupOrder;
  std::vector<std::vector<const CatalogEntry*>> groups;
  for (const CatalogEntry& e : catalog) {
    if (!e.runnable || !isVaultEntry(e)) continue;
    std::size_t g = 0;
    while (g < groupOrder.size() && groupOrder[g] != e.group) ++g;
    if (g == groupOrder.size()) {
      groupOrder.push_back(e.group);
      groups.emplace_back();
    }
    groups[g].push_back(&e);
  }
  if (groups.empty()) return out;
  // Every vault group gets a count of zero, even if none of its draws turns out new.
  for (const std::string& g : groupOrder) out.perGroup[g] = 0;

  std::vector<std::size_t> next(groups.size(), 0);
  std::size_t added = 0, exhausted = 0;
  // The loop stops at 96 new vault patterns, at 8,000 draws, or once every group has handed out
  // its last entry.
  while (added < kCatalogVaultPatterns && out.draws < kCatalogMaxDraws && exhausted < groups.size()) {
    // With 3 groups, draws 0, 1 and 2 visit groups 0, 1 and 2, and draw 3 returns to group 0.
    const std::size_t g = out.draws % groups.size();
    ++out.draws;
    if (next[g] >= groups[g].size()) continue;  // an exhausted group's turn still counts as a draw
    const CatalogEntry& e = *groups[g][next[g]++];
    // A group is counted as exhausted exactly once, at the draw that takes its last entry.
    if (next[g] == groups[g].size()) ++exhausted;
    if (add(e)) {
      ++added;
      ++out.perGroup[e.group];
    }
  }
  return out;
}

}  // namespace lodrin
