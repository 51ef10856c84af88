#include "core/data/timeframe.h"

#include <algorithm>
#include <cmath>

namespace lodrin {

const TimeframeInfo* findTimeframe(std::string_view id) {
  for (const auto& tf : kTimeframes)
    if (tf.id == id) return &tf;
  return nullptr;
}

const SampleWindowInfo* findSampleWindow(std::string_view id) {
  for (const auto& w : kSampleWindows)
    if (w.id == id) return &w;
  return nullptr;
}

std::optional<std::int64_t> timeframeSeconds(std::string_view id) {
  if (const auto* tf = findTimeframe(id)) return tf->seconds;
  return std::nullopt;
}

bool isIntraday(std::string_view timeframe) {
  const auto* tf = findTimeframe(timeframe);
  return tf != nullptr && tf->seconds < 14400;
}

std::string defaultHtf(std::string_view timeframe) {
  if (timeframe == "1m" || timeframe == "5m") return "1h";
  if (timeframe == "15m" || timeframe == "30m" || timeframe == "1h" || timeframe == "2h") return "4h";
  if (timeframe == "4h" || timeframe == "8h" || timeframe == "12h") return "1d";
  return "1w";
}

std::vector<std::string> higherTimeframes(std::string_view timeframe) {
  const auto* base = findTimeframe(timeframe);
  std::vector<std::string> out;
  for (const auto& tf : kTimeframes)
    if (base == nullptr || tf.seconds > base->seconds) out.emplace_back(tf.id);
  return out;
}

std::int64_t htfBarsNeeded(std::string_view timeframe, std::string_view higher, double length) {
  const double base = static_cast<double>(timeframeSeconds(timeframe).value_or(1));
  const double high = static_cast<double>(timeframeSeconds(higher).value_or(static_cast<std::int64_t>(base)));
  if (!(high > base)) return 0;
  // A length that is not a finite number counts as the minimum of 20.
  const double len = std::isfinite(length) ? std::max(length, 20.0) : 20.0;
  // A huge length needs more bars than any series holds; the count saturates at 2^53 (exact as a
  // double, far from overflowing when callers add to it) instead of leaving the integer range.
  constexpr double kMostBars = 9007199254740992.0;
  return static_cast<std::int64_t>(std::min(std::ceil(high / base * (len + 8)), kMostBars));
}

}  // namespace lodrin
