#pragma once
#include <map>
#include <string>

namespace lodrin {

// Advice for one configuration field: which way to move it, how much the move helped and a
// short German note. Keyed by the StrategyConfig field name it concerns.
struct TuneHint {
  std::string dir;     // "up", "down", "on" or "off"
  std::string impact;  // "high", "mid" or "low"
  std::string note;
};

using TuneHints = std::map<std::string, TuneHint>;

}  // namespace lodrin
