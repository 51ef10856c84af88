// The strategy vault: reading its JSON table and mapping each row onto the engine's switches.
#include "core/catalog/vault.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/data/timeframe.h"
#include "core/engine/config.h"

namespace lodrin {
namespace {

using nlohmann::json;

// Flag bit → the switch it turns on. Bit 0 (EMA cross) and bit 11 (ATR only as a note) have
// their own rules in vaultEntry.
struct FlagSwitch {
  int bit;
  bool StrategyConfig::*sw;
};
// Each entry is applied by the loop in vaultEntry, so every listed switch ends up equal to its bit
// and any baseConfig value is overwritten. Bits 0, 11 and 30 are absent here because they have
// their own handling.
constexpr std::array<FlagSwitch, 28> kFlagSwitches{{
    {1, &StrategyConfig::useTrend},         {2, &StrategyConfig::useRsi},       {3, &StrategyConfig::useMacd},
    {4, &StrategyConfig::useDonchian},      {5, &StrategyConfig::useBb},        {6, &StrategyConfig::useSt},
    {7, &StrategyConfig::useCci},           {8, &StrategyConfig::useStoch},     {9, &StrategyConfig::useAdx},
    {10, &StrategyConfig::useVwap},         {12, &StrategyConfig::useAtrBreak}, {13, &StrategyConfig::useObv},
    {14, &StrategyConfig::useFib},          {15, &StrategyConfig::useHa},       {16, &StrategyConfig::usePullback},
    {17, &StrategyConfig::useEnsemble},     {18, &StrategyConfig::usePriceEma}, {19, &StrategyConfig::useBos},
    {20, &StrategyConfig::useChoch},        {21, &StrategyConfig::useFvg},      {22, &StrategyConfig::useDiv},
    {23, &StrategyConfig::useRvol},         {24, &StrategyConfig::useRegime},   {25, &StrategyConfig::useSweep},
    {26, &StrategyConfig::useWt},           {27, &StrategyConfig::useFundingFilter},
    {28, &StrategyConfig::useHtfBias},      {29, &StrategyConfig::useBe},
}};
constexpr int kEmaCrossBit = 0;
constexpr int kAtrNoteBit = 11;
constexpr int kPartialBit = 30;
// Flag values read from a row must lie below this, so the largest accepted value is 2^31 − 1, bit
// 31 is never set, and the cast to uint32 is exact.
constexpr std::uint32_t kFlagLimit = 1u << 31;  // bits 0–30

// vaultEntry appends this to a row's note when bit 11 is set, after a space if the note already
// has text.
constexpr std::string_view kAtrNote = "ATR nur als Volatilitäts-Hinweis, Stop bleibt Prozent.";
constexpr std::array<std::string_view, 4> kVaultGroups{"trend", "reversion", "breakout", "hybride"};

// Limits of the stored texts, in characters (UTF-8 code points).
constexpr std::size_t kMaxId = 96;  // "vault-", a slug of at most 70, "-<row index>"
constexpr std::size_t kMaxTitle = 90;
constexpr std::size_t kMaxDescription = 180;
constexpr std::size_t kMaxNote = 200;

bool hasBit(std::uint32_t flags, int bit) { return (flags >> bit) & 1u; }

bool isVaultGroup(std::string_view g) {
  return std::find(kVaultGroups.begin(), kVaultGroups.end(), g) != kVaultGroups.end();
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, a two-byte "ä"
// counts as 1, so the length limits in checkRow are in characters, not bytes.
std::size_t codePoints(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Row labels are 1-based: index 0 with id "vault-a" gives "Zeile 1 (vault-a)". An empty id drops
// the bracket part.
std::string rowName(std::size_t index, std::string_view id) {
  std::string out = "Zeile " + std::to_string(index + 1);
  if (!id.empty()) out += " (" + std::string(id) + ")";
  return out;
}

// Every row-level failure goes through here, so all messages share one prefix and the same row
// label.
[[noreturn]] void rowError(std::size_t index, std::string_view id, const std::string& what) {
  throw std::runtime_error("Tresor-Tabelle, " + rowName(index, id) + ": " + what);
}

// Indexed by column number. It is used only to name the offending column in error messages.
constexpr std::array<const char*, kVaultColumns> kColumnNames{
    "ID",           "Titel",         "Zeitrahmen",   "Gruppe", "Beschreibung", "Flags",      "schnelle EMA",
    "langsame EMA", "Trend-EMA",     "RSI überverkauft", "RSI überkauft", "Stop %", "Take-Profit %", "Richtung",
    "Notiz"};

VaultRow readRow(const json& row, std::size_t index) {
  // The id is taken before the shape check so that even a malformed row can be named by its id,
  // whenever its first value is a string.
  const std::string id =
      row.is_array() && !row.empty() && row[0].is_string() ? row[0].get<std::string>() : std::string();
  // Anything other than an array of exactly kVaultColumns values is rejected before any column is
  // indexed, so the lambdas below never read out of range.
  if (!row.is_array() || row.size() != static_cast<std::size_t>(kVaultColumns)) {
    const std::string got = row.is_array() ? std::to_string(row.size()) + " Werte" : "kein Array";
    rowError(index, id, "erwartet werden genau 15 Werte, gefunden: " + got + ".");
  }
  // Each lambda either returns the column's value or throws through rowError. A type mismatch
  // therefore stops the whole table read at the first bad column.
  const auto text = [&](int col) -> std::string {
    if (!row[col].is_string()) rowError(index, id, "Spalte „" + std::string(kColumnNames[col]) + "“ muss ein Text sein.");
    return row[col].get<std::string>();
  };
  const auto number = [&](int col) -> double {
    if (!row[col].is_number()) rowError(index, id, "Spalte „" + std::string(kColumnNames[col]) + "“ muss eine Zahl sein.");
    return row[col].get<double>();
  };
  const auto whole = [&](int col, double lo, double hi) -> double {
    const double v = number(col);
    // NaN fails here because every comparison with it is false. 2.5 fails because it differs from
    // its truncation.
    if (!(v == std::trunc(v) && v >= lo && v <= hi))
      rowError(index, id, "Spalte „" + std::string(kColumnNames[col]) + "“ muss eine ganze Zahl von " +
                              std::to_string(static_cast<long long>(lo)) + " bis " +
                              std::to_string(static_cast<long long>(hi)) + " sein.");
    return v;
  };
  VaultRow r;
  r.id = text(0);
  r.title = text(1);
  r.timeframe = text(2);
  r.group = text(3);
  r.description = text(4);
  // The bound matches kFlagLimit, so the double-to-uint32 cast cannot overflow.
  r.flags = static_cast<std::uint32_t>(whole(5, 0, kFlagLimit - 1));
  r.emaFast = number(6);
  r.emaSlow = number(7);
  r.emaTrend = number(8);
  r.rsiOversold = number(9);
  r.rsiOverbought = number(10);
  r.stopPct = number(11);
  r.tpPct = number(12);
  // This bound only keeps the int cast defined. checkRow later narrows the direction to 0, 1 or 2.
  r.direction = static_cast<int>(whole(13, -1000000, 1000000));
  r.note = text(14);
  return r;
}

// A reader for the table's own shape, [[5 texts, 9 numbers, 1 text], …], that builds no JSON
// document: the desk decodes the embedded table on first use, and in WebAssembly the generic
// document costs most of that time. It gives up on anything else (other value kinds, a number
// JSON does not allow, a flag or direction that is not whole), and the table is then read through
// the JSON parser, whose messages name what is wrong.
class RowReader {
 public:
  explicit RowReader(std::string_view text) : s_(text) {}

  // Rows are appended as they are parsed. On false, `rows` may hold a partial row, and the caller
  // discards it. Text after the closing bracket also returns false.
  bool read(std::vector<VaultRow>& rows) {
    if (!token('[')) return false;
    // An empty table "[]" succeeds with no rows.
    if (token(']')) return end();
    for (;;) {
      rows.emplace_back();
      if (!row(rows.back())) return false;
      if (token(']')) return end();
      if (!token(',')) return false;
    }
  }

 private:
  // This is the same whitespace set that JSON allows between tokens.
  void skipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
  }
  bool token(char c) {
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool end() {
    skipBlanks();
    return pos_ == s_.size();
  }

  // The order of the values is fixed: five texts, nine numbers, then the note. v[0] is the flags
  // and v[8] the direction.
  bool row(VaultRow& r) {
    if (!token('[')) return false;
    for (std::string* t : {&r.id, &r.title, &r.timeframe, &r.group, &r.description})
      if (!text(*t) || !token(',')) return false;
    double v[9];
    for (double& x : v)
      if (!number(x) || !token(',')) return false;
    if (!text(r.note) || !token(']')) return false;
    // These are the same bounds readRow enforces with whole(), so both paths accept the same flag
    // and direction values.
    if (!(v[0] == std::trunc(v[0]) && v[0] >= 0 && v[0] < kFlagLimit)) return false;
    if (!(v[8] == std::trunc(v[8]) && v[8] >= -1000000 && v[8] <= 1000000)) return false;
    r.flags = static_cast<std::uint32_t>(v[0]);
    r.emaFast = v[1];
    r.emaSlow = v[2];
    r.emaTrend = v[3];
    r.rsiOversold = v[4];
    r.rsiOverbought = v[5];
    r.stopPct = v[6];
    r.tpPct = v[7];
    r.direction = static_cast<int>(v[8]);
    return true;
  }

  bool hex4(unsigned& out) {
    // Checked before reading so the loop never runs past the end. pos_ may still move on a bad
    // digit, but then the whole fast read is abandoned.
    if (s_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      out = out * 16 + static_cast<unsigned>(d);
    }
    return true;
  }

  // Encodes 1 to 4 bytes by range. Code points reaching here are at most 0x10FFFF, because a
  // surrogate pair combines to at most 0x10000 + (0x3FF << 10) + 0x3FF.
  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Plain runs are appended in bulk and only escapes are handled one at a time. Any malformed
  // escape or an unterminated string returns false.
  bool text(std::string& out) {
    if (!token('"')) return false;
    out.clear();
    for (;;) {
      // Copy the run up to the next quote or escape in one piece.
      std::size_t stop = pos_;
      while (stop < s_.size() && s_[stop] != '"' && s_[stop] != '\\') {
        // Raw control characters are not allowed inside JSON strings, so they send the table to
        // the JSON parser.
        if (static_cast<unsigned char>(s_[stop]) < 0x20) return false;
        ++stop;
      }
      out.append(s_.data() + pos_, stop - pos_);
      pos_ = stop;
      if (pos_ >= s_.size()) return false;
      if (s_[pos_++] == '"') return true;
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (!(pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u')) return false;
            pos_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
  }

  // A JSON number, converted as the JSON parser converts it (to the nearest double).
  bool number(double& out) {
    skipBlanks();
    // The start is kept so the slow path can hand the exact source text to strtod.
    const std::size_t start = pos_;
    // Significant digits and the power of ten they are scaled by, for the exact path below.
    std::uint64_t mantissa = 0;
    int significant = 0, scale = 0;
    // Leading zeros never enter the mantissa; in the fraction they still lower the scale. Trace of
    // 0.05: the integer "0" is skipped, the fraction "0" gives scale −1, and "5" gives mantissa 5
    // with scale −2, so the result is 5 / 100.
    const auto digits = [&](bool fraction) {
      const std::size_t from = pos_;
      for (; pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; ++pos_) {
        if (mantissa == 0 && s_[pos_] == '0') {
          if (fraction) --scale;
          continue;
        }
        // Past 19 significant digits the mantissa could overflow uint64. Further integer digits
        // only raise the scale and fraction digits are dropped, but significant then exceeds 19,
        // so strtod decides the value.
        if (++significant <= 19) {
          mantissa = mantissa * 10 + static_cast<std::uint64_t>(s_[pos_] - '0');
          if (fraction) --scale;
        } else if (!fraction) {
          ++scale;
        }
      }
      return pos_ - from;
    };
    const bool negative = pos_ < s_.size() && s_[pos_] == '-';
    if (negative) ++pos_;
    const std::size_t intStart = pos_;
    const std::size_t intDigits = digits(false);
    // A missing integer part (as in "-" or ".5") and a leading zero (as in "01") are not JSON
    // numbers.
    if (intDigits == 0 || (intDigits > 1 && s_[intStart] == '0')) return false;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (digits(true) == 0) return false;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      const bool minus = pos_ < s_.size() && s_[pos_] == '-';
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      int exponent = 0;
      const std::size_t from = pos_;
      for (; pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; ++pos_)
        exponent = std::min(exponent * 10 + (s_[pos_] - '0'), 100000);
      if (pos_ == from) return false;
      scale += minus ? -exponent : exponent;
    }
    // A mantissa below 2^53 and a power of ten up to 10^22 are both exact doubles, so one
    // multiplication or division rounds once, to the nearest double, as strtod does. That covers
    // every number of the table; in WebAssembly strtod works in software 128-bit floating point
    // and was most of the table's decoding time.
    constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
    constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Example "2.5": mantissa 25 and scale −1 give 25 / 10.
    if (significant <= 19 && mantissa <= kExactMantissa && scale >= -22 && scale <= 22) {
      const double m = static_cast<double>(mantissa);
      out = scale >= 0 ? m * kPow10[scale] : m / kPow10[-scale];
      if (negative) out = -out;
      return true;
    }
    // Numbers of 64 characters or more give up on the fast path rather than being truncated.
    char buf[64];
    const std::size_t n = pos_ - start;
    if (n >= sizeof buf) return false;
    std::memcpy(buf, s_.data() + start, n);
    buf[n] = '\0';
    out = std::strtod(buf, nullptr);
    // Infinite results are rejected so an overflowing literal falls back to the JSON parser.
    return std::isfinite(out);
  }

  // This is a view only: the text passed to the constructor must outlive the reader. In
  // readVaultTable the reader is a temporary, used within the same full expression.
  std::string_view s_;
  std::size_t pos_ = 0;
};

json parseTable(std::string_view text) {
  json table;
  try {
    table = json::parse(text);
  } catch (const json::parse_error& e) {
    // The parser's byte offset is kept so the message points at the spot in the table.
    throw std::runtime_error(std::string("Tresor-Tabelle ist kein gültiges JSON (Byte ") + std::to_string(e.byte) + ").");
  }
  if (!table.is_array()) throw std::runtime_error("Tresor-Tabelle muss ein JSON-Array von Zeilen sein.");
  return table;
}

// Used only by checkVaultTable. Each check throws on the first failure, so a row reports one
// problem at a time.
void checkRow(const VaultRow& r, std::size_t index) {
  const auto fail = [&](const std::string& what) { rowError(index, r.id, what); };
  // The id must be longer than the prefix; the bare prefix alone is refused.
  if (!r.id.starts_with(kVaultIdPrefix) || r.id.size() == kVaultIdPrefix.size())
    fail("die ID muss mit „vault-“ beginnen.");
  const auto tooLong = [&](std::string_view what, const std::string& s, std::size_t max) {
    if (codePoints(s) > max)
      fail(std::string(what) + " ist " + std::to_string(codePoints(s)) + " Zeichen lang, erlaubt sind höchstens " +
           std::to_string(max) + ".");
  };
  tooLong("die ID", r.id, kMaxId);
  tooLong("der Titel", r.title, kMaxTitle);
  tooLong("die Beschreibung", r.description, kMaxDescription);
  tooLong("die Notiz", r.note, kMaxNote);
  if (r.title.empty()) fail("der Titel ist leer.");
  if (!findTimeframe(r.timeframe)) fail("Zeitrahmen „" + r.timeframe + "“ ist nicht erlaubt.");
  if (!isVaultGroup(r.group)) fail("Gruppe „" + r.group + "“ ist nicht erlaubt (trend, reversion, breakout, hybride).");
  // EMA lengths must be whole numbers from 1 to 100000.
  for (const auto& [col, v] : {std::pair{6, r.emaFast}, std::pair{7, r.emaSlow}, std::pair{8, r.emaTrend}})
    if (!(v == std::trunc(v) && v >= 1 && v <= 100000))
      fail("Spalte „" + std::string(kColumnNames[col]) + "“ muss eine ganze Länge ab 1 sein.");
  for (const auto& [col, v] : {std::pair{9, r.rsiOversold}, std::pair{10, r.rsiOverbought}})
    if (!(v >= 0 && v <= 100)) fail("Spalte „" + std::string(kColumnNames[col]) + "“ muss zwischen 0 und 100 liegen.");
  if (!(r.stopPct > 0 && r.stopPct <= 100)) fail("der Stop muss größer als 0 und höchstens 100 % sein.");
  if (!(r.tpPct >= 0 && r.tpPct <= 1000)) fail("der Take-Profit muss zwischen 0 und 1000 % liegen.");
  // In vaultEntry, 1 means long only, 2 short only, and 0 both directions.
  if (r.direction < 0 || r.direction > 2) fail("die Richtung muss 0, 1 oder 2 sein.");
}

}  // namespace

// Rows from readVaultTable are not run through checkRow, so an unknown timeframe falls back to
// "1h" and an unknown group to "trend" instead of failing.
CatalogEntry vaultEntry(const VaultRow& row) {
  const std::string timeframe = findTimeframe(row.timeframe) ? row.timeframe : std::string("1h");
  const std::string group = isVaultGroup(row.group) ? row.group : std::string("trend");
  const std::uint32_t f = row.flags;
  const bool longOnly = row.direction == 1, shortOnly = row.direction == 2;

  StrategyConfig c = baseConfig();
  c.name = row.title;
  c.timeframe = timeframe;
  // The first matching test picks the kind. For example, flags with bits 3 and 4 set give
  // "donchian", since bit 4 is tested before bit 3.
  if (hasBit(f, 5) || hasBit(f, 2)) {
    c.kind = "rsi_reversion";
  } else if (hasBit(f, 4)) {
    c.kind = "donchian";
  } else if (hasBit(f, 3)) {
    c.kind = "macd";
  } else {
    c.kind = "ema_cross";
  }

  const bool emaCross = hasBit(f, kEmaCrossBit);
  c.useEma = emaCross;
  c.emaCrossUp = emaCross;
  // Long-only rows get no downward EMA cross signal.
  c.emaCrossDown = emaCross && !longOnly;
  for (const FlagSwitch& s : kFlagSwitches) c.*s.sw = hasBit(f, s.bit);
  c.usePartial = hasBit(f, kPartialBit);
  // The parameters that come with the bits are written whether the bit is set or not.
  c.rsiLen = 14;
  c.donchianLen = 20;
  c.bbLen = 20;
  c.bbStd = 2;
  c.stPeriod = 10;
  c.stMult = 3;
  c.cciLen = 20;
  c.stochLen = 14;
  c.adxMin = 20;
  c.rvolMin = 1.5;
  c.regimeAdx = 22;
  c.bePct = 0.35;
  c.partialPct = 50;
  c.partialAt = 0.45;

  c.emaFast = row.emaFast;
  // The slow EMA is kept longer than the fast one. For example, fast 20 with slow 10 becomes 21.
  c.emaSlow = std::max(row.emaSlow, row.emaFast + 1);
  c.emaTrend = row.emaTrend;
  c.priceEmaLen = row.emaTrend;
  c.rsiOversold = row.rsiOversold;
  c.rsiOverbought = row.rsiOverbought;
  c.useAtr = false;
  c.allowLong = !shortOnly;
  c.allowShort = !longOnly;
  c.oppositeExit = true;
  // The row's stop percentage goes into stopAtr while useAtr stays false. The take-profit is the
  // percentage, and its ATR multiple is zeroed.
  c.stopAtr = row.stopPct;
  c.tpPct = row.tpPct;
  c.tpAtr = 0;

  std::string note = row.note;
  if (hasBit(f, kAtrNoteBit)) note = note.empty() ? std::string(kAtrNote) : note + " " + std::string(kAtrNote);

  std::optional<std::string> entryNote;
  // An empty note becomes no note at all, rather than an empty string.
  if (!note.empty()) entryNote = std::move(note);
  return CatalogEntry{row.id, row.title, std::string(kVaultSource), timeframe, group,
                      row.description, std::move(entryNote), true, std::move(c)};
}

namespace {

// Always parses the whole table with the JSON parser first, so a syntax error is reported before
// any row is read.
std::vector<VaultRow> readThroughJson(std::string_view jsonText) {
  const json table = parseTable(jsonText);
  std::vector<VaultRow> rows;
  rows.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) rows.push_back(readRow(table[i], i));
  return rows;
}

}  // namespace

std::vector<VaultRow> readVaultTable(std::string_view jsonText) {
  std::vector<VaultRow> rows;
  // This is only a capacity guess from the text length. A wrong guess costs reallocations, not
  // correctness.
  rows.reserve(jsonText.size() / 300);
  // If the fast reader accepts the text, its rows are returned. Otherwise the partly filled vector
  // is dropped and the table is reread through the JSON parser, which either returns the same rows
  // or throws a descriptive error.
  if (RowReader(jsonText).read(rows)) return rows;
  return readThroughJson(jsonText);
}

std::vector<VaultRow> checkVaultTable(std::string_view jsonText) {
  // Validation always takes the JSON path so that every error message names the exact problem.
  std::vector<VaultRow> rows = readThroughJson(jsonText);
  // The views point into the strings of `rows`, which are not changed again before return, so they
  // stay valid.
  std::unordered_set<std::string_view> ids;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    checkRow(rows[i], i);
    // The first occurrence of an id is accepted, and the error names the later row that repeats
    // it.
    if (!ids.insert(rows[i].id).second) rowError(i, rows[i].id, "die ID kommt mehrfach vor.");
  }
  return rows;
}

}  // namespace lodrin
