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

}  // namespace lodrin::detail
