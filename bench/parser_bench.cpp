#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/engine/config.h"
#include "core/json/config_json.h"
#include "core/research/strategy_text.h"

namespace lodrin {
namespace {

// Typical chat messages, one per line, committed beside the benchmarks.
std::vector<std::string> typicalTexts() {
  std::ifstream in(LODRIN_SOURCE_DIR "/bench/data/strategy_texts.txt");
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) texts.push_back(line);
  return texts;
}

// 10,000 typical texts as `parse --texts` answers them: parse, then the JSON line of each.
void BM_Parse10000Texts(benchmark::State& state) {
  const std::vector<std::string> texts = typicalTexts();
  const StrategyConfig current = clearedConfig();
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (int i = 0; i < 10000; ++i) {
      const StrategyTextResult r = parseStrategyText(texts[i % texts.size()], current, i % 2 == 0);
      bytes += nlohmann::json{{"cfg", configToJson(r.cfg)}, {"hit", r.hit}, {"reply", r.reply}}.dump().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_Parse10000Texts)->Unit(benchmark::kMillisecond);

// The rule pass alone on one typical text.
void BM_ReadOneText(benchmark::State& state) {
  const std::vector<std::string> texts = typicalTexts();
  const StrategyConfig current = clearedConfig();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(readStrategyText(texts[i++ % texts.size()], current));
}
BENCHMARK(BM_ReadOneText)->Unit(benchmark::kMicrosecond);

// A 50,000-character message: the limit the chat must still answer without a stall.
void BM_ParseLongText(benchmark::State& state) {
  std::string text;
  while (text.size() < 50000) text += "lorem ipsum 12,5 ema dolor stop sit 7x amet 1h trend ";
  const StrategyConfig current = clearedConfig();
  for (auto _ : state) benchmark::DoNotOptimize(parseStrategyText(text, current, true));
}
BENCHMARK(BM_ParseLongText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lodrin
