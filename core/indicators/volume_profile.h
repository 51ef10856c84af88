#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace lodrin {

// Point of control and value area of one volume profile (prices). NaN where there is no value.
struct ProfileLevels {
  double poc = 0;  // centre of the bin with the most volume
  double vah = 0;  // top edge of the value area
  double val = 0;  // bottom edge of the value area
};

struct ProfileSeries {
  std::vector<double> poc;
  std::vector<double> vah;
  std::vector<double> val;
};

// 48-bin volume profile of bars first..last (inclusive, clamped to the series) by typical price;
// the value-area share is clamped to 0.5..0.9 (NaN reads as 0.7). A flat range gives poc = the last
// close and vah = val = the price; a range without any price gives NaN for what it cannot know.
ProfileLevels volumeProfile(std::span<const double> high, std::span<const double> low,
                            std::span<const double> close, std::span<const double> volume,
                            std::int64_t first, std::int64_t last, double valueAreaShare);

// Profile of the range ending at every bar: the last `lookback` bars when lookback > 1, otherwise
// the bars of the current UTC day so far. Identical to volumeProfile on each range.
ProfileSeries volumeProfileSeries(std::span<const std::int64_t> time, std::span<const double> high,
                                  std::span<const double> low, std::span<const double> close,
                                  std::span<const double> volume, double lookback,
                                  double valueAreaShare);

// Profile of the range ending at bar `index` (clamped), chosen as in volumeProfileSeries; a share
// that is not greater than 0 reads as 0.7. All NaN for an empty series.
ProfileLevels volumeProfileAt(std::span<const std::int64_t> time, std::span<const double> high,
                              std::span<const double> low, std::span<const double> close,
                              std::span<const double> volume, std::int64_t index, double lookback,
                              double valueAreaShare);

}  // namespace lodrin
