#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/catalog_entry.h"

namespace lodrin {

// Names of the switches `allSwitchesOff` clears: every signal family, filter and exit add-on.
const std::vector<std::string_view>& allSwitchesOffFields();

// `cfg` with every signal and filter switch (and shortNeedsDownSlope) false; parameters unchanged.
StrategyConfig allSwitchesOff(StrategyConfig cfg);

struct LibraryOptions {
  std::optional<std::string> note;
  bool runnable = true;
};

// A library entry: baseConfig with all switches off, the timeframe, name = label, long only,
// ATR stop 2.5, opposite exit on; then `overrides` applied on top.
CatalogEntry libraryEntry(std::string id, std::string label, std::string source, std::string timeframe,
                          std::string group, std::string thesis,
                          const std::function<void(StrategyConfig&)>& overrides, LibraryOptions options = {});

// The 30 hand-translated strategies, in display order.
std::vector<CatalogEntry> strategyLibrary();

}  // namespace lodrin
