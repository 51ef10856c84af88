#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config_patch.h"
#include "core/config/strategy_config.h"
#include "core/research/mark_summary.h"
#include "core/research/trade_features.h"

namespace lodrin {

// The book the tutorial recipes cite.
struct BookRef {
  std::string title;
  std::string authors;  // surnames joined with " & "
  int year = 0;
  std::string ssrn;     // the paper's SSRN id
};
const BookRef& bookRef();

// A rule recipe scored against the marked trades, with the configuration patch it proposes.
struct Recipe {
  std::string id;
  std::string section;  // book section ("§3.12") or the desk's own tag ("VWAP", "VP", "Fib", "PA")
  std::string title;
  std::string family;   // trend, breakout, reversion, lowvol, crypto or orderflow
  std::string formula;  // lines joined by "\n"; inner runs of spaces align them in monospace
  std::string eq;       // equation numbers or a short tag
  double score = 0;
  std::string why;      // the collected notes joined by single spaces
  ConfigPatch patch;
};

// The ids of the fourteen recipes, in table order (the order ties keep).
const std::vector<std::string>& recipeIds();

// The fourteen recipes scored against the summary, highest score first; equal scores keep table order.
std::vector<Recipe> rankRecipes(const MarkSummary& summary);

struct MarkSuggestion {
  std::vector<std::string> notes;
  std::vector<Recipe> matches;  // ranked; the first is the best match; empty without marks
};
// Notes and ranked recipes for the marked trades; "Keine Trades markiert." without any.
MarkSuggestion suggestFromMarks(std::span<const TradeFeatures> features, const StrategyConfig& cfg);

// The recipes "Freigeben und anwenden" tests: the picked one (the best match when the id is not
// among the matches), then the other matches in rank order, three in all.
std::vector<Recipe> recipesToTest(std::span<const Recipe> matches, std::string_view picked);

// x rounded (halves up), then limited to lo..hi; a value that is not a number reads as lo.
double clampRound(double x, double lo, double hi);
// Every entry signal family off (the EMA, RSI, Donchian, MACD, VWAP, CVD, profile, Fibonacci and
// price-action switches).
ConfigPatch signalsOff();
// A percent stop of d: nothing when the take-profit is under 0.8 × d or the ATR stop is on.
ConfigPatch percentStopPatch(const MarkSummary& summary, double d);

}  // namespace lodrin
