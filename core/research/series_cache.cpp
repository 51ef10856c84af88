#include "core/research/series_cache.h"

#include <algorithm>

namespace lodrin {

std::shared_ptr<const void> SeriesCache::find(std::span<const Bar> bars, const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(Key{bars.data(), bars.size(), key});
  if (it == entries_.end()) {
    ++stats_.misses;
    return nullptr;
  }
  ++stats_.hits;
  order_.splice(order_.begin(), order_, it->second.age);
  return it->second.value;
}

void SeriesCache::keep(std::span<const Bar> bars, const std::string& key, std::shared_ptr<const void> value,
                       std::size_t bytes) {
  std::lock_guard lock(mutex_);
  Key k{bars.data(), bars.size(), key};
  // Two threads may compute the same series at once; the first kept copy stays (they are equal).
  if (entries_.contains(k)) return;
  // A series larger than the whole budget is used once and not kept.
  if (bytes > budget_) return;
  while (stats_.bytes + bytes > budget_ && !order_.empty()) {
    auto oldest = entries_.find(order_.back());
    stats_.bytes -= oldest->second.bytes;
    entries_.erase(oldest);
    order_.pop_back();
  }
  order_.push_front(k);
  entries_.emplace(std::move(k), Entry{std::move(value), bytes, order_.begin()});
  stats_.bytes += bytes;
  stats_.peakBytes = std::max(stats_.peakBytes, stats_.bytes);
  stats_.entries = entries_.size();
}

SeriesCache::Stats SeriesCache::stats() const {
  std::lock_guard lock(mutex_);
  Stats s = stats_;
  s.entries = entries_.size();
  return s;
}

}  // namespace lodrin
