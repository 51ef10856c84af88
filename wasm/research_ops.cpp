// Searches on bars handed over as columns: the tuning hints, the zero-trade search, Auto-Tune and
// the walk-forward check. The desk runs them in a research worker of their own, so that a newer run
// can stop a search at once by ending that worker; progress goes out through Module.onSearchProgress.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/json/config_json.h"
#include "core/json/research_json.h"
#include "core/research/auto_tune.h"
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

Series columnBars(const json& cols) {
  const json& t = cols.at("t");
  const std::size_t n = t.size();
  auto column = [&](const char* key, bool optional) -> const json* {
    if (!cols.contains(key)) {
      if (optional) return nullptr;
      throw std::invalid_argument(std::string("Kerzenspalte \"") + key + "\" fehlt.");
    }
    const json& c = cols.at(key);
    if (!c.is_array() || c.size() != n) throw std::invalid_argument(std::string("Kerzenspalte \"") + key + "\" ist ungleich lang.");
    return &c;
  };
  const json *o = column("o", false), *h = column("h", false), *l = column("l", false), *c = column("c", false),
             *v = column("v", false), *f = column("f", true);
  auto num = [](const json& x) { return x.is_number() ? x.get<double>() : std::nan(""); };
  Series out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = Bar{t[i].get<std::int64_t>(), num((*o)[i]), num((*h)[i]), num((*l)[i]), num((*c)[i]), num((*v)[i]),
                 f ? num((*f)[i]) : 0.0};
  return out;
}

SearchOptions reportingSearchOptions(const json& req) {
  SearchOptions options;
  options.tradeFrom = tradeFromArg(req);
  options.progress = [](long long done, long long total) {
    lodrin_search_progress(static_cast<double>(done), static_cast<double>(total));
  };
  return options;
}

namespace {

json research(const json& req) {
  const std::string search = req.at("search").get<std::string>();
  const StrategyConfig cfg = completeConfig(req.at("cfg"));
  const Series bars = columnBars(req.at("bars"));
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

json barColumns(const SharedSeries& bars) {
  json t = json::array(), o = json::array(), h = json::array(), l = json::array(), c = json::array(),
       v = json::array(), f = json::array();
  for (const Bar& b : *bars) {
    t.push_back(b.t), o.push_back(b.o), h.push_back(b.h), l.push_back(b.l), c.push_back(b.c);
    v.push_back(b.v), f.push_back(b.f);
  }
  return {{"t", t}, {"o", o}, {"h", h}, {"l", l}, {"c", c}, {"v", v}, {"f", f}};
}

}  // namespace

Operations researchOps() {
  return {
      {"research", research},
      {"barColumns", [](const json& req) -> json { return barColumns(handleBars(req.at("handle"))); }},
  };
}

}  // namespace lodrin::bridge
