#pragma once
#include <nlohmann/json.hpp>

#include "core/data/bar.h"

namespace lodrin {

// Bars from a JSON array of records {t, o, h, l, c, v, f} (`v` and `f` 0 when absent), as the
// browser hands over live and cached bars. Every bar must meet the bar contract (bar_check.h);
// a field of the wrong type, a time that is not a whole number and every contract fault throws
// std::runtime_error with a German message naming the bar ("Kerze N", counted from 1).
Series barsFromJson(const nlohmann::json& bars);

// The bars as such records, every field written.
nlohmann::json barsToJson(const Series& bars);

}  // namespace lodrin
