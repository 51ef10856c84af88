#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/strategy_config.h"

namespace lodrin {

// One ready-made strategy of the catalog: a library translation or a mapped vault row. `cfg` is
// complete; loading it still goes through completeConfig and the current locks.
struct CatalogEntry {
  std::string id;         // library: short hyphenated word; vault: begins with "vault-"
  std::string label;      // display title, also cfg.name
  std::string source;     // strategy file of a library entry, "Zurod Ezora" for vault rows
  std::string timeframe;  // equals cfg.timeframe
  std::string group;      // one of kCatalogGroups
  std::string thesis;     // German prose (library) or the row's English description (vault)
  std::optional<std::string> note;  // how the strategy was mapped onto the engine
  bool runnable = true;
  StrategyConfig cfg;

  friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

struct CatalogGroup {
  std::string_view id;
  std::string_view label;
};

// The strategy groups in the order the browser offers them; vault rows use only the first four.
inline constexpr std::array<CatalogGroup, 5> kCatalogGroups{{
    {"trend", "Trend"},
    {"reversion", "Mean-Reversion"},
    {"breakout", "Breakout"},
    {"hybride", "Hybrid / Regime"},
    {"referenz", "Referenz"},
}};

// True when `id` is one of kCatalogGroups.
bool isCatalogGroup(std::string_view id);

}  // namespace lodrin
