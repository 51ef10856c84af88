#pragma once
#include <nlohmann/json.hpp>

#include "core/engine/result.h"

namespace lodrin {

// Records as JSON objects under their field names; non-finite numbers are written as null.
nlohmann::json tradeToJson(const Trade& trade);
nlohmann::json equityPointToJson(const EquityPoint& point);
nlohmann::json resultToJson(const BacktestResult& result);
nlohmann::json monteCarloToJson(const MonteCarloResult& mc);

// Reads a result written by resultToJson back (a null number reads as NaN). Throws
// std::invalid_argument with a German message when the document is not such a record.
BacktestResult resultFromJson(const nlohmann::json& json);

// Reads one trade written by tradeToJson back; throws like resultFromJson.
Trade tradeFromJson(const nlohmann::json& json);

}  // namespace lodrin
