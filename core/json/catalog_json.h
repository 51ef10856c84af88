#pragma once
#include <span>

#include <nlohmann/json.hpp>

#include "core/catalog/catalog_entry.h"
#include "core/catalog/signal_pattern.h"

namespace lodrin {

// {id, label, source, timeframe, group, thesis, note (null when absent), runnable, cfg} with the
// complete configuration, every field under its stored name.
nlohmann::json catalogEntryToJson(const CatalogEntry& entry);

// The same without cfg: what a list of cards shows.
nlohmann::json catalogCardToJson(const CatalogEntry& entry);

// {count, library, draws, perGroup, ids} of a pattern pool.
nlohmann::json catalogPatternsToJson(const CatalogPatterns& patterns);

// Every field of the pattern under its configuration name, in pattern order.
nlohmann::json signalPatternToJson(const SignalPattern& pattern);

}  // namespace lodrin
