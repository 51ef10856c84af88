#pragma once
#include <string>

namespace lodrin {

// Unicode lower case of a text as JavaScript's toLowerCase gives it: every mapping of the Unicode
// data, U+0130 to "i̇" (two code points) and a capital sigma to the final form "ς" at the end of a
// word (after a letter, not before one).
std::u32string toLowerCase(std::u32string_view text);

}  // namespace lodrin
