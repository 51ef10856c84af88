#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lodrin {

// Code points of a UTF-8 text. Bytes that do not form a valid sequence (stray continuation bytes,
// truncated or overlong sequences, surrogates, values above U+10FFFF) become U+FFFD, one per
// maximal invalid subpart as browsers decode them, so any byte string gives a well-formed text.
std::u32string decodeUtf8(std::string_view bytes);

// The same, with `offsets[i]` the byte offset where code point i starts (and offsets[size()] the
// length of `bytes`).
std::u32string decodeUtf8(std::string_view bytes, std::vector<std::size_t>& offsets);

// UTF-8 of code points; surrogates and values above U+10FFFF become U+FFFD.
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace lodrin
