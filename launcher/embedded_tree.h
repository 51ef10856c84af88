#pragma once
// The read-only file tree the launcher serves. Files are views into memory that
// outlives the tree (the executable's own data section, or test fixtures).

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin::launcher {

struct EmbeddedFile {
  std::string_view name;   // clean relative name, "/"-separated
  std::string_view bytes;  // contents, exactly as stored
};

class EmbeddedTree {
 public:
  EmbeddedTree() = default;
  // Files with names that are not clean relative names are left out.
  explicit EmbeddedTree(const std::vector<EmbeddedFile>& files);

  // True for "." and for names without leading or trailing "/" and without
  // empty, "." or ".." elements. Only such names ever reach the tree.
  static bool isValidName(std::string_view name);

  // The folder `name` as a tree of its own; empty when the name is not a folder.
  std::optional<EmbeddedTree> subtree(std::string_view name) const;

  // Whether a file or folder of that name exists ("." is the root).
  bool exists(std::string_view name) const;
  bool isFolder(std::string_view name) const;
  // The contents of the file `name`; empty for folders and unknown names.
  std::optional<std::string_view> file(std::string_view name) const;

  bool empty() const { return files_.empty(); }

 private:
  std::map<std::string, std::string_view, std::less<>> files_;
  std::set<std::string, std::less<>> folders_;
};

}  // namespace lodrin::launcher
