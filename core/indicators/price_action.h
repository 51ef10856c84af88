#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lodrin {

// Price-action tag codes as stored in `longSig`, `shortSig` and `tag`.
inline constexpr std::int8_t kTagQuasimodo = 1;
inline constexpr std::int8_t kTagFakeout = 2;
inline constexpr std::int8_t kTagFlip = 3;

struct PriceActionSignals {
  std::vector<double> qml;              // Quasimodo level (a higher high after a lower low)
  std::vector<double> iqml;             // inverse Quasimodo level (a higher low after a lower high)
  std::vector<std::int8_t> longSig;     // highest matching long code of the bar, 0 for none
  std::vector<std::int8_t> shortSig;    // highest matching short code of the bar, 0 for none
  std::vector<double> compress;         // short range / wide range, 1 when the wide range is 0
  std::vector<std::int8_t> tag;         // code of the bar's last matching rule, either side
};

// Label of a tag code: "qm", "fake", "flip", and "—" for 0 or any other value.
std::string_view paTagLabel(int code);

// Quasimodo retests, fakeouts, S/R flips and compression with swing strength
// max(2, round(swingStrength)) and a zone of |level| × tolerance percent (0.4 % when the tolerance
// is not a finite number above 0).
PriceActionSignals priceAction(std::span<const double> open, std::span<const double> high,
                               std::span<const double> low, std::span<const double> close,
                               double swingStrength, double zoneTolerancePct);

// The same levels, signals and tags without `compress` (left empty), which a backtest does not
// read. `pivots`: detail::pivotFlags of these bars at that strength when the caller has them
// (families of one run share them), empty to compute them here.
PriceActionSignals priceActionLevels(std::span<const double> open, std::span<const double> high,
                                     std::span<const double> low, std::span<const double> close,
                                     double swingStrength, double zoneTolerancePct,
                                     std::span<const std::uint8_t> pivots = {});

}  // namespace lodrin
