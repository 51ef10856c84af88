#include "core/research/search_runtime.h"

#include <algorithm>
#include <thread>

#include "core/engine/backtest.h"

namespace lodrin {
namespace {

// Set on pool threads, so that nested stages of a task run inline instead of spawning more.
thread_local bool insideFanOut = false;

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kCanSpawn = false;  // a WebAssembly build without threads evaluates inline
#else
constexpr bool kCanSpawn = true;
#endif

}  // namespace

int hardwareThreads() {
  if (!kCanSpawn) return 1;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

Evaluator::Evaluator(SearchOptions options)
    : options_(std::move(options)),
      threads_(kCanSpawn ? std::max(1, options_.threads) : 1),
      cache_(options_.cacheBytes) {}

void Evaluator::checkCancel() const {
  if (options_.cancel && options_.cancel->load(std::memory_order_relaxed)) throw SearchCancelled();
}

void Evaluator::plan(long long backtests) {
  planned_ += backtests;
  if (options_.progress) {
    std::lock_guard lock(progressMutex_);
    options_.progress(done_.load(), planned_.load());
  }
}

void Evaluator::finished() {
  const long long d = ++done_;
  // A run nobody planned grows the total with it, so done never exceeds total.
  if (d > planned_.load()) planned_ = d;
  if (options_.progress) {
    std::lock_guard lock(progressMutex_);
    options_.progress(d, std::max(d, planned_.load()));
  }
}

BacktestResult Evaluator::backtest(std::span<const Bar> bars, const StrategyConfig& cfg, const RunOptions& options) {
  checkCancel();
  RunOptions run = options;
  run.tradeFrom = options_.tradeFrom;
  BacktestResult r = runBacktest(bars, cfg, &cache_, run);
  finished();
  return r;
}

std::vector<BacktestResult> Evaluator::stage(std::span<const Bar> bars, std::span<const StrategyConfig> candidates) {
  plan(static_cast<long long>(candidates.size()));
  std::vector<BacktestResult> out(candidates.size());
  fanOut(candidates.size(), [&](std::size_t i) { out[i] = backtest(bars, candidates[i]); });
  return out;
}

void Evaluator::fanOut(std::size_t n, const std::function<void(std::size_t)>& body) {
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads_), n);
  if (workers <= 1 || insideFanOut) {
    for (std::size_t i = 0; i < n; ++i) body(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::exception_ptr> errors(n);
  auto work = [&] {
    insideFanOut = true;
    for (std::size_t i; !failed.load() && (i = next++) < n;) {
      try {
        body(i);
      } catch (...) {
        errors[i] = std::current_exception();
        failed = true;
      }
    }
    insideFanOut = false;
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace lodrin
