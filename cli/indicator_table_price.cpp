#include "cli/indicator_table.h"

namespace lodrin::cli {

void addPriceIndicators(IndicatorTable& table) {
  (void)table;
}

}  // namespace lodrin::cli
