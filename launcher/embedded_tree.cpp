/*
 * Builds two indexes from the given files: a sorted map from file name to contents, and a set of
 * folder names drawn from every file's ancestors. Each lookup first checks that the name has a
 * valid form, then consults these indexes. subtree relies on the map's order to find every file
 * under a folder prefix as one contiguous range, then builds a new tree from the shortened names.
 */
#include "launcher/embedded_tree.h"

namespace lodrin::launcher {

EmbeddedTree::EmbeddedTree(const std::vector<EmbeddedFile>& files) {
  for (const EmbeddedFile& f : files) {
    // "." passes isValidName but names the root, so it cannot be a file; bad names are dropped
    // silently, and emplace keeps the first bytes of a duplicate name.
    if (f.name == "." || !isValidName(f.name)) continue;
    files_.emplace(std::string(f.name), f.bytes);
    // Every ancestor of a file is a folder.
    for (std::size_t slash = f.name.find('/'); slash != std::string_view::npos;
         slash = f.name.find('/', slash + 1)) {
      // For a/b/c.txt this adds a and a/b.
      folders_.emplace(f.name.substr(0, slash));
    }
  }
  // The root exists only when some file does, so subtree(".") of an empty tree gives nullopt.
  if (!files_.empty()) folders_.emplace(".");
}

bool EmbeddedTree::isValidName(std::string_view name) {
  if (name == ".") return true;
  if (name.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const std::string_view element =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // A leading, trailing or doubled slash shows up here as an empty element.
    if (element.empty() || element == "." || element == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::optional<EmbeddedTree> EmbeddedTree::subtree(std::string_view name) const {
  if (!isValidName(name) || !isFolder(name)) return std::nullopt;
  if (name == ".") return *this;
  // The trailing slash keeps a sibling such as dist2/x out of the dist subtree.
  const std::string prefix = std::string(name) + "/";
  std::vector<EmbeddedFile> inner;
  // lower_bound finds where the sorted range under the prefix begins, and the starts_with test
  // ends it.
  for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.starts_with(prefix); ++it) {
    inner.push_back({std::string_view(it->first).substr(prefix.size()), it->second});
  }
  return EmbeddedTree(inner);
}

bool EmbeddedTree::exists(std::string_view name) const {
  return isValidName(name) && (files_.contains(name) || folders_.contains(name));
}

bool EmbeddedTree::isFolder(std::string_view name) const {
  return isValidName(name) && folders_.contains(name);
}

std::optional<std::string_view> EmbeddedTree::file(std::string_view name) const {
  if (!isValidName(name)) return std::nullopt;
  const auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

}  // namespace lodrin::launcher
