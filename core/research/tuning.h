#pragma once
#include <span>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/result.h"
#include "core/research/search_runtime.h"
#include "core/research/tune_hint.h"

namespace lodrin {

// The numeric fields whose changes the zero-trade search and Auto-Tune report, in report order.
const std::vector<std::string>& tuningFields();

// Quality score for tuning; −1,000,000,000 when not finite; a small account pays for < 20 trades
// (× 0.78) and for a loss (× 0.5).
double tuneScore(const BacktestResult& result, double capital, bool small);

struct ParamChange {
  std::string field;
  std::string dir;   // up or down
  std::string text;  // "<old> → <new>", plain decimals with a point
};
// Changes of the tuning fields from a to b (finite on both sides, apart by at least 0.000001).
std::vector<ParamChange> paramDiff(const StrategyConfig& a, const StrategyConfig& b);

// Values rounded to 2 decimals, first occurrence kept, only those above 0.
std::vector<double> positiveSet(std::span<const double> values);

// Shortest plain decimal text with a point (0.75, 1.5, 200), as the desk writes numbers in changes.
std::string plainNumber(double x);

// One nudge of the hint probes: the field it advises on, direction, label and the nudged record.
struct TuneProbe {
  std::string field;
  std::string dir;
  std::string label;
  StrategyConfig cfg;  // cfg with the patch applied, before clampStop
};
// The probes that apply to cfg, in order, without lock filtering.
std::vector<TuneProbe> tuneProbes(const StrategyConfig& cfg);

// Small-account hints, then every probe that helps, keyed by field (the larger gain wins).
TuneHints computeTuneHints(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev);
TuneHints computeTuneHints(const StrategyConfig& cfg, std::span<const Bar> bars);

}  // namespace lodrin
