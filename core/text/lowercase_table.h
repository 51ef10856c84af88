#pragma once
#include <cstddef>
#include <cstdint>

namespace lodrin::detail {

// Non-ASCII code points whose lower case is one other code point, ascending by `from`.
struct LowerCasePair {
  std::uint32_t from;
  std::uint32_t to;
};
extern const LowerCasePair kLowerCasePairs[];
extern const std::size_t kLowerCasePairCount;

}  // namespace lodrin::detail
