/*
 * Writes a look-ahead report as JSON. The first difference is expanded into its cut time, trade
 * id, field and both trades through tradeToJson, and is null when there is none.
 */
#include "core/json/lookahead_json.h"

#include "core/json/result_json.h"

namespace lodrin {

nlohmann::json lookaheadReportToJson(const LookaheadReport& report) {
  nlohmann::json difference = nullptr;
  if (const auto& d = report.firstDifference) {
    difference = {{"cutTime", d->cutTime},
                  {"tradeId", d->tradeId},
                  {"field", d->field},
                  {"full", d->full ? tradeToJson(*d->full) : nlohmann::json(nullptr)},
                  {"cut", d->cut ? tradeToJson(*d->cut) : nlohmann::json(nullptr)}};
  }
  return {{"cuts", report.cuts}, {"checked", report.checked}, {"clean", report.clean}, {"firstDifference", difference}};
}

}  // namespace lodrin
