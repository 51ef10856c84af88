// The lookahead check on bars handed over as columns or as a block in module memory. The desk runs
// it in a worker of its own after each run, so a newer run stops it by ending that worker.
#include <algorithm>
#include <cstdint>

#include "core/json/config_json.h"
#include "core/json/lookahead_json.h"
#include "core/research/lookahead.h"
#include "wasm/ops.h"

namespace lodrin::bridge {
namespace {

// Bars as JSON columns, or {"ptr", "length"}: a block t,o,h,l,c,v,f the caller wrote into this
// module's memory (the desk's way: no JSON for thousands of bars).
Series argBars(const json& arg) {
  if (!arg.contains("ptr")) return columnBars(arg);
  const auto n = arg.at("length").get<std::size_t>();
  const auto* d = reinterpret_cast<const double*>(arg.at("ptr").get<std::uintptr_t>());
  Series out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = Bar{static_cast<std::int64_t>(d[i]), d[n + i], d[2 * n + i], d[3 * n + i], d[4 * n + i], d[5 * n + i],
                 d[6 * n + i]};
  return out;
}

}  // namespace

Operations lookaheadOps() {
  return {
      {"lookahead",
       [](const json& req) -> json {
         const StrategyConfig cfg = completeConfig(req.at("cfg"));
         const Series bars = argBars(req.at("bars"));
         const int cuts = req.contains("cuts") ? req.at("cuts").get<int>() : kLookaheadCuts;
         SearchOptions options;
         options.tradeFrom = tradeFromArg(req);
         Evaluator ev(options);
         return lookaheadReportToJson(lookaheadCheck(cfg, bars, ev, std::clamp(cuts, 1, kMaxLookaheadCuts)));
       }},
  };
}

}  // namespace lodrin::bridge
