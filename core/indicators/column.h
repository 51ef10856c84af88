#pragma once
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace lodrin::detail {

// A column read as exactly n values: the caller's data when it is long enough, otherwise a copy
// padded with `fill`. Lets the indicators index every column by the price input's length without
// reading past a shorter array. Not copyable: the view may point into the object itself.
template <class T>
class Column {
 public:
  Column(std::span<const T> in, std::size_t n, T fill) {
    if (in.size() >= n) {
      view_ = in.first(n);
    } else {
      copy_.assign(in.begin(), in.end());
      copy_.resize(n, fill);
      view_ = copy_;
    }
  }
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;

  T operator[](std::size_t i) const { return view_[i]; }
  std::span<const T> span() const { return view_; }

 private:
  std::vector<T> copy_;
  std::span<const T> view_;
};

// Volume as it enters every sum: missing or NaN counts as 0.
inline double volumeOrZero(double v) { return std::isnan(v) ? 0.0 : v; }

// Strength or window given as a number of bars, rounded half up, at least `floor`.
inline std::size_t roundedBars(double length, std::size_t floor) {
  double r = std::floor(length + 0.5);
  if (!(r >= static_cast<double>(floor))) return floor;  // also NaN
  if (r > 1e15) r = 1e15;
  return static_cast<std::size_t>(r);
}

}  // namespace lodrin::detail
