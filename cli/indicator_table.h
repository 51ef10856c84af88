#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/data/bar.h"

namespace lodrin::cli {

// Parameters of `lodrin-cli indicator NAME --param NAME=VALUE`, looked up with defaults.
// Every lookup records its key in `read`, so the command can name the parameters an indicator
// knows and reject the ones it does not. `number` throws a German std::runtime_error when the
// value is not a finite number (a decimal comma is accepted).
struct IndicatorParams {
  std::map<std::string, std::string> values;
  mutable std::set<std::string> read;
  double number(const std::string& key, double fallback) const;
  std::string text(const std::string& key, const std::string& fallback) const;
};

// One named output array per indicator member, in a stable order.
struct IndicatorOutput {
  std::vector<std::pair<std::string, std::vector<double>>> members;
};

// The bars as columns, the form the indicator functions read.
struct Columns {
  std::vector<std::int64_t> t;
  std::vector<double> o, h, l, c, v;
  explicit Columns(const Series& bars);
  std::int64_t lastIndex() const { return static_cast<std::int64_t>(c.size()) - 1; }
};

using IndicatorFn = std::function<IndicatorOutput(const Series&, const IndicatorParams&)>;
using IndicatorTable = std::map<std::string, IndicatorFn>;

// Each indicator family adds its entries; the `indicator` command joins both tables.
void addPriceIndicators(IndicatorTable& table);
void addVolumeIndicators(IndicatorTable& table);

}  // namespace lodrin::cli
