// Bar files as the desk and the command line read them: CSV or V5M1, gzip or not. Whatever the
// bytes, the reader returns bars that meet the contract or throws its German message.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/data/bar_check.h"
#include "core/data/bars_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lodrin::Series bars;
  try {
    bars = lodrin::decodeBars(std::vector<std::uint8_t>(data, data + size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  if (lodrin::findBarFault(bars)) __builtin_trap();
  return 0;
}
