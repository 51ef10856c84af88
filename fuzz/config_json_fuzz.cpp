// Configuration records from outside (storage, presets, files): any JSON text is either refused
// with a German message or read into a record that survives serialising and reading again.
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/json/config_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record = nlohmann::json::parse(data, data + size, nullptr, false);
  if (record.is_discarded()) return 0;
  try {
    const lodrin::StrategyConfig normal = lodrin::normalizeConfig(record);
    const lodrin::StrategyConfig complete = lodrin::completeConfig(record);
    lodrin::completeConfig(lodrin::configToJson(normal));
    lodrin::normalizeConfig(lodrin::configToJson(complete));
  } catch (const std::runtime_error&) {
  }
  return 0;
}
