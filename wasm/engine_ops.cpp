// The engine on bars held by handle: backtests and the Monte-Carlo spread.
#include "core/engine/backtest.h"
#include "core/engine/statistics.h"
#include "core/json/config_json.h"
#include "core/json/result_json.h"
#include "wasm/ops.h"

namespace lodrin::bridge {

Operations engineOps() {
  return {
      {"backtest",
       [](const json& req) -> json {
         const SharedSeries bars = handleBars(req.at("handle"));
         return resultToJson(runBacktest(*bars, completeConfig(req.at("cfg"))));
       }},
      {"backtestSummary",
       [](const json& req) -> json {
         // Runs the engine and answers only the trade count: timing without the cost of the JSON.
         const SharedSeries bars = handleBars(req.at("handle"));
         return runBacktest(*bars, completeConfig(req.at("cfg"))).nTrades;
       }},
      {"monteCarlo",
       [](const json& req) -> json {
         const int paths = req.contains("paths") ? req.at("paths").get<int>() : 2000;
         const auto mc = monteCarlo(completeConfig(req.at("cfg")), resultFromJson(req.at("result")), paths);
         return mc ? monteCarloToJson(*mc) : json(nullptr);
       }},
  };
}

}  // namespace lodrin::bridge
