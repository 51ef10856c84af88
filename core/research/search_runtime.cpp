#include "core/research/search_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "core/engine/backtest.h"

namespace lodrin {
namespace {

// Set while a thread works in a fan-out, so that nested stages of a task run inline.
thread_local bool insideFanOut = false;
// Set on the pool's helper threads: only the thread that owns the search reports progress (in the
// browser a report calls into JavaScript, which a helper thread must never do).
thread_local bool onHelper = false;

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kCanSpawn = false;  // a WebAssembly build without threads evaluates inline
#else
constexpr bool kCanSpawn = true;
#endif

// Helper threads kept for the life of the process. In the browser a module's threads are Web
// Workers: starting one and cleaning up after one that ended both need the event loop of the
// worker that owns the module, which a running search blocks. So threads start once (on workers
// the page loaded ahead) and then only wait for the next fan-out.
class HelperPool {
 public:
  // Runs work() on the caller and on `helpers` pool threads and returns when every one has
  // returned from it. A pool busy with another fan-out leaves the whole work to the caller.
  static void run(std::size_t helpers, const std::function<void()>& work) {
    static HelperPool* pool = new HelperPool;  // never destroyed: its threads wait until the process ends
    std::unique_lock own(pool->busy_, std::try_to_lock);
    if (!own || helpers == 0) {
      work();
      return;
    }
    pool->start(helpers, work);
    work();
    pool->wait();
  }

 private:
  void start(std::size_t helpers, const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    while (threads_.size() < helpers) threads_.emplace_back([this] { loop(); });
    job_ = &work;
    open_ = helpers;
    running_ = helpers;
    wake_.notify_all();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
  }

  void loop() {
    onHelper = true;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return open_ > 0; });
      --open_;
      const auto* job = job_;
      lock.unlock();
      (*job)();
      lock.lock();
      if (--running_ == 0) idle_.notify_all();
    }
  }

  std::mutex busy_;  // held by the fan-out that uses the pool
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::vector<std::thread> threads_;
  const std::function<void()>* job_ = nullptr;
  std::size_t open_ = 0, running_ = 0;  // helpers yet to take the job / still in it
};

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
  report();
}

void Evaluator::finished() {
  const long long d = ++done_;
  // A run nobody planned grows the total with it, so done never exceeds total.
  for (long long p = planned_.load(); d > p && !planned_.compare_exchange_weak(p, d);) {
  }
  report();
}

void Evaluator::report() {
  if (!options_.progress || onHelper) return;
  std::lock_guard lock(progressMutex_);
  // Helpers count on while the caller reports, so the figures only ever grow.
  const long long d = std::max(done_.load(), reportedDone_);
  options_.progress(d, std::max(d, planned_.load()));
  reportedDone_ = d;
}

BacktestResult Evaluator::backtest(std::span<const Bar> bars, const StrategyConfig& cfg, const RunOptions& options) {
  checkCancel();
  RunOptions run = options;
  run.tradeFrom = options_.tradeFrom;
  BacktestResult r = runBacktest(bars, cfg, &cache_, run);
  finished();
  return r;
}

std::vector<BacktestResult> Evaluator::stage(std::span<const Bar> bars, std::span<const StrategyConfig> candidates,
                                             const RunOptions& options) {
  plan(static_cast<long long>(candidates.size()));
  std::vector<BacktestResult> out(candidates.size());
  fanOut(candidates.size(), [&](std::size_t i) { out[i] = backtest(bars, candidates[i], options); });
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
  HelperPool::run(workers - 1, work);
  report();  // what the helpers finished since the caller's last candidate
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace lodrin
