#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/data/bar.h"

namespace lodrin::cli {

// Parameters of `lodrin-cli indicator NAME --param NAME=VALUE`, looked up with defaults.
struct IndicatorParams {
  std::map<std::string, std::string> values;
  double number(const std::string& key, double fallback) const;
  std::string text(const std::string& key, const std::string& fallback) const;
};

// One named output array per indicator member, in a stable order.
struct IndicatorOutput {
  std::vector<std::pair<std::string, std::vector<double>>> members;
};

using IndicatorFn = std::function<IndicatorOutput(const Series&, const IndicatorParams&)>;
using IndicatorTable = std::map<std::string, IndicatorFn>;

// Each indicator family adds its entries; the `indicator` command joins both tables.
void addPriceIndicators(IndicatorTable& table);
void addVolumeIndicators(IndicatorTable& table);

}  // namespace lodrin::cli
