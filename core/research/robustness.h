#pragma once
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/research/walk_forward.h"

namespace lodrin {

// The small parameter moves the neighbour check tries, in order (patched copies of cfg, before clampStop).
std::vector<StrategyConfig> neighbourConfigs(const StrategyConfig& cfg);

struct NeighbourCheck {
  double ratio = 1;  // mean finite neighbour quality / base quality
  int tested = 1;
};
// Does the configuration keep its quality when its parameters move a little?
NeighbourCheck neighbourStability(const StrategyConfig& cfg, std::span<const Bar> bars, Evaluator& ev);

// "Nachbar stabil 83,4 %" / "Nachbar dünn 41 %".
std::string neighbourText(bool ok, double ratio);

struct FinalistPick {
  StrategyConfig cfg;
  BacktestResult result;
  double score = 0;
  int tested = 0;
  WalkForwardReport wf;
  double neighbor = -1;
  bool neighborOk = false;
};
// Of the first 6 ranked candidates (at least one): quality plus bonus, weighted by the walk-forward
// verdict on wfBars, then the first of the top 3 whose neighbours hold 70 % of its quality. The
// pick's result runs as `resultRun` says (a caller that only compares its figures asks for less).
FinalistPick pickFinalist(std::span<const StrategyConfig> candidates, std::span<const Bar> bars,
                          std::span<const Bar> wfBars, const std::function<double(const BacktestResult&)>& bonus,
                          Evaluator& ev, const RunOptions& resultRun = {});

}  // namespace lodrin
