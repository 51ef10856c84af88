#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/catalog/catalog.h"
#include "core/catalog/catalog_search.h"
#include "core/catalog/signal_pattern.h"
#include "core/catalog/vault.h"

namespace lodrin {
namespace {

// Decoding the embedded vault table: JSON text to rows.
void BM_CatalogReadVault(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readVaultTable(embeddedVaultJson()));
}
BENCHMARK(BM_CatalogReadVault)->Unit(benchmark::kMillisecond);

// The whole start-up cost of the catalog: decode and map every row behind the library.
void BM_CatalogBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(buildCatalog(readVaultTable(embeddedVaultJson())));
  state.counters["entries"] = static_cast<double>(strategyCatalog().size());
}
BENCHMARK(BM_CatalogBuild)->Unit(benchmark::kMillisecond);

void BM_CatalogSearchIndex(benchmark::State& state) {
  const auto& catalog = strategyCatalog();
  for (auto _ : state) benchmark::DoNotOptimize(CatalogSearch(catalog));
}
BENCHMARK(BM_CatalogSearchIndex)->Unit(benchmark::kMillisecond);

// One keystroke: typing "bollinger breakout" letter by letter, each prefix filtered over all entries.
void BM_CatalogSearchKeystroke(benchmark::State& state) {
  const CatalogSearch search(strategyCatalog());
  const std::string typed = "bollinger breakout";
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(search.match("alle", typed.substr(0, 1 + k % typed.size())));
    ++k;
  }
}
BENCHMARK(BM_CatalogSearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_CatalogPatterns(benchmark::State& state) {
  const auto& catalog = strategyCatalog();
  for (auto _ : state) benchmark::DoNotOptimize(catalogPatterns(catalog));
}
BENCHMARK(BM_CatalogPatterns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lodrin
