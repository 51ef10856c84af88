#include "core/text/regex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace lodrin {
namespace {

// Every capture of the leftmost match as text, "-" for a group that took no part; "" when none.
std::string captures(const Regex& re, std::string_view text) {
  const RegexSubject subject(text);
  const auto m = re.search(subject);
  if (!m) return "";
  std::string out;
  for (int g = 0; g <= re.groupCount(); ++g) {
    if (g) out += "|";
    out += m->has(g) ? std::string(subject.slice(m->begin(g), m->end(g))) : "-";
  }
  return out;
}

TEST(Regex, MatchesAsAnEcmaScriptEngineWould) {
  struct Row {
    const char* pattern;
    int flags;
    const char* text;
    const char* expected;  // group 0|group 1|…, or "" for no match
  };
  for (const Row& row : std::vector<Row>{
           {R"(\bema\s*(\d+)\s*[\/x:]\s*(\d+))", 0, "15m ema 8/21, tp", "ema 8/21|8|21"},
           {R"(\bema\s*(\d+)\s*[\/x:]\s*(\d+))", 0, "xema 8/21", ""},
           // \b knows only ASCII word characters: umlauts and × are boundaries.
           {R"(\bfoo\b)", 0, "äfooä", "foo"},
           // A start that dies on its assertion does not end the search.
           {R"(\bnur\s+long\b)", 0, "rsi 14 unte, nur long", "nur long"},
           {R"(\b61(?:[.,]8)?\b)", 0, "fib 61,8", "61,8"},
           {R"(\b61(?:[.,]8)?\b)", 0, "161", ""},
           // `.` and counted repetitions count characters, not bytes.
           {R"(a.{0,2}b)", 0, "a××b", "a××b"},
           {R"(a.{0,2}b)", 0, "a×××b", ""},
           {R"(a.{0,2}b)", 0, "a😀😀b", "a😀😀b"},
           {R"(\b(\d+[.,]?\d*)\s*(?:sigma|std|σ))", 0, "bb 2,5σ", "2,5σ|2,5"},
           {R"(\badx\s*(?:>=|≥|min(?:imum)?)?\s*(\d+))", 0, "adx ≥ 30", "adx ≥ 30|30"},
           {R"(["„]([^"“]{2,40})["“])", 0, "Strategie „Mond Läufer“ bitte", "„Mond Läufer“|Mond Läufer"},
           // Alternatives and repetitions keep backtracking priority: the first alternative that
           // leads to a match wins, greedy takes as much as it can, lazy as little.
           {R"((a|ab)(c|bcd))", 0, "abcd", "abcd|a|bcd"},
           {R"(\b(?:einstieg|entry)\s*.{0,40}ema\s*(\d+))", 0, "einstieg ema 110, sl ema 45, tp 1", "einstieg ema 110, sl ema 45|45"},
           {R"(a.*?b)", 0, "aXbYb", "aXb"},
           {R"(x*)", 0, "abc", ""},
           {R"(\btrend(?:\s*(?:ema|filter))?\s*(\d+))", 0, "trend ema 100", "trend ema 100|100"},
           {R"(\bwarten\s*(\d+)\s*kerzen|\bwait\s*(\d+)\s*bars?)", 0, "wait 3 bar", "wait 3 bar|-|3"},
           // Lookahead, including the backtracking into a shorter number it forces.
           {R"(\b(\d{1,3})\s*[x×]\b(?!\s*(?:ema|atr)))", 0, "10x ema, 20x", "20x|20"},
           {R"(\b(\d{1,3})\s*[x×]\b(?!\s*(?:ema|atr)))", 0, "10x, ema", "10x|10"},
           {R"(\d+(?!%))", 0, "12%", "1"},
           {R"(a(?=b))", 0, "ac ab", "a"},
           // Case-insensitive reading of the text as typed; `[^\n,;]` stops at a line break.
           {R"(\bname\s*[:=]\s*([^\n,;]+))", Regex::kIgnoreCase, "NAME: Mondlauf\nrest", "NAME: Mondlauf|Mondlauf"},
           {R"(\bname\s*[:=]\s*([^\n,;]+))", Regex::kIgnoreCase, "Vorname: x", ""},
           // ECMAScript white space includes the no-break space; `.` stops at line terminators.
           {"a\\sb", 0, "a\u00A0b", "a\u00A0b"},
           {R"(a.b)", 0, "a\nb", ""},
           {R"(^ab$)", 0, "ab", "ab"},
           {R"(\Bb)", 0, "ab b", "b"},
           {R"(\x41\u00e4\/)", 0, "Aä/", "Aä/"},
       }) {
    EXPECT_EQ(captures(Regex(row.pattern, row.flags), row.text), row.expected) << row.pattern << " on " << row.text;
  }
}

TEST(Regex, InvalidUtf8IsReadAsReplacementCharacters) {
  const RegexSubject subject("\xff" "ab\xe2\x82" "c\xed\xa0\x80");
  EXPECT_EQ(subject.codePoints(), (std::u32string{0xFFFD, 'a', 'b', 0xFFFD, 'c', 0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(subject.text(), "\xEF\xBF\xBD" "ab\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(Regex(R"(\bab\b)").test(subject));
}

TEST(Regex, LongTextsNeedNeitherDeepStacksNorQuadraticTime) {
  // 50,000 digits: a backtracking engine tries every split of the run between \d+ and \d* at
  // every start; the Pike VM walks the text once per pattern.
  const std::string digits(50000, '7');
  EXPECT_FALSE(Regex(R"(\b(\d+[.,]?\d*)\s*(?:h|std)\s*(?:gefuellt|verfall))").test(RegexSubject(digits)));
  const std::string spaced = std::string(50000, 'a') + " ema 5";
  const auto m = Regex(R"(\bema\s*(\d+))").search(RegexSubject(spaced));
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->begin(1), 50005);
  EXPECT_TRUE(Regex(R"(a.{0,48}b)").test(RegexSubject(std::string(50000, 'a') + "b")));
}

TEST(Regex, RefusesConstructsItCannotMatchExactly) {
  for (const char* pattern : {R"((a)*)", R"((?:(a)b)+)", R"((?=(a)))", R"((?<=a)b)", R"(\p{L})", R"([z-a])", R"(a{2,1})",
                              R"(a{1001})", R"((a)", R"(a))", R"(*a)", R"(\1)", R"(a\)"}) {
    EXPECT_THROW(Regex{pattern}, std::invalid_argument) << pattern;
  }
  EXPECT_THROW(Regex("ä", Regex::kIgnoreCase), std::invalid_argument);
  EXPECT_NO_THROW(Regex(R"(\s[^\n,;])", Regex::kIgnoreCase));
}

}  // namespace
}  // namespace lodrin
