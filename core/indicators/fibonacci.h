#pragma once
#include <array>
#include <string_view>

namespace lodrin {

// Retracement and extension levels in percent of the swing range, measured from the swing low.
inline constexpr std::array<double, 10> kFibLevels = {0,    23.6, 38.2,  50,  61.8,
                                                      78.6, 100,  127.2, 134, 161.8};

// Position of a price in the swing range: 0 at the low, 1 at the high; NaN when high <= low or
// the price is not finite.
double fibPosition(double price, double swingLow, double swingHigh);

// The level of kFibLevels nearest to a position in percent; the earlier level wins a tie. NaN for
// a position that is not finite.
double nearestFibLevel(double positionPct);

// Pullback depth label for an entry at `position` on `side` ("short" mirrors it, anything else
// reads as long): "weak", "normal", "stronger", "strong", or "—" for a non-finite position.
std::string_view fibStrength(double position, std::string_view side);

}  // namespace lodrin
