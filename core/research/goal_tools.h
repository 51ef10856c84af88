#pragma once
// What the goal searches share: the kept fields, the first stage (scalp grid), the refinement of
// the best candidates, the take-profit/stop ladder per timeframe, the goal scores and the texts of
// their summaries.
#include <functional>
#include <string>
#include <vector>

#include "core/config/strategy_config.h"
#include "core/engine/result.h"
#include "core/research/candidates.h"

namespace lodrin {

// cfg + patch (or the record `next`) with the kept fields (capital, fee, slippage, timeframe,
// window and the three goals) back at cfg's values, then through cfg's locks.
StrategyConfig keepFixed(const StrategyConfig& cfg, const StrategyConfig& next);
StrategyConfig keepFixed(const StrategyConfig& cfg, const ConfigPatch& patch);

// Tests base + patch (the search decides how the candidate is built from them).
using GoalTest = std::function<void(const StrategyConfig& base, const ConfigPatch& patch)>;

// The first stage of the win-rate, win/loss and best-timeframe searches: cfg, every signal
// template over a take-profit × stop grid, then the core-signal combinations with their add-ons.
void scalpGrid(const StrategyConfig& cfg, const GoalTest& test);

// Filter, exit, direction, leverage and add-on moves around each candidate, in order.
void refineTop(const StrategyConfig& cfg, const std::vector<StrategyConfig>& candidates, const GoalTest& test);

struct TimeframeLadder {
  std::vector<double> tps;
  double stop = 0;
  bool scalp = false;
  std::string label;  // "Scalping", "Intraday", "Swing" or "Position"
};
TimeframeLadder timeframeLadder(const std::string& timeframe);

// "Gesamt", "1 Woche" … "1 Jahr" for a window id; any other id as it is.
std::string windowLabel(const std::string& sampleWindow);
// The window in the win/loss summary: custom as "<from> → <to>" ("?" for an empty date; the id
// custom when both are empty).
std::string winLossWindowLabel(const StrategyConfig& cfg);
// The window in the win-streak summary: custom as "<from> – <to>" ("…" for an empty date).
std::string streakWindowLabel(const StrategyConfig& cfg);

// The switched-on families, filters and exits of cfg, joined by " · " ("EMA 8/21 · SL 0.4 % · TP 0.75 %").
std::string configSummary(const StrategyConfig& cfg);

// German number with 0 to 1 decimals (83,4; 55).
std::string de1(double x);

// Minimum trades for a win-rate target: 8 from 75 %, 10 from 65 %, else 12.
int winRateMinTrades(double target);
// Score of a result against a win-rate target T (already clamped to 20–95) with minimum trades m.
double winRateScore(const BacktestResult& r, double capital, double target, int minTrades);
// Score of a result against W wins and L losses; minus infinity below 4 trades or without a target.
double winLossScore(const BacktestResult& r, double capital, int wins, int losses);
// Whether wins and losses hit the targets (each within max(2, 8 %), or together within max(4, 12 %)).
bool winLossHit(int wins, int losses, int targetWins, int targetLosses);
// Many wins at tolerable losses (best-timeframe search).
double manyWinsScore(const BacktestResult& r, double capital);
// The longest win streak's score; minus infinity below 6 trades, a streak of 2 or ruinous equity.
double streakScore(const BacktestResult& r, double capital);

}  // namespace lodrin
