#pragma once
#include <nlohmann/json.hpp>

#include "core/research/lookahead.h"

namespace lodrin {

// {"cuts", "checked", "clean", "firstDifference"}; the difference is
// {"cutTime", "tradeId", "field", "full", "cut"} with the two trades (null where one is missing).
nlohmann::json lookaheadReportToJson(const LookaheadReport& report);

}  // namespace lodrin
