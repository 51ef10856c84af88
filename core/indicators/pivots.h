#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lodrin::detail {

inline constexpr std::uint8_t kSwingHigh = 1;
inline constexpr std::uint8_t kSwingLow = 2;

// Pivot flags of every bar p with s bars on each side (s >= 1; bars closer than s to either end
// get none). Swing high: high[p] strictly above each of the s highs before it and at least each of
// the s highs after it, so equal highs to the right do not cancel it but one to the left does.
// Swing low: the mirror image on the lows. A NaN on either side never makes a pivot.
std::vector<std::uint8_t> pivotFlags(std::span<const double> high, std::span<const double> low,
                                     std::size_t s);

// The same flags with ties allowed on both sides: a bar whose high no bar within s on either
// side exceeds (swing high), or whose low none undercuts (swing low).
std::vector<std::uint8_t> extremeFlags(std::span<const double> high, std::span<const double> low,
                                       std::size_t s);

}  // namespace lodrin::detail
