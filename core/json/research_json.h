#pragma once
#include <nlohmann/json.hpp>

#include "core/research/robustness.h"
#include "core/research/tune_hint.h"
#include "core/research/walk_forward.h"

namespace lodrin {

// Research records under their field names; non-finite numbers become null.
nlohmann::json walkForwardReportToJson(const WalkForwardReport& report);
nlohmann::json searchOutcomeToJson(const SearchOutcome& outcome);  // `wf` only where present
nlohmann::json tuneHintsToJson(const TuneHints& hints);
nlohmann::json neighbourCheckToJson(const NeighbourCheck& check);

}  // namespace lodrin
