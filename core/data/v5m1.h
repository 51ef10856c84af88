#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/data/bar.h"

namespace lodrin {

// Decodes a V5M1 file (the decompressed bytes): magic "V5M1", n, the open times as u32, the open,
// high, low, close and volume columns as f32, then m sparse funding entries (u32 bar index, f32
// rate), all little-endian. Floats are widened to double as they are. Funding entries with an index
// outside the series are ignored; a later entry for the same bar wins. Throws std::runtime_error
// with a German message for a wrong magic ("Ungültiges Intraday-Datenformat"), a file that ends
// early or goes on after its last entry, and bars that break the bar contract (bar_check.h, named
// "Kerze N"); no partial series is returned.
Series readV5M1(std::span<const std::uint8_t> bytes);

// Encodes a series as V5M1: times as u32 (they must lie in 0 … 2^32−1), prices and volume as f32,
// one funding entry per bar with a non-zero rate. Throws std::runtime_error for times out of range
// or more than 2^32−1 bars.
std::vector<std::uint8_t> writeV5M1(std::span<const Bar> bars);

// The bars with prices, volume and funding rounded to 32-bit floats and widened back: the values a
// V5M1 file holds for them.
Series v5m1Precision(Series bars);

// Exact byte length of a V5M1 file with n bars and m funding entries: 12 + 24n + 8m.
constexpr std::uint64_t v5m1Size(std::uint64_t n, std::uint64_t m) { return 12 + 24 * n + 8 * m; }

}  // namespace lodrin
