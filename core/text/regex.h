#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin {

// A text prepared once for any number of searches: its code points, and its UTF-8 form with
// invalid input bytes replaced by U+FFFD.
class RegexSubject {
 public:
  explicit RegexSubject(std::string_view utf8);
  std::string_view text() const { return utf8_; }
  const std::u32string& codePoints() const { return cps_; }
  int size() const { return static_cast<int>(cps_.size()); }
  // UTF-8 of the code points [begin, end).
  std::string_view slice(int begin, int end) const;

 private:
  std::u32string cps_;
  std::string utf8_;
  std::vector<std::size_t> offsets_;
};

// Where a search matched: code point positions of the whole match (group 0) and of each capture
// group, -1 for a group that took no part.
struct RegexMatch {
  std::vector<int> slots;  // begin and end of group g at 2g and 2g + 1
  bool has(int group) const { return slots[2 * group] >= 0 && slots[2 * group + 1] >= 0; }
  int begin(int group) const { return slots[2 * group]; }
  int end(int group) const { return slots[2 * group + 1]; }
};

// An ECMAScript regular expression over code points, compiled once and matched by a Pike VM: time
// linear in the text (no backtracking blow-up) and no recursion per input character, so long texts
// need no deep stack. The leftmost match with backtracking priority is found, so results equal a
// backtracking engine's. Supported: literals, `.`, classes with ranges and `\d \D \s \S \w \W`,
// groups `( )` `(?: )`, lookahead `(?= )` `(?! )`, alternation, greedy and lazy `* + ? {n} {n,}
// {n,m}`, `\b \B ^ $`, escapes `\n \r \t \f \v \0 \xHH \uHHHH` and escaped punctuation. `\b`
// counts A–Z, a–z, 0–9 and `_` as word characters; `.` excludes line terminators; `\s` is
// ECMAScript's white space. Case-insensitive matching folds ASCII letters; a pattern compiled with
// it must spell non-ASCII characters only through class escapes. Constructs outside this set, a
// capture group inside a repetition or a lookahead, and repetition counts above 1000 are refused
// with std::invalid_argument when compiling, so no pattern silently matches differently.
class Regex {
 public:
  enum Flags { kNone = 0, kIgnoreCase = 1 };
  explicit Regex(std::string_view pattern, int flags = kNone);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  // Whether the pattern occurs anywhere in the text.
  bool test(const RegexSubject& subject) const;
  // The leftmost match, with the captures a backtracking engine would report.
  std::optional<RegexMatch> search(const RegexSubject& subject) const;
  int groupCount() const;

  struct Program;

 private:
  std::unique_ptr<Program> program_;
};

}  // namespace lodrin
