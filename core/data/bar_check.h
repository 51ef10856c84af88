#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>

#include "core/data/bar.h"

namespace lodrin {

// The contract every bar source meets before its bars reach the engine (files of either format,
// gzip or not, live bars, the browser's caches): open times in whole seconds from 1970 up to
// 2^32 − 1 (early 2106, the reach of a V5M1 file) and strictly rising; open, high, low and close
// finite and positive with low ≤ open, close ≤ high; volume finite and ≥ 0; funding finite.

// Latest open time a bar may have.
constexpr std::int64_t kLastBarTime = 0xFFFFFFFFll;

// The first bar that breaks the contract: its index and a German sentence saying what is wrong.
struct BarFault {
  std::size_t index = 0;
  std::string what;
};

// The first fault of a series, or nothing when every bar holds.
std::optional<BarFault> findBarFault(std::span<const Bar> bars);

// What is wrong with an open time given in some unit, or nothing when it is a plausible time in
// seconds. Times in milliseconds get "Zeiten sehen nach Millisekunden aus — erwartet werden Sekunden".
std::optional<std::string> barTimeFault(double seconds);

// Throws std::runtime_error with "<where(index)>: <fault>" for the first fault of the series.
template <class Where>
void checkBars(std::span<const Bar> bars, Where where) {
  if (auto fault = findBarFault(bars)) throw std::runtime_error(where(fault->index) + ": " + fault->what);
}

// "Kerze N" for the bar at a zero-based index: how a series without lines names a bar.
std::string barLabel(std::size_t index);

}  // namespace lodrin
