#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/config/strategy_config.h"

namespace lodrin {

// Every field under its stored name; feeBps only when present. Non-finite numbers become null.
nlohmann::json configToJson(const StrategyConfig& cfg);

// Appends the JSON text of configToJson(cfg), fields in record order, without building the object
// first: commands that write thousands of records spend most of their time there otherwise.
void appendConfigJson(std::string& out, const StrategyConfig& cfg);

// Reads a loose record (storage, presets, catalog, parser, UI) as normalizeConfig does: the
// legacy mapping by `kind` when `useEma` is not a boolean, each field's rule for a missing or
// invalid value (a value of the wrong JSON type counts as missing, a non-number fails every
// numeric test), fields without a rule from baseConfig when missing, then clampStop. A missing
// feePct takes the fee rule. Throws std::runtime_error (German message) for a record that is not
// a configuration at all; see checkConfigRecord.
StrategyConfig normalizeConfig(const nlohmann::json& record);

// Completes a stored, preset or catalog record before use: baseConfig overlaid with every field
// of the record that has the expected type, feePct by the fee rule, the legacy mapping by `kind`
// when `useEma` is not a boolean, htfTimeframe set to the default higher timeframe when empty (or
// when the bias is on and it is not longer than the timeframe), clampStop, and each lock closed
// unless stored exactly false. Throws like normalizeConfig.
StrategyConfig completeConfig(const nlohmann::json& record);

// Parses JSON text and completes it; a text that is not JSON throws std::runtime_error (German).
StrategyConfig completeConfigText(std::string_view text);

// Throws std::runtime_error with a German message unless `record` can be read as a configuration:
// it must be a JSON object that is empty or holds at least one configuration field, and when
// its configuration fields hold values of a wrong type (text, boolean or number expected), at
// least one other must hold the right type. Null values, unknown fields and a few wrong ones
// are tolerated: they count as missing.
void checkConfigRecord(const nlohmann::json& record);

}  // namespace lodrin
