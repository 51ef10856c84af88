// The lookahead check on bars handed over as a block in module memory. The desk runs it in a
// worker of its own after each run, so a newer run stops it by ending that worker.
#include <algorithm>
#include <cstdint>

#include "core/json/config_json.h"
#include "core/json/lookahead_json.h"
#include "core/research/lookahead.h"
#include "wasm/ops.h"

namespace lodrin::bridge {

Operations lookaheadOps() {
  return {
      {"lookahead",
       [](const json& req) -> json {
         const StrategyConfig cfg = completeConfig(req.at("cfg"));
         const Series bars = blockBars(req.at("bars"));
         const int cuts = req.contains("cuts") ? req.at("cuts").get<int>() : kLookaheadCuts;
         SearchOptions options;
         options.tradeFrom = tradeFromArg(req);
         options.threads = searchThreadsArg(req);
         Evaluator ev(options);
         return lookaheadReportToJson(lookaheadCheck(cfg, bars, ev, std::clamp(cuts, 1, kMaxLookaheadCuts)));
       }},
  };
}

}  // namespace lodrin::bridge
