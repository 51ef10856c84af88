#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/catalog_entry.h"

namespace lodrin {

// Lower case of UTF-8 text for case-insensitive search: ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic capitals; every other byte stays as it is.
std::string searchLower(std::string_view text);

// The browser's filter over a catalog, with the searchable text of every entry (label, thesis
// and note joined by blanks, in lower case) prepared once so each keystroke is one pass.
class CatalogSearch {
 public:
  explicit CatalogSearch(std::span<const CatalogEntry> catalog);

  // Indices of the runnable entries of `group` ("alle" or empty: every group) whose text contains
  // the trimmed `search` in lower case, in catalog order. The search text is literal, never a pattern.
  std::vector<std::size_t> match(std::string_view group, std::string_view search) const;

 private:
  struct Item {
    std::string group;
    std::string text;
    bool runnable;
  };
  std::vector<Item> items_;
};

}  // namespace lodrin
