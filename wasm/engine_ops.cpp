// The engine on bars held by handle: backtests and the Monte-Carlo spread.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/engine/backtest.h"
#include "core/engine/statistics.h"
#include "core/json/config_json.h"
#include "core/json/result_json.h"
#include "wasm/ops.h"

namespace lodrin::bridge {

// Builds the engine's operation table: a full backtest, a backtest that answers only its trade
// count, and the Monte-Carlo spread of a finished result.
Operations engineOps() {
  return {
      {"backtest",
       [](const json& req) -> json {
         const SharedSeries bars = handleBars(req.at("handle"));
         RunOptions options;
         // Bars before the request's "from" time are not tradable; without "from", every bar is.
         options.tradeFrom = tradeFromArg(req);
         return resultToJson(runBacktest(*bars, completeConfig(req.at("cfg")), options));
       }},
      {"backtestSummary",
       [](const json& req) -> json {
         // Runs the engine and answers only the trade count: timing without the cost of the JSON.
         const SharedSeries bars = handleBars(req.at("handle"));
         RunOptions options;
         options.tradeFrom = tradeFromArg(req);
         // The whole answer is a single number, and none of the result's other fields are turned
         // into JSON.
         return runBacktest(*bars, completeConfig(req.at("cfg")), options).nTrades;
       }},
      {"monteCarlo",
       [](const json& req) -> json {
         // When "paths" is absent, 2000 paths are used.
         const json p = req.value("paths", json(2000));
         // The value is range-checked as a 64-bit integer before it is narrowed to int, so a huge
         // count cannot wrap into range. Fractions such as 2.5 fail the integer test, and 0 fails
         // the lower bound.
         if (!p.is_number_integer() || p.get<std::int64_t>() < 1 || p.get<std::int64_t>() > kMaxMonteCarloPaths)
           throw std::invalid_argument("Monte Carlo: die Zahl der Pfade muss eine ganze Zahl zwischen 1 und " +
                                       std::to_string(kMaxMonteCarloPaths) + " sein.");
         // Resamples a result the caller already holds and sends back as JSON, so no backtest is
         // run again here.
         const auto mc = monteCarloChecked(completeConfig(req.at("cfg")), resultFromJson(req.at("result")),
                                           static_cast<int>(p.get<std::int64_t>()));
         // An empty spread is answered as null rather than as an error.
         return mc ? monteCarloToJson(*mc) : json(nullptr);
       }},
  };
}

}  // namespace lodrin::bridge
