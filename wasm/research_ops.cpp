// Searches on bars handed over as one block in module memory: the tuning hints, the zero-trade
// search, Auto-Tune and the walk-forward check. The desk runs them in a research worker of their own, so that a newer run
// can stop a search at once by ending that worker; progress goes out through Module.onSearchProgress.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/json/config_json.h"
#include "core/json/research_json.h"
#include "core/engine/config.h"
#include "core/research/auto_tune.h"
#include "core/research/goal_searches.h"
#include "core/research/tuning.h"
#include "core/research/walk_forward.h"
#include "wasm/ops.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
// clang-format off
EM_JS(void, lodrin_search_progress, (double done, double total), {
  if (Module.onSearchProgress) Module.onSearchProgress(done, total);
});
// clang-format on
#else
static void lodrin_search_progress(double, double) {}
#endif

namespace lodrin::bridge {

Series blockBars(const json& arg) {
  if (!arg.is_object() || !arg.contains("ptr") || !arg.contains("length"))
    throw std::invalid_argument("Die Kerzen fehlen in der Anfrage.");
  const auto n = arg.at("length").get<std::size_t>();
  const auto* d = reinterpret_cast<const double*>(arg.at("ptr").get<std::uintptr_t>());
  Series out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = Bar{static_cast<std::int64_t>(d[i]), d[n + i], d[2 * n + i], d[3 * n + i], d[4 * n + i], d[5 * n + i],
                 d[6 * n + i]};
  return out;
}

int searchThreadsArg(const json& req) { return std::clamp(req.value("threads", 1), 1, 64); }

SearchOptions reportingSearchOptions(const json& req) {
  SearchOptions options;
  options.tradeFrom = tradeFromArg(req);
  options.threads = searchThreadsArg(req);
  options.progress = [](long long done, long long total) {
    lodrin_search_progress(static_cast<double>(done), static_cast<double>(total));
  };
  return options;
}

namespace {

json research(const json& req) {
  const std::string search = req.at("search").get<std::string>();
  const StrategyConfig cfg = completeConfig(req.at("cfg"));
  const Series bars = blockBars(req.at("bars"));
  Evaluator ev(reportingSearchOptions(req));
  if (search == "hints") return tuneHintsToJson(computeTuneHints(cfg, bars, ev));
  if (bars.empty()) throw std::invalid_argument("Keine Kerzen im gewählten Zeitraum.");
  if (search == "zerotrade") {
    const auto outcome = zeroTradeSearch(cfg, bars, ev);
    return outcome ? searchOutcomeToJson(*outcome) : json(nullptr);
  }
  if (search == "autotune") return searchOutcomeToJson(autoTune(cfg, bars, ev));
  if (search == "wfcheck") return searchOutcomeToJson(walkForwardCheck(cfg, bars, ev));
  throw std::invalid_argument("Unbekannte Suche: " + search);
}

// A fresh core runs its first search several times slower than later ones (0.8 s against 0.12 s
// for Auto-Tune on the 4-hour bars): the catalog behind the signal templates is built, and the
// engine's code is compiled and optimised on first use. A search worker runs this once while it is
// idle, so that the user's next search does not pay for it. A search of its own on every built-in
// 4-hour bar: on a shorter stretch the hot code is not optimised yet when the real search starts.
json warmUp(const json&) {
  StrategyConfig cfg = clearedConfig();
  cfg.timeframe = "4h";
  Evaluator ev;
  bestTimeframeSearch(cfg, *registry().base4h(), ev);
  return nullptr;
}

}  // namespace

Operations researchOps() {
  return {{"research", research}, {"warmUp", warmUp}};
}

}  // namespace lodrin::bridge
