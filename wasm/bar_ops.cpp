// Bridge operations on bars from the page: the one contract of every bar source, for callers that
// keep what is readable (stored caches) instead of refusing the whole list.
#include <nlohmann/json.hpp>

#include "core/json/bars_json.h"

namespace lodrin::bridge {

// {"bars": [...]} → {"bars": the bars that meet the contract, "dropped": n, "firstFault": "Kerze N: …"}.
nlohmann::json validBarsOp(const nlohmann::json& req) {
  KeptBars kept = keepValidBars(req.at("bars"));
  return {{"bars", barsToJson(kept.bars)}, {"dropped", kept.dropped}, {"firstFault", kept.firstFault}};
}

}  // namespace lodrin::bridge
