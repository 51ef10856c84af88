#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin {

// One candle interval. The table order is the order every selection offers.
struct TimeframeInfo {
  std::string_view id;
  std::int64_t seconds;
  std::string_view label;
};

inline constexpr std::array<TimeframeInfo, 11> kTimeframes{{
    {"1m", 60, "1M"},
    {"5m", 300, "5M"},
    {"15m", 900, "15M"},
    {"30m", 1800, "30M"},
    {"1h", 3600, "1H"},
    {"2h", 7200, "2H"},
    {"4h", 14400, "4H"},
    {"8h", 28800, "8H"},
    {"12h", 43200, "12H"},
    {"1d", 86400, "1D"},
    {"1w", 604800, "1W"},
}};

// One backtest window; `seconds` is the length back from the last bar, 0 for "all" and "custom".
struct SampleWindowInfo {
  std::string_view id;
  std::string_view label;
  std::int64_t seconds;
};

inline constexpr std::array<SampleWindowInfo, 7> kSampleWindows{{
    {"all", "Gesamt", 0},
    {"1w", "1 Woche", 604800},
    {"1m", "1 Monat", 2592000},
    {"3m", "3 Monate", 7776000},
    {"6m", "6 Monate", 15724800},
    {"1y", "1 Jahr", 31536000},
    {"custom", "Datum …", 0},
}};

// Table row of a timeframe id, or nullptr for an id not in the table.
const TimeframeInfo* findTimeframe(std::string_view id);
// Table row of a window id, or nullptr for an id not in the table.
const SampleWindowInfo* findSampleWindow(std::string_view id);
// Seconds of a timeframe id, or nothing for an id not in the table.
std::optional<std::int64_t> timeframeSeconds(std::string_view id);

// True for "1m" … "2h" (fewer seconds than "4h"); false for ids not in the table.
bool isIntraday(std::string_view timeframe);

// The higher timeframe a bias filter uses by default; "1w" for "1w" and for unknown ids.
std::string defaultHtf(std::string_view timeframe);

// Timeframes with more seconds than the given one, in table order (all for an unknown id).
std::vector<std::string> higherTimeframes(std::string_view timeframe);

// Bars of `timeframe` that `length` bars of `higher` span, with the padding the bias filter
// needs: ceil(higher / base × (max(length, 20) + 8)); 0 when `higher` is not larger.
std::int64_t htfBarsNeeded(std::string_view timeframe, std::string_view higher, double length);

}  // namespace lodrin
