#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/data/builtin_dataset.h"
#include "core/data/window.h"

namespace lodrin {

// The three base series every other timeframe is built from.
enum class BaseSeries { H4, M5, M1 };

// "4h", "5m" or "1m"; nothing for any other text.
std::optional<BaseSeries> parseBaseSeries(std::string_view id);
std::string_view baseSeriesId(BaseSeries base);

// The base series bars of a timeframe come from: "1m" → 1m; "5m" … "2h" → 5m; "4h" and above
// (and ids not in the table) → 4h.
BaseSeries baseSeriesFor(std::string_view timeframe);

// A series that is never changed once handed out: a merge replaces it by a new list.
using SharedSeries = std::shared_ptr<const Series>;

// The in-memory store of the three base series and the live bars added to them during one page
// life. The intraday series are installed by the caller after it has fetched and decoded a file
// (see `install`); this class does no I/O.
class SeriesRegistry {
 public:
  // `builtin4h` yields the built-in 4-hour dataset; it is called once, on first use. `fileEnds`
  // are where the intraday files end (from the dataset build).
  explicit SeriesRegistry(std::function<Series()> builtin4h, IntradayFileEnds fileEnds = {});

  // The 4-hour series, built from the dataset on the first call (which also sets the built-in end).
  SharedSeries base4h();

  // The loaded series of a base, or null (the 4-hour series counts as loaded once built).
  SharedSeries loaded(BaseSeries base) const;

  // Sets an intraday series from a decoded file, merged with the live tail collected so far.
  SharedSeries install(BaseSeries base, Series decoded);

  // Merges live bars; the count of added bars (for an intraday series not yet loaded: the number
  // of bars passed in, which only the tail holds until the series loads).
  std::int64_t merge(BaseSeries base, std::span<const Bar> bars);

  // Open time after which the live update asks for newer bars, 0 when nothing is known. An
  // intraday series neither loaded nor holding live bars answers its file's own end: the files end
  // months before the 4-hour series, and asking from there would leave that stretch a hole.
  std::int64_t lastBarTime(BaseSeries base) const;

  // The bars that the live caches persist: 4h bars after the built-in end, or an intraday tail.
  Series liveTail(BaseSeries base) const;

  // The series of a timeframe, resampled from its base series. The base must be loaded (an
  // intraday base is loaded by the caller first); throws std::logic_error otherwise.
  SharedSeries barsForTimeframe(std::string_view timeframe);

  // The configuration's window cut (with warm-up lead) of `barsForTimeframe(cfg.timeframe)`.
  WindowedBars barsForConfig(const StrategyConfig& cfg);

 private:
  std::function<Series()> builtin4h_;
  SharedSeries h4_, m5_, m1_;
  Series tail5m_, tail1m_;
  std::int64_t builtinEnd_ = 0;
  IntradayFileEnds fileEnds_;

  SharedSeries& slot(BaseSeries base);
  const SharedSeries& slot(BaseSeries base) const;
  Series& tail(BaseSeries base);
};

}  // namespace lodrin
