// Chat messages are typed or pasted by the user: any byte string gets a reply and a configuration
// that survives serialising and completing again, and the reply is well-formed UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/engine/config.h"
#include "core/json/config_json.h"
#include "core/research/strategy_text.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool first : {true, false}) {
    const lodrin::StrategyTextResult r = lodrin::parseStrategyText(text, lodrin::clearedConfig(), first);
    if (r.reply.empty()) std::abort();
    if (lodrin::encodeUtf8(lodrin::decodeUtf8(r.reply)) != r.reply) std::abort();
    lodrin::completeConfig(lodrin::configToJson(r.cfg));
  }
  return 0;
}
