/*
 * Compiles a subset of ECMAScript regular expressions into an instruction program and runs it as a
 * Pike virtual machine over UTF-32 code points. The Regex constructor decodes the UTF-8 pattern,
 * Parser builds a syntax tree while filling the shared class table, and Compiler flattens the tree
 * into instructions, turning each lookahead into its own sub-program. firstCharacters and
 * requiredLiterals then derive two prefilters. test and search first reject texts that contain
 * none of the required literals, then run a Vm that advances all threads in lockstep, one position
 * at a time, using thread-local scratch buffers kept per lookahead depth. Captures are pairs of
 * slots, with slots 0 and 1 holding the whole match.
 */
#include "core/text/regex.h"

#include <algorithm>
#include <bitset>
#include <deque>
#include <stdexcept>
#include <utility>

#include "core/text/utf8.h"

namespace lodrin {
namespace {

// Upper end of the ranges that complement produces.
constexpr char32_t kMaxCodePoint = 0x10FFFF;
// Upper bound for the counts in {n,m}; each repetition copies the body's instructions, so this
// also limits how large the program grows.
constexpr int kMaxRepeat = 1000;
// Checked on every emit call, so the program can exceed this by at most the instructions of one
// node before the error is thrown.
constexpr std::size_t kMaxProgram = 200000;

// '.' refuses these characters, and firstCharacters uses the same set so that its start set agrees
// with the VM.
bool isLineTerminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// \b and \B use only ASCII word characters, so a non-ASCII letter counts as a non-word character.
bool isAsciiWord(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Folds only A–Z. Under ignoreCase both the pattern character and the text character go through
// this, so 'K' and 'k' compare equal; the parser refuses non-ASCII literals in that mode.
char32_t foldAscii(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

using Range = std::pair<char32_t, char32_t>;
using Ranges = std::vector<Range>;

// ECMAScript's WhiteSpace and LineTerminator: the set of `\s`.
const Ranges& spaceRanges() {
  static const Ranges r{{0x09, 0x0D}, {0x20, 0x20},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
                        {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF}};
  return r;
}

// Sorts by start and merges ranges that overlap or touch (the +1). For example {a-c},{x-x},{d-f}
// becomes {a-f},{x-x}.
Ranges sorted(Ranges r) {
  std::sort(r.begin(), r.end());
  Ranges out;
  for (const Range& x : r) {
    if (!out.empty() && x.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, x.second);
    } else {
      out.push_back(x);
    }
  }
  return out;
}

// Gaps between the merged ranges over 0..kMaxCodePoint. For example \d's {0x30,0x39} gives
// {0,0x2F},{0x3A,0x10FFFF}.
Ranges complement(const Ranges& in) {
  const Ranges r = sorted(in);
  Ranges out;
  char32_t next = 0;
  for (const Range& x : r) {
    if (x.first > next) out.push_back({next, x.first - 1});
    next = x.second + 1;
  }
  if (next <= kMaxCodePoint) out.push_back({next, kMaxCodePoint});
  return out;
}

// A bracket or escape class. ranges holds the members before negation, and negated inverts the
// answer. finish must run before matches is called, because it fills the ASCII table.
struct CharClass {
  Ranges ranges;  // sorted and merged
  bool negated = false;
  std::bitset<128> ascii;  // the answer for ASCII characters, negation and case folding included
  bool anyNonAscii = false;  // whether some non-ASCII character matches

  bool inRanges(char32_t c) const {
    // upper_bound finds the first range that starts after c, so the range just before it is the
    // only one that can contain c. This relies on ranges being sorted and disjoint.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c, [](char32_t v, const Range& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->second;
  }
  // Non-ASCII characters get no case folding; they are looked up in the ranges and then negated.
  bool matches(char32_t c) const { return c < 128 ? ascii[c] : inRanges(c) != negated; }

  // With ignoreCase, a letter outside the ranges is tried with its other case. For example [a-c]
  // sets 'B' because 'b' is in range. Negation is applied after folding, so [^a] excludes both 'a'
  // and 'A'.
  void finish(bool ignoreCase) {
    ranges = sorted(ranges);
    for (char32_t c = 0; c < 128; ++c) {
      bool in = inRanges(c);
      if (ignoreCase && !in && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) in = inRanges(c ^ 0x20);
      ascii[c] = in != negated;
    }
    // A negated class is taken to possibly match non-ASCII; otherwise only a last range (the one
    // with the highest end) reaching 128 or beyond counts.
    anyNonAscii = negated || (!ranges.empty() && ranges.back().second >= 128);
  }
};

enum class Op : std::uint8_t { Char, Class, Any, Split, Jmp, Save, WordBoundary, NotWordBoundary, Begin, End, Look, Match };

// One instruction. c is the character of a Char test, already folded to lower case when the
// pattern ignores case.
struct Inst {
  Op op;
  int x = 0;  // Split/Jmp target, Save slot, Class index, Look program
  int y = 0;  // Split second target, Look: 1 when negative
  char32_t c = 0;
};

// ---------------------------------------------------------------------------------------------
// Syntax tree

struct Node {
  // index, min/max, greedy, assertion and negative are read only for the kinds that use them.
  // Group, Repeat and Look keep their single child in kids[0].
  enum class Kind { Empty, Char, Class, Any, Concat, Alt, Repeat, Group, Assert, Look } kind = Kind::Empty;
  std::vector<std::unique_ptr<Node>> kids;
  char32_t c = 0;
  int index = -1;  // class index, capture group (−1 for a non-capturing group)
  Op assertion = Op::WordBoundary;
  int min = 0, max = 0;  // max −1: unbounded
  bool greedy = true;
  bool negative = false;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr makeNode(Node::Kind k) {
  auto n = std::make_unique<Node>();
  n->kind = k;
  return n;
}

// Recursive descent in the order disjunction, alternative, term, then atom or quantified. i_
// counts code points, and every error throws std::invalid_argument carrying that position. Each
// class is appended to the caller's vector, and the Class node keeps its index.
class Parser {
 public:
  Parser(std::u32string_view pattern, bool ignoreCase, std::vector<CharClass>& classes)
      : p_(pattern), ignoreCase_(ignoreCase), classes_(classes) {}

  // disjunction stops at a ')' that no group consumed, so any remaining input means that ')' has
  // no partner.
  NodePtr parse() {
    NodePtr n = disjunction();
    if (i_ < p_.size()) fail("unerwartetes ')'");
    return n;
  }
  int groups() const { return groups_; }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("Regulärer Ausdruck an Stelle " + std::to_string(i_) + ": " + what);
  }
  bool more() const { return i_ < p_.size(); }
  char32_t peek() const { return p_[i_]; }
  bool eat(char32_t c) {
    if (more() && p_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  // A single alternative is returned as it is; an Alt node exists only when there is a '|'.
  NodePtr disjunction() {
    NodePtr first = alternative();
    if (!more() || peek() != '|') return first;
    NodePtr alt = makeNode(Node::Kind::Alt);
    alt->kids.push_back(std::move(first));
    while (eat('|')) alt->kids.push_back(alternative());
    return alt;
  }

  // An alternative may be an empty Concat, as in "a|", which then matches the empty string.
  NodePtr alternative() {
    NodePtr seq = makeNode(Node::Kind::Concat);
    while (more() && peek() != '|' && peek() != ')') seq->kids.push_back(term());
    return seq;
  }

  // Assertions and lookaheads are taken here, before atom. A quantifier after ^, $ or \b then
  // reaches atom and fails there as a misplaced character, and one after a lookahead is refused
  // explicitly.
  NodePtr term() {
    const char32_t c = peek();
    if (c == '^' || c == '$') {
      ++i_;
      NodePtr a = makeNode(Node::Kind::Assert);
      a->assertion = c == '^' ? Op::Begin : Op::End;
      return a;
    }
    if (c == '\\' && i_ + 1 < p_.size() && (p_[i_ + 1] == 'b' || p_[i_ + 1] == 'B')) {
      NodePtr a = makeNode(Node::Kind::Assert);
      a->assertion = p_[i_ + 1] == 'b' ? Op::WordBoundary : Op::NotWordBoundary;
      i_ += 2;
      return a;
    }
    if (c == '(' && i_ + 2 < p_.size() && p_[i_ + 1] == '?' && (p_[i_ + 2] == '=' || p_[i_ + 2] == '!')) {
      const bool negative = p_[i_ + 2] == '!';
      i_ += 3;
      NodePtr look = makeNode(Node::Kind::Look);
      look->negative = negative;
      look->kids.push_back(disjunction());
      if (!eat(')')) fail("')' fehlt");
      if (more() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')) fail("Wiederholung einer Vorausschau");
      return look;
    }
    NodePtr a = atom();
    return quantified(std::move(a));
  }

  // Checking after each digit keeps v at most 1000 before the next multiplication, so it cannot
  // overflow.
  int number() {
    if (!more() || peek() < '0' || peek() > '9') fail("Zahl erwartet");
    int v = 0;
    while (more() && peek() >= '0' && peek() <= '9') {
      v = v * 10 + static_cast<int>(peek() - '0');
      if (v > kMaxRepeat) fail("Wiederholungszahl über " + std::to_string(kMaxRepeat));
      ++i_;
    }
    return v;
  }

  // {n} sets max to min, {n,} gives max −1 (unbounded), and a trailing '?' makes the repeat lazy.
  // For example "a{2,}?" gives min 2, max −1, greedy false. A '{' that is not a valid quantifier
  // is an error, not a literal.
  NodePtr quantified(NodePtr a) {
    if (!more()) return a;
    int min, max;
    const char32_t c = peek();
    if (c == '*') {
      min = 0, max = -1, ++i_;
    } else if (c == '+') {
      min = 1, max = -1, ++i_;
    } else if (c == '?') {
      min = 0, max = 1, ++i_;
    } else if (c == '{') {
      ++i_;
      min = number();
      max = min;
      if (eat(',')) max = more() && peek() == '}' ? -1 : number();
      if (!eat('}')) fail("'}' fehlt");
      if (max >= 0 && max < min) fail("Wiederholung {n,m} mit m < n");
    } else {
      return a;
    }
    NodePtr r = makeNode(Node::Kind::Repeat);
    r->min = min;
    r->max = max;
    r->greedy = !eat('?');
    r->kids.push_back(std::move(a));
    return r;
  }

  // Capturing groups are numbered in the order of their '(' from 1. The "(?=" and "(?!" forms were
  // already taken by term, so any other '?' after '(' must be ':'.
  NodePtr atom() {
    const char32_t c = peek();
    switch (c) {
      case '.':
        ++i_;
        return makeNode(Node::Kind::Any);
      case '(': {
        ++i_;
        NodePtr g = makeNode(Node::Kind::Group);
        if (eat('?')) {
          if (!eat(':')) fail("nur (?: ), (?= ) und (?! ) sind unterstützt");
        } else {
          g->index = ++groups_;
        }
        g->kids.push_back(disjunction());
        if (!eat(')')) fail("')' fehlt");
        return g;
      }
      case '[':
        return classNode(bracketClass());
      case '\\':
        return escapeAtom();
      case '*':
      case '+':
      case '?':
      case '{':
      case '}':
      case ']':
      case ')':
        fail("Zeichen ohne Bedeutung an dieser Stelle");
      default:
        ++i_;
        return charNode(c);
    }
  }

  // Under ignoreCase the stored character is folded, which matches the folding of the text
  // character during the run.
  NodePtr charNode(char32_t c) {
    if (ignoreCase_ && c >= 128) fail("nicht-ASCII-Zeichen ohne Groß-/Kleinschreibung");
    NodePtr n = makeNode(Node::Kind::Char);
    n->c = ignoreCase_ ? foldAscii(c) : c;
    return n;
  }

  NodePtr classNode(CharClass cls) {
    cls.finish(ignoreCase_);
    classes_.push_back(std::move(cls));
    NodePtr n = makeNode(Node::Kind::Class);
    n->index = static_cast<int>(classes_.size()) - 1;
    return n;
  }

  // Ranges of a class escape (\d \D \s \S \w \W) at the current position, after the backslash.
  bool classEscape(Ranges& out) {
    const char32_t c = peek();
    Ranges r;
    switch (c) {
      case 'd': case 'D': r = {{'0', '9'}}; break;
      case 's': case 'S': r = spaceRanges(); break;
      case 'w': case 'W': r = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}; break;
      default: return false;
    }
    ++i_;
    // Negated escapes become explicit complement ranges here, so \D inside a bracket class simply
    // adds its ranges to the union.
    if (c == 'D' || c == 'S' || c == 'W') r = complement(r);
    out.insert(out.end(), r.begin(), r.end());
    return true;
  }

  unsigned hexDigits(int count) {
    unsigned v = 0;
    for (int k = 0; k < count; ++k) {
      if (!more()) fail("Hex-Ziffer erwartet");
      const char32_t h = peek();
      int d;
      if (h >= '0' && h <= '9') d = static_cast<int>(h - '0');
      else if (h >= 'a' && h <= 'f') d = static_cast<int>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') d = static_cast<int>(h - 'A' + 10);
      else fail("Hex-Ziffer erwartet");
      v = v * 16 + static_cast<unsigned>(d);
      ++i_;
    }
    return v;
  }

  // A character escape after the backslash: the character it stands for.
  char32_t characterEscape() {
    // \b never gets here: term turns it into an assertion, and classAtom turns it into a
    // backspace.
    if (!more()) fail("'\\' am Ende");
    const char32_t c = peek();
    ++i_;
    switch (c) {
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case 'f': return '\f';
      case 'v': return '\v';
      case '0':
        // \0 stands for NUL only when no digit follows it.
        if (more() && peek() >= '0' && peek() <= '9') fail("oktale Escapes sind nicht unterstützt");
        return 0;
      case 'x': return hexDigits(2);
      case 'u': return hexDigits(4);
      default:
        // An escaped letter, digit or '_' without a meaning above is refused; any other escaped
        // character stands for itself.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
          fail("unbekannte Escape-Sequenz");
        return c;  // escaped punctuation stands for itself
    }
  }

  NodePtr escapeAtom() {
    // term has already handled \b and \B, so the escape here is a class escape or a character
    // escape.
    ++i_;  // backslash
    if (!more()) fail("'\\' am Ende");
    CharClass cls;
    if (classEscape(cls.ranges)) return classNode(std::move(cls));
    return charNode(characterEscape());
  }

  CharClass bracketClass() {
    ++i_;  // [
    CharClass cls;
    // A ']' straight after '[' or "[^" closes the class, giving an empty class that matches
    // nothing, or everything when negated.
    cls.negated = eat('^');
    while (true) {
      if (!more()) fail("']' fehlt");
      if (peek() == ']') {
        ++i_;
        break;
      }
      char32_t lo;
      if (!classAtom(cls.ranges, lo)) continue;  // a class escape: no range can start there
      // '-' starts a range only when something other than ']' follows it, so in "[a-]" the '-' is
      // a member of its own.
      if (more() && peek() == '-' && i_ + 1 < p_.size() && p_[i_ + 1] != ']') {
        ++i_;
        char32_t hi;
        if (!classAtom(cls.ranges, hi)) fail("Bereich mit einer Klassen-Escape");
        if (hi < lo) fail("Bereich in falscher Reihenfolge");
        cls.ranges.push_back({lo, hi});
      } else {
        cls.ranges.push_back({lo, lo});
      }
    }
    return cls;
  }

  // One class member: false after a class escape (its ranges added), else true with the character.
  bool classAtom(Ranges& ranges, char32_t& c) {
    // Inside a class, \b is backspace (0x08) rather than a word boundary.
    if (peek() == '\\') {
      ++i_;
      if (!more()) fail("'\\' am Ende");
      if (classEscape(ranges)) return false;
      if (peek() == 'b') {
        ++i_;
        c = 0x08;
      } else {
        c = characterEscape();
      }
    } else {
      c = peek();
      ++i_;
    }
    if (ignoreCase_ && c >= 128) fail("nicht-ASCII-Zeichen ohne Groß-/Kleinschreibung");
    return true;
  }

  std::u32string_view p_;
  std::size_t i_ = 0;
  bool ignoreCase_;
  std::vector<CharClass>& classes_;
  int groups_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Program

struct Regex::Program {
  std::vector<Inst> insts;
  std::vector<CharClass> classes;
  // A lookahead instruction's x indexes into this vector. Each body ends with Match and has no
  // Save of its own.
  std::vector<Program> looks;  // lookahead bodies, matched anchored
  int groups = 0;
  bool ignoreCase = false;
  // Characters a match can start with: searches skip every other position while no thread runs.
  std::bitset<128> firstAscii;
  // Starts true, so a program whose first characters are not computed never skips a non-ASCII
  // position.
  bool firstNonAscii = true;
  // Set by the constructor from firstCharacters; false when the program can match without
  // consuming a character.
  bool canSkip = false;
  // Literal texts of which every match contains at least one (UTF-8); empty when unknown.
  std::vector<std::string> required;
};

namespace {

using Program = Regex::Program;

// Writes instructions straight into the program and patches forward targets once they are known.
// In a Split, x is the branch with the higher priority.
class Compiler {
 public:
  Compiler(Program& prog) : prog_(prog) {}

  // repeated is true inside a body that may run more than once, or inside a lookahead; a capturing
  // group there is refused.
  void emit(const Node& n, bool repeated) {
    if (prog_.insts.size() > kMaxProgram) throw std::invalid_argument("Regulärer Ausdruck zu groß");
    switch (n.kind) {
      case Node::Kind::Empty:
        return;
      case Node::Kind::Char:
        add({Op::Char, 0, 0, n.c});
        return;
      case Node::Kind::Class:
        add({Op::Class, n.index});
        return;
      case Node::Kind::Any:
        add({Op::Any});
        return;
      case Node::Kind::Assert:
        add({n.assertion});
        return;
      case Node::Kind::Concat:
        for (const auto& k : n.kids) emit(*k, repeated);
        return;
      // Layout for A|B|C: Split(A,L2); A; Jmp end; L2: Split(B,L3); B; Jmp end; L3: C; end. Each
      // Split prefers the earlier alternative.
      case Node::Kind::Alt: {
        std::vector<int> jumps;
        for (std::size_t k = 0; k < n.kids.size(); ++k) {
          if (k + 1 < n.kids.size()) {
            const int split = add({Op::Split});
            prog_.insts[split].x = split + 1;
            emit(*n.kids[k], repeated);
            jumps.push_back(add({Op::Jmp}));
            prog_.insts[split].y = here();
          } else {
            emit(*n.kids[k], repeated);
          }
        }
        for (int j : jumps) prog_.insts[j].x = here();
        return;
      }
      case Node::Kind::Group:
        if (n.index < 0) {
          emit(*n.kids[0], repeated);
          return;
        }
        // A group inside a repetition would need ECMAScript's reset of captures per iteration.
        if (repeated) throw std::invalid_argument("Regulärer Ausdruck: Gruppe in einer Wiederholung");
        // Group i writes its start to slot 2i and its end to slot 2i+1. The constructor's Save 0
        // and Save 1 cover the whole match.
        add({Op::Save, 2 * n.index});
        emit(*n.kids[0], repeated);
        add({Op::Save, 2 * n.index + 1});
        return;
      case Node::Kind::Look: {
        Program sub;
        // The sub-program needs its own copy of the table because its Class instructions index
        // into sub.classes.
        sub.classes = prog_.classes;  // parsing is complete, so this is the whole class table
        sub.ignoreCase = prog_.ignoreCase;
        Compiler inner(sub);
        inner.emit(*n.kids[0], true);  // captures inside a lookahead are refused like repeated ones
        inner.add({Op::Match});
        const int index = static_cast<int>(prog_.looks.size());
        prog_.looks.push_back(std::move(sub));
        add({Op::Look, index, n.negative ? 1 : 0});
        return;
      }
      case Node::Kind::Repeat:
        emitRepeat(n, repeated);
        return;
    }
  }

  int add(Inst inst) {
    prog_.insts.push_back(inst);
    return static_cast<int>(prog_.insts.size()) - 1;
  }

 private:
  int here() const { return static_cast<int>(prog_.insts.size()); }

  // Emits min copies of the body, then either one loop or max−min optional copies, each guarded by
  // a Split whose exit goes past all copies. For example a{2,4} gives a a S1 a S2 a, with S1 and
  // S2 both exiting after the last a. A body emitted at most once (max 1) is not marked repeated.
  void emitRepeat(const Node& n, bool repeated) {
    const Node& body = *n.kids[0];
    const bool inner = repeated || n.max != 1;
    for (int k = 0; k < n.min; ++k) emit(body, inner);
    if (n.max < 0) {
      // A loop whose body can match the empty string still ends, because follow enters each state
      // only once per position.
      const int loop = add({Op::Split});
      emit(body, inner);
      add({Op::Jmp, loop});
      setSplit(loop, loop + 1, here(), n.greedy);
      return;
    }
    std::vector<int> splits;
    for (int k = n.min; k < n.max; ++k) {
      splits.push_back(add({Op::Split}));
      emit(body, inner);
    }
    for (int s : splits) setSplit(s, s + 1, here(), n.greedy);
  }

  // Greedy prefers the body; lazy swaps the branches so that the exit has the higher priority.
  void setSplit(int at, int body, int exit, bool greedy) {
    prog_.insts[at].x = greedy ? body : exit;
    prog_.insts[at].y = greedy ? exit : body;
  }

  Program& prog_;
};

// Literal texts one of which every match must contain; empty when none can be named.
std::vector<std::u32string> requiredLiterals(const Node& n) {
  switch (n.kind) {
    case Node::Kind::Char:
      return {std::u32string(1, n.c)};
    case Node::Kind::Group:
      return requiredLiterals(*n.kids[0]);
    case Node::Kind::Repeat:
      return n.min >= 1 ? requiredLiterals(*n.kids[0]) : std::vector<std::u32string>{};
    case Node::Kind::Alt: {
      std::vector<std::u32string> all;
      for (const auto& k : n.kids) {
        auto r = requiredLiterals(*k);
        // A single alternative that requires nothing makes the whole Alt require nothing.
        if (r.empty()) return {};
        all.insert(all.end(), r.begin(), r.end());
      }
      return all;
    }
    case Node::Kind::Concat: {
      // The best of: each run of adjacent literal characters (assertions take no room, so they do
      // not break a run), and each child's own requirement. Longer shortest literals filter better.
      std::vector<std::u32string> best;
      // A set is as strong as its shortest member; an empty set scores 0. Ties keep the earlier
      // set because consider compares strictly.
      auto score = [](const std::vector<std::u32string>& r) {
        std::size_t shortest = SIZE_MAX;
        for (const auto& s : r) shortest = std::min(shortest, s.size());
        return r.empty() ? 0 : shortest;
      };
      auto consider = [&](std::vector<std::u32string> r) {
        if (score(r) > score(best)) best = std::move(r);
      };
      std::u32string run;
      for (const auto& k : n.kids) {
        if (k->kind == Node::Kind::Char) {
          run.push_back(k->c);
          continue;
        }
        if (k->kind == Node::Kind::Assert) continue;
        if (!run.empty()) consider({run});
        run.clear();
        consider(requiredLiterals(*k));
      }
      if (!run.empty()) consider({run});
      return best;
    }
    default:
      return {};
  }
}

// The characters the program can consume first; false when it can match without consuming one.
bool firstCharacters(Program& prog) {
  std::vector<char> seen(prog.insts.size(), 0);
  std::vector<int> stack{0};
  prog.firstAscii.reset();
  prog.firstNonAscii = false;
  while (!stack.empty()) {
    const int pc = stack.back();
    stack.pop_back();
    if (seen[pc]) continue;
    seen[pc] = 1;
    const Inst& in = prog.insts[pc];
    switch (in.op) {
      case Op::Char:
        if (in.c < 128) {
          prog.firstAscii.set(in.c);
          // A folded Char holds the lower-case letter, so the upper-case letter is added too;
          // class tables are already folded.
          if (prog.ignoreCase && in.c >= 'a' && in.c <= 'z') prog.firstAscii.set(in.c - 32);
        } else {
          prog.firstNonAscii = true;
        }
        break;
      case Op::Class:
        prog.firstAscii |= prog.classes[in.x].ascii;
        prog.firstNonAscii = prog.firstNonAscii || prog.classes[in.x].anyNonAscii;
        break;
      case Op::Any:
        for (int c = 0; c < 128; ++c)
          if (!isLineTerminator(static_cast<char32_t>(c))) prog.firstAscii.set(c);
        prog.firstNonAscii = true;
        break;
      case Op::Split:
        stack.push_back(in.y);
        stack.push_back(in.x);
        break;
      case Op::Jmp:
        stack.push_back(in.x);
        break;
      // Reaching Match without consuming a character means an empty match is possible anywhere, so
      // skipping must stay off.
      case Op::Match:
        return false;
      default:  // Save, assertions, lookahead: take no character
        stack.push_back(pc + 1);
        break;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pike VM

// Threads of one step: a sparse set over program counters (so each state is entered once per
// position, by its highest-priority thread) and the runnable threads with their captures. Sized
// once per search: a list never holds more threads than the program has states, so the stepping
// itself calls nothing that can throw (which in WebAssembly would route every call through the
// exception machinery and cost ten times the matching).
struct ThreadList {
  std::vector<int> sparse, dense, pcs, caps;
  int states = 0;   // entries of dense
  int threads = 0;  // entries of pcs
  int slots = 0;

  // Buffers only grow. caps reserves one row of slotCount entries for each thread a list can hold.
  void reset(std::size_t programSize, int slotCount) {
    if (sparse.size() < programSize) sparse.resize(programSize);
    if (dense.size() < programSize) dense.resize(programSize);
    if (pcs.size() < programSize) pcs.resize(programSize);
    const std::size_t capSize = programSize * static_cast<std::size_t>(slotCount);
    if (caps.size() < capSize) caps.resize(capSize);
    slots = slotCount;
    clear();
  }
  void clear() noexcept { states = threads = 0; }
  bool insert(int pc) noexcept {
    const int s = sparse[pc];
    if (s < states && dense[s] == pc) return false;
    sparse[pc] = states;
    dense[states++] = pc;
    return true;
  }
  void addThread(int pc, const int* c) noexcept {
    pcs[threads] = pc;
    std::copy(c, c + slots, caps.data() + static_cast<std::size_t>(threads) * slots);
    ++threads;
  }
  const int* capsOf(int t) const noexcept { return caps.data() + static_cast<std::size_t>(t) * slots; }
};

// Restore frames are pushed beneath a Save's continuation, so the old slot value comes back once
// that whole branch has been explored and before the next sibling runs.
struct Frame {
  int pc;     // state to explore, or −1: restore slot `slot` to `value`
  int slot;
  int value;
};

// Two thread lists (current and next position) that swap at each step, the frame stack for follow,
// and the captures follow works on.
struct Scratch {
  ThreadList a, b;
  std::vector<Frame> stack;
  std::vector<int> caps;
};

// Scratch buffers per lookahead depth, reused across searches (allocation would cost more than
// matching a short text).
Scratch& scratchAt(std::size_t depth) {
  // A deque keeps references to its existing elements when more are added at the end. This matters
  // because a lookahead asks for depth+1 while the caller still holds its own Scratch.
  thread_local std::deque<Scratch> pool;
  while (pool.size() <= depth) pool.emplace_back();
  return pool[depth];
}

// Holds references to the program and the text, so it must not outlive either.
class Vm {
 public:
  Vm(const Program& prog, const std::u32string& text, std::size_t depth)
      : prog_(prog), text_(text), n_(static_cast<int>(text.size())), depth_(depth) {}

  // Leftmost-first match starting at or after `from` (only at `from` when anchored). With
  // `earliest`, answers as soon as any match is certain (captures then unspecified).
  bool run(int from, bool anchored, bool earliest, std::vector<int>* out) {
    Scratch& s = scratchAt(depth_);
    const int slots = 2 * (prog_.groups + 1);
    s.a.reset(prog_.insts.size(), slots);
    s.b.reset(prog_.insts.size(), slots);
    s.caps.assign(static_cast<std::size_t>(slots), -1);
    // Each state entered pushes at most two frames: two per instruction bound the stack.
    const std::size_t bound = 2 * prog_.insts.size() + 2;
    if (s.stack.size() < bound) s.stack.resize(bound);
    // Slots stay −1 for groups that did not take part in the match.
    std::vector<int> found(static_cast<std::size_t>(slots), -1);
    const bool matched = step(from, anchored, earliest, s, slots, found.data());
    if (matched && out) *out = std::move(found);
    return matched;
  }

 private:
  // clist holds the threads at pos and nlist those at pos+1. A new start is added at each position
  // after the surviving threads, so it has the lowest priority, and only until a match is found;
  // anchored runs start only at from.
  bool step(int from, bool anchored, bool earliest, Scratch& s, int slots, int* found) noexcept {
    ThreadList* clist = &s.a;
    ThreadList* nlist = &s.b;
    bool matched = false;
    for (int pos = from;; ++pos) {
      if (!matched && (!anchored || pos == from)) {
        // With no live thread, positions whose character no match can begin with are skipped in
        // one stride.
        if (clist->threads == 0 && !anchored && prog_.canSkip) {
          while (pos < n_ && !startsHere(text_[pos])) ++pos;
          if (pos >= n_) break;
        }
        std::fill(s.caps.begin(), s.caps.end(), -1);
        follow(*clist, 0, pos, s);
      }
      if (clist->threads == 0) {
        // Every thread of this start died on an assertion; later starts may still match.
        if (matched || anchored || pos >= n_) break;
        clist->clear();
        continue;
      }
      // Past the end, c is 0, but every test below also requires pos < n_.
      const char32_t c = pos < n_ ? text_[pos] : 0;
      for (int t = 0; t < clist->threads; ++t) {
        const int pc = clist->pcs[t];
        const Inst& in = prog_.insts[pc];
        const int* caps = clist->capsOf(t);
        bool advance = false;
        switch (in.op) {
          case Op::Match:
            matched = true;
            if (earliest) return true;
            std::copy(caps, caps + slots, found);
            // Threads already moved into nlist came from higher-priority threads and continue, so
            // a greedy match can still grow. For example "a+" on "aaa" reports all three
            // characters.
            t = clist->threads;  // threads of lower priority lose to this match
            continue;
          case Op::Char:
            advance = pos < n_ && (prog_.ignoreCase ? foldAscii(c) : c) == in.c;
            break;
          case Op::Class:
            advance = pos < n_ && prog_.classes[in.x].matches(c);
            break;
          case Op::Any:
            advance = pos < n_ && !isLineTerminator(c);
            break;
          default:
            break;
        }
        if (advance) {
          // pc + 1 always exists: every character test is followed at least by the final Save and
          // Match.
          const Op next = prog_.insts[pc + 1].op;
          if (next == Op::Char || next == Op::Class || next == Op::Any) {
            // Most steps lead straight to the next character test: no closure to explore.
            if (nlist->insert(pc + 1)) nlist->addThread(pc + 1, caps);
          } else {
            // follow reads the captures of the thread it extends from s.caps.
            std::copy(caps, caps + slots, s.caps.begin());
            follow(*nlist, pc + 1, pos + 1, s);
          }
        }
      }
      std::swap(clist, nlist);
      nlist->clear();
      // The step at pos == n_ only lets Match threads report, so the loop ends after it.
      if (pos >= n_) break;
    }
    return matched;
  }

  bool startsHere(char32_t c) const noexcept { return c < 128 ? prog_.firstAscii[c] : prog_.firstNonAscii; }

  // Positions outside the text count as non-word, so \b holds before a word character at the
  // start.
  bool wordAt(int pos) const noexcept { return pos >= 0 && pos < n_ && isAsciiWord(text_[pos]); }

  // Whether the lookahead body matches at `pos`: a search of its own, nested one level (per
  // lookahead in the pattern, not per character). Allocation failure there ends the program.
  bool lookahead(int index, int pos) const noexcept {
    Vm sub(prog_.looks[index], text_, depth_ + 1);
    return sub.run(pos, true, true, nullptr);
  }

  // Adds the threads reachable from `pc0` at `pos` without consuming a character, in priority
  // order, with an explicit stack. s.caps holds the captures on entry and is restored on exit.
  void follow(ThreadList& list, int pc0, int pos, Scratch& s) const noexcept {
    Frame* stack = s.stack.data();
    std::size_t top = 0;
    const auto push = [&](Frame f) { stack[top++] = f; };
    push({pc0, 0, 0});
    while (top > 0) {
      const Frame f = stack[--top];
      if (f.pc < 0) {
        s.caps[f.slot] = f.value;
        continue;
      }
      // A state already entered at this position belongs to a higher-priority thread, so this path
      // is dropped.
      if (!list.insert(f.pc)) continue;
      const Inst& in = prog_.insts[f.pc];
      switch (in.op) {
        case Op::Jmp:
          push({in.x, 0, 0});
          break;
        case Op::Split:
          push({in.y, 0, 0});
          push({in.x, 0, 0});
          break;
        case Op::Save:
          push({-1, in.x, s.caps[in.x]});
          s.caps[in.x] = pos;
          push({f.pc + 1, 0, 0});
          break;
        case Op::WordBoundary:
        case Op::NotWordBoundary:
          if ((wordAt(pos - 1) != wordAt(pos)) == (in.op == Op::WordBoundary)) push({f.pc + 1, 0, 0});
          break;
        case Op::Begin:
          if (pos == 0) push({f.pc + 1, 0, 0});
          break;
        case Op::End:
          if (pos == n_) push({f.pc + 1, 0, 0});
          break;
        case Op::Look:
          // in.y is 1 for a negative lookahead: the path continues when the body's result differs
          // from that flag.
          if (lookahead(in.x, pos) != (in.y == 1)) push({f.pc + 1, 0, 0});
          break;
        default:  // a character test or Match: a thread of this step
          list.addThread(f.pc, s.caps.data());
          break;
      }
    }
  }

  const Program& prog_;
  const std::u32string& text_;
  int n_;
  std::size_t depth_;
};

// Byte search over UTF-8: the literals are UTF-8 encodings of code points, so finding one in the
// text is a necessary condition for a match.
bool mayMatch(const Program& prog, std::string_view text) {
  if (prog.required.empty()) return true;
  for (const std::string& lit : prog.required)
    if (text.find(lit) != std::string_view::npos) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

RegexSubject::RegexSubject(std::string_view utf8) {
  cps_ = decodeUtf8(utf8);
  utf8_.reserve(utf8.size());
  offsets_.reserve(cps_.size() + 1);
  for (char32_t c : cps_) {
    offsets_.push_back(utf8_.size());
    appendUtf8(utf8_, c);
  }
  offsets_.push_back(utf8_.size());
}

std::string_view RegexSubject::slice(int begin, int end) const {
  return std::string_view(utf8_).substr(offsets_[begin], offsets_[end] - offsets_[begin]);
}

// Parsing must end before compiling, because a lookahead copies the class table when it is
// emitted. Literals are collected only without ignoreCase, as the folded characters would miss
// upper-case text.
Regex::Regex(std::string_view pattern, int flags) : program_(std::make_unique<Program>()) {
  Program& prog = *program_;
  prog.ignoreCase = (flags & kIgnoreCase) != 0;
  const std::u32string source = decodeUtf8(pattern);
  Parser parser(source, prog.ignoreCase, prog.classes);
  const NodePtr tree = parser.parse();
  prog.groups = parser.groups();
  Compiler compiler(prog);
  compiler.add({Op::Save, 0});
  compiler.emit(*tree, false);
  compiler.add({Op::Save, 1});
  compiler.add({Op::Match});
  // Must run after Match has been appended, because the walk stops only when it reaches Match.
  prog.canSkip = firstCharacters(prog);
  if (!prog.ignoreCase)
    for (const std::u32string& lit : requiredLiterals(*tree)) prog.required.push_back(encodeUtf8(lit));
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

int Regex::groupCount() const { return program_->groups; }

// earliest lets the VM stop at the first certain match without tracking captures.
bool Regex::test(const RegexSubject& subject) const {
  if (!mayMatch(*program_, subject.text())) return false;
  return Vm(*program_, subject.codePoints(), 0).run(0, false, true, nullptr);
}

std::optional<RegexMatch> Regex::search(const RegexSubject& subject) const {
  if (!mayMatch(*program_, subject.text())) return std::nullopt;
  RegexMatch m;
  // On success m.slots holds 2 × (groupCount + 1) code-point positions, with −1 for groups that
  // took no part.
  if (!Vm(*program_, subject.codePoints(), 0).run(0, false, false, &m.slots)) return std::nullopt;
  return m;
}

}  // namespace lodrin
