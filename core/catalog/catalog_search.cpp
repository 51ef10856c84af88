#include "core/catalog/catalog_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lodrin {
namespace {

// Lower-case code point of a capital in the scripts the catalog's texts use; others unchanged.
char32_t lowerCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0xC0) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
    return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: mostly capital at even, small at odd, shifted by one in two stretches.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return (c % 2 == (oddCapitals ? 1u : 0u)) ? c + 1 : c;
  }
  if (c == 0x1E9E) return 0xDF;  // capital sharp s
  return c;
}

// Writes `c` as UTF-8 at `w`; returns the position after it.
char* writeUtf8(char* w, char32_t c) {
  if (c < 0x80) {
    *w++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *w++ = static_cast<char>(0xC0 | (c >> 6));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (c >> 12));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (c >> 18));
    *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return w;
}

// Blanks as JavaScript's trim() knows the common ones: ASCII white space and no-break space.
std::string_view trimBlanks(std::string_view s) {
  const auto blank = [](std::string_view t, std::size_t i) -> std::size_t {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
    if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0xA0) return 2;
    return 0;
  };
  while (!s.empty()) {
    const std::size_t n = blank(s, 0);
    if (!n) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    if (s.size() >= 2 && blank(s, s.size() - 2) == 2) {
      s.remove_suffix(2);
    } else if (blank(s, s.size() - 1) == 1) {
      s.remove_suffix(1);
    } else {
      break;
    }
  }
  return s;
}

}  // namespace

std::string searchLower(std::string_view text) {
  // Lower case never takes more bytes than the capital, so the text is written in place of a
  // buffer of the input's size (no growth on the way; this runs over the whole catalog at start).
  std::string out(text.size(), '\0');
  char* w = out.data();
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      *w++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      ++i;
      continue;
    }
    // Decode one multi-byte sequence; anything malformed is copied byte for byte.
    const std::size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len > 0 && i + len <= text.size();
    char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; ok && k < len; ++k) {
      const unsigned char cont = static_cast<unsigned char>(text[i + k]);
      ok = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    if (!ok) {
      *w++ = static_cast<char>(b);
      ++i;
      continue;
    }
    const char32_t lower = lowerCodePoint(c);
    if (lower == c) {
      std::memcpy(w, text.data() + i, len);
      w += len;
    } else {
      w = writeUtf8(w, lower);
    }
    i += len;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

CatalogSearch::CatalogSearch(std::span<const CatalogEntry> catalog) {
  items_.reserve(catalog.size());
  for (const CatalogEntry& e : catalog) {
    std::string text = e.label;
    text += ' ';
    text += e.thesis;
    text += ' ';
    if (e.note) text += *e.note;
    items_.push_back(Item{e.group, searchLower(text), e.runnable});
  }
}

std::vector<std::size_t> CatalogSearch::match(std::string_view group, std::string_view search) const {
  const bool anyGroup = group.empty() || group == "alle";
  const std::string needle = searchLower(trimBlanks(search));
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    if (!it.runnable || (!anyGroup && it.group != group)) continue;
    if (!needle.empty() && it.text.find(needle) == std::string::npos) continue;
    out.push_back(i);
  }
  return out;
}

}  // namespace lodrin
