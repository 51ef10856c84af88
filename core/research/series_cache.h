#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "core/engine/prepared_series.h"

namespace lodrin {

// A search's memory of prepared indicator series: candidates that share an indicator (same
// function, parameters and bars) compute it once. Bounded by bytes; the least recently used
// series leave first. Safe for the evaluation threads of one search; lives as long as the search.
class SeriesCache final : public SeriesMemo {
 public:
  static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;

  explicit SeriesCache(std::size_t budgetBytes = kDefaultBudget) : budget_(budgetBytes) {}

  std::shared_ptr<const void> find(std::span<const Bar> bars, const std::string& key) override;
  void keep(std::span<const Bar> bars, const std::string& key, std::shared_ptr<const void> value,
            std::size_t bytes) override;

  struct Stats {
    std::size_t hits = 0, misses = 0;
    std::size_t bytes = 0, peakBytes = 0;  // held now / most held at once
    std::size_t entries = 0;
  };
  Stats stats() const;

 private:
  using Key = std::tuple<const Bar*, std::size_t, std::string>;
  struct Entry {
    std::shared_ptr<const void> value;
    std::size_t bytes;
    std::list<Key>::iterator age;  // position in the use order, most recent at the front
  };

  std::size_t budget_;
  mutable std::mutex mutex_;
  std::map<Key, Entry> entries_;
  std::list<Key> order_;
  Stats stats_;
};

}  // namespace lodrin
