#include "core/text/lower_case.h"

#include <algorithm>

#include "core/text/lowercase_table.h"

namespace lodrin {
namespace {

char32_t lowerOf(char32_t c) {
  if (c < 128) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  const auto* begin = detail::kLowerCasePairs;
  const auto* end = begin + detail::kLowerCasePairCount;
  const auto* it = std::lower_bound(begin, end, c, [](const detail::LowerCasePair& p, char32_t v) { return p.from < v; });
  return it != end && it->from == c ? it->to : c;
}

// A letter in the sense of the final-sigma rule: a character that has a case partner. Close to
// Unicode's "Cased" for every script the desk sees; marks that are case-ignorable are not skipped.
bool isCased(char32_t c) {
  if (c < 128) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (lowerOf(c) != c) return true;
  const auto* begin = detail::kLowerCasePairs;
  const auto* end = begin + detail::kLowerCasePairCount;
  return std::any_of(begin, end, [&](const detail::LowerCasePair& p) { return p.to == c; });
}

}  // namespace

std::u32string toLowerCase(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == 0x0130) {
      out += U"i\u0307";
    } else if (c == 0x03A3) {
      const bool afterLetter = i > 0 && isCased(text[i - 1]);
      const bool beforeLetter = i + 1 < text.size() && isCased(text[i + 1]);
      out.push_back(afterLetter && !beforeLetter ? 0x03C2 : 0x03C3);
    } else {
      out.push_back(lowerOf(c));
    }
  }
  return out;
}

}  // namespace lodrin
