#include "core/text/utf8.h"

namespace lodrin {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the valid sequence starting at i, 0 when the bytes there are no valid sequence; `cp`
// receives the code point. `invalidLength` is the length of the maximal invalid subpart.
std::size_t readSequence(std::string_view s, std::size_t i, char32_t& cp, std::size_t& invalidLength) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  invalidLength = 1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char b = byte(i + k);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
    cp = (cp << 6) | (b & 0x3F);
    invalidLength = k + 1;
  }
  return need + 1;
}

}  // namespace

std::u32string decodeUtf8(std::string_view bytes, std::vector<std::size_t>& offsets) {
  std::u32string out;
  out.reserve(bytes.size());
  offsets.clear();
  offsets.reserve(bytes.size() + 1);
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = 0;
    std::size_t invalid = 1;
    const std::size_t n = readSequence(bytes, i, cp, invalid);
    offsets.push_back(i);
    if (n == 0) {
      out.push_back(kReplacement);
      i += invalid;  // the maximal subpart: the lead byte and the continuation bytes that fit it
      continue;
    }
    out.push_back(cp);
    i += n;
  }
  offsets.push_back(bytes.size());
  return out;
}

std::u32string decodeUtf8(std::string_view bytes) {
  std::vector<std::size_t> offsets;
  return decodeUtf8(bytes, offsets);
}

void appendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) appendUtf8(out, cp);
  return out;
}

}  // namespace lodrin
