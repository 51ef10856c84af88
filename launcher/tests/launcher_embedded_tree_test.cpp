/*
 * Checks EmbeddedTree's name rules and lookups. isValidName accepts "." for the root and otherwise
 * only relative names made of non-empty segments other than "." and "..". A tree built from a file
 * list answers exists, isFolder, file and subtree by those names. Entries stored under names that
 * fail the rule cannot be reached.
 */
#include <gtest/gtest.h>

#include "launcher/embedded_tree.h"

namespace lodrin::launcher {
namespace {

TEST(EmbeddedTree, AcceptsOnlyCleanRelativeNames) {
  struct Row {
    std::string_view name;
    bool valid;
  };
  // A leading, trailing or doubled slash makes an empty segment and is rejected, and so is a "."
  // or ".." segment inside a longer name. A backslash is an ordinary character, and "..." and
  // ".hidden" are plain names.
  const std::vector<Row> rows = {
      {".", true},          {"index.html", true}, {"assets/index-x.js", true}, {"a\\b", true},
      {"", false},          {"/", false},         {"/index.html", false},      {"assets/", false},
      {"assets//x", false}, {"./x", false},       {"x/.", false},              {"..", false},
      {"a/../b", false},    {"a/./b", false},     {"...", true},               {".hidden", true},
  };
  for (const Row& row : rows) EXPECT_EQ(EmbeddedTree::isValidName(row.name), row.valid) << row.name;
}

class EmbeddedTreeContents : public ::testing::Test {
 protected:
  // Two entries carry invalid names, so the lookups must never expose them. The test rows also
  // show that folders exist only as prefixes of the file names.
  EmbeddedTree tree{{
      {"dist/index.html", "<html>"},
      {"dist/assets/app.js", "js"},
      {"dist/data/a.bin.gz", "gz"},
      {"other/readme.txt", "x"},
      {"../escape", "never"},
      {"dist//double", "never"},
  }};
};

TEST_F(EmbeddedTreeContents, KnowsFilesAndFolders) {
  struct Row {
    std::string_view name;
    bool exists;
    bool folder;
  };
  // A trailing slash fails the name rule, and "dist/double" does not match the stored
  // "dist//double". A path that continues through a file is neither a file nor a folder.
  const std::vector<Row> rows = {
      {".", true, true},
      {"dist", true, true},
      {"dist/assets", true, true},
      {"dist/assets/app.js", true, false},
      {"dist/assets/", false, false},
      {"dist/missing", false, false},
      {"../escape", false, false},
      {"escape", false, false},
      {"dist/double", false, false},
      {"dist/assets/app.js/x", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(tree.exists(row.name), row.exists) << row.name;
    EXPECT_EQ(tree.isFolder(row.name), row.folder) << row.name;
  }
  EXPECT_EQ(tree.file("dist/assets/app.js"), std::optional<std::string_view>("js"));
  // file() has a value only for files; a folder name gives nothing.
  EXPECT_FALSE(tree.file("dist/assets").has_value());
}

TEST_F(EmbeddedTreeContents, SubtreeIsRootedAtTheFolder) {
  // The subtree answers names relative to "dist", so its files lose the prefix and anything
  // outside "dist" cannot be reached.
  const auto dist = tree.subtree("dist");
  ASSERT_TRUE(dist.has_value());
  EXPECT_EQ(dist->file("index.html"), std::optional<std::string_view>("<html>"));
  EXPECT_TRUE(dist->isFolder("data"));
  EXPECT_FALSE(dist->exists("readme.txt"));
  EXPECT_FALSE(dist->exists("other/readme.txt"));

  // subtree fails for a missing name, a file, an invalid name and an empty tree.
  EXPECT_FALSE(tree.subtree("missing").has_value());
  EXPECT_FALSE(tree.subtree("dist/index.html").has_value());
  EXPECT_FALSE(tree.subtree("dist/").has_value());
  EXPECT_FALSE(EmbeddedTree().subtree("dist").has_value());
}

}  // namespace
}  // namespace lodrin::launcher
