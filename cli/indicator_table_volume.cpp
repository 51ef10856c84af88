#include "cli/indicator_table.h"

namespace lodrin::cli {

void addVolumeIndicators(IndicatorTable& table) {
  (void)table;
}

}  // namespace lodrin::cli
