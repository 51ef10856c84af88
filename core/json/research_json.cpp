/*
 * Serializes research outcomes, namely walk-forward reports with their folds, search outcomes,
 * tuning hints and neighbour checks. Nested configurations go through configToJson and backtest
 * results through resultToJson. Every double goes through jsonNumber, so non-finite figures become
 * null.
 */
#include "core/json/research_json.h"

#include "core/json/config_json.h"
#include "core/json/json_number.h"
#include "core/json/result_json.h"

namespace lodrin {

nlohmann::json walkForwardReportToJson(const WalkForwardReport& r) {
  nlohmann::json folds = nlohmann::json::array();
  // Each fold is written with its bounds, its is* and oos* figures (doubles through jsonNumber)
  // and its pass flag; counts are written unchanged.
  for (const auto& f : r.folds)
    folds.push_back({{"i", f.i},
                     {"trainFrom", f.trainFrom},
                     {"trainTo", f.trainTo},
                     {"testFrom", f.testFrom},
                     {"testTo", f.testTo},
                     {"isN", f.isN},
                     {"isWr", jsonNumber(f.isWr)},
                     {"isPf", jsonNumber(f.isPf)},
                     {"isPnl", jsonNumber(f.isPnl)},
                     {"oosN", f.oosN},
                     {"oosWr", jsonNumber(f.oosWr)},
                     {"oosPf", jsonNumber(f.oosPf)},
                     {"oosPnl", jsonNumber(f.oosPnl)},
                     {"pass", f.pass}});
  return {{"folds", std::move(folds)},
          {"tested", r.tested},
          {"oosN", r.oosN},
          {"oosWins", r.oosWins},
          {"oosLosses", r.oosLosses},
          {"oosWr", jsonNumber(r.oosWr)},
          {"oosPf", jsonNumber(r.oosPf)},
          {"oosFinal", jsonNumber(r.oosFinal)},
          {"efficiency", jsonNumber(r.efficiency)},
          {"foldsPass", r.foldsPass},
          {"verdict", r.verdict},
          {"verdictLabel", walkForwardVerdictLabel(r.verdict)},
          {"blurb", r.blurb},
          {"result", resultToJson(r.result)}};
}

nlohmann::json searchOutcomeToJson(const SearchOutcome& o) {
  nlohmann::json out = {{"cfg", configToJson(o.cfg)},
                        {"result", resultToJson(o.result)},
                        {"tested", o.tested},
                        {"summary", o.summary}};
  // wf appears only when the outcome holds one; a reader must treat a missing key as no
  // walk-forward report.
  if (o.wf) out["wf"] = walkForwardReportToJson(*o.wf);
  return out;
}

nlohmann::json tuneHintsToJson(const TuneHints& hints) {
  nlohmann::json out = nlohmann::json::object();
  // Hints become one object keyed by field, each holding dir, impact and note.
  for (const auto& [field, h] : hints) out[field] = {{"dir", h.dir}, {"impact", h.impact}, {"note", h.note}};
  return out;
}

nlohmann::json neighbourCheckToJson(const NeighbourCheck& c) {
  return {{"ratio", jsonNumber(c.ratio)}, {"tested", c.tested}};
}

}  // namespace lodrin
