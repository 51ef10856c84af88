// The bridge's operation tables and what the domains share. Each domain keeps its operations in a
// file of its own (wasm/<domain>_ops.cpp) and is listed once in kDomains below; the dispatcher in
// bridge.cpp looks every request's "op" up in the union of their tables.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "core/data/base_series.h"
#include "core/data/series.h"
#include "core/data/series_registry.h"
#include "core/research/search_runtime.h"

namespace lodrin::bridge {

using nlohmann::json;

// One operation: the request object in, the answer's "ok" value out; throws with a German message.
using Operation = json (*)(const json& req);
using Operations = std::map<std::string, Operation, std::less<>>;

Operations configOps();  // configuration rules and tables (config_ops.cpp)
Operations seriesOps();  // series registry and bar handles (series_ops.cpp)
Operations engineOps();  // backtest and Monte Carlo (engine_ops.cpp)
Operations analysisOps();  // trade analysis and learning recipes (analysis_ops.cpp)
Operations researchOps();  // tuning hints, zero-trade search, Auto-Tune, walk-forward check (research_ops.cpp)
Operations goalOps();  // goal searches and the price-leg search (goal_ops.cpp)
Operations parserOps();  // the chat's strategy-text parser (parser_ops.cpp)
Operations catalogOps();  // strategy catalog, its filter and loading an entry (catalog_ops.cpp)
Operations lookaheadOps();  // the lookahead check (lookahead_ops.cpp)
Operations chartOps();  // the price chart's columns and trade levels (chart_ops.cpp)

// Every domain, one line each.
inline constexpr Operations (*kDomains[])() = {
    configOps,
    seriesOps,
    engineOps,
    analysisOps,
    researchOps,
    goalOps,
    parserOps,
    catalogOps,
    lookaheadOps,
    chartOps,
};

// The module instance's one series registry, alive as long as the page.
SeriesRegistry& registry();

// Registers bars for the main thread under the request's owner (ownerArg) and answers
// {handle, length, first, last, timeframe}.
json barsInfo(const SharedSeries& s, const std::string& timeframe, const json& req = json::object());

// Search options of a request: its "threads" (searchThreadsArg), trading from its "from" time,
// progress leaving the module through Module.onSearchProgress.
SearchOptions reportingSearchOptions(const json& req);

// The threads a search may use: the request's "threads" (the page started that many for this
// module), 1 without it; a module built without threads evaluates on one whatever it is asked.
int searchThreadsArg(const json& req);

// The bars of a handle from barsInfo; throws (German) when it was released or is no longer held.
SharedSeries handleBars(const json& handle);

// The request's "owner" of the bars it asks for: the shown run, a search, a walk-forward. Without
// one ("" ) the handle is only kept among the most recent unowned handles.
std::string ownerArg(const json& req);

// Releases every handle of the owner; the count released. Throws (German) for an empty owner.
int releaseBars(const std::string& owner);

// Bars from {"ptr", "length"}: a block of `length` values each of t,o,h,l,c,v,f that the caller
// wrote into this module's memory (EngineModule.callWithDoubles; no JSON for thousands of bars).
Series blockBars(const json& arg);

// The "base" argument ("4h", "5m", "1m"); throws (German) for any other.
BaseSeries baseArg(const json& req);

// The optional "from" argument: the first tradable time of a windowed run (barsForConfig's
// "from"); without it every bar is tradable. Throws (German) for anything but whole seconds.
std::int64_t tradeFromArg(const json& req);

}  // namespace lodrin::bridge
