/*
 * Turns CSV text into columns, then into bars. parseTimedCsv walks the text line by line. It takes
 * the first non-blank line as the header, and for every later line it checks the field count,
 * parses an integer time that must rise, and parses each remaining field as a finite double into
 * its column. parseBarsCsv requires one of two exact headers, builds Bars from the columns and
 * runs the bar contract. Errors from either step carry the physical line number.
 */
#include "core/data/bars_csv.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "core/data/bar_check.h"

namespace lodrin {

namespace {

// Trailing CR is stripped so CR LF files parse. It is stripped only at the end, where a CR LF line
// leaves it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits at commas into `fields` (reused between lines to avoid allocations).
void split(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // A trailing comma yields an empty last field: "1,2," gives three fields, and the empty one
    // then fails number parsing.
    fields.push_back(trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

[[noreturn]] void fail(std::size_t line, const std::string& what) {
  throw std::runtime_error("CSV-Zeile " + std::to_string(line) + ": " + what);
}

std::string quoted(std::string_view s) { return "„" + std::string(s) + "“"; }

// Whole text as a finite double, else nothing.
bool parseNumber(std::string_view f, double& v) {
  if (f.empty()) return false;
#if defined(__cpp_lib_to_chars)
  // from_chars rejects a leading '+', leading spaces and hex text. An overflowing text such as
  // "1e999" yields result_out_of_range, so it is rejected too.
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  if (r.ec != std::errc() || r.ptr != f.data() + f.size()) return false;
#else
  // Standard libraries without floating-point from_chars (Emscripten's): strtod in the "C" locale,
  // the only locale this library ever runs in.
  if (f.front() == '+' || f.front() == ' ' || f.size() > 2 && (f[1] == 'x' || f[1] == 'X' || f[2] == 'x' || f[2] == 'X'))
    return false;
  // strtod needs a NUL-terminated string, and f points into the larger text.
  const std::string copy(f);
  char* end = nullptr;
  v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return false;
#endif
  // Rejects the infinity and NaN that strtod can produce, for example from "inf" or an overflow.
  return std::isfinite(v);
}

}  // namespace

TimedColumns parseTimedCsv(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  TimedColumns out;
  std::vector<std::string_view> fields;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  bool haveHeader = false;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // lineNo counts blank lines as well, so messages name the physical line of the file.
    const std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty()) continue;
    split(line, fields);
    // The header names are taken as written, with each field trimmed. Their meaning is checked
    // only by callers such as parseBarsCsv.
    if (!haveHeader) {
      for (auto f : fields) out.header.emplace_back(f);
      if (out.header.size() < 2) fail(lineNo, "Kopfzeile mit Zeit und mindestens einer Wertspalte erwartet");
      out.values.resize(out.header.size() - 1);
      haveHeader = true;
      continue;
    }
    if (fields.size() != out.header.size())
      fail(lineNo, std::to_string(out.header.size()) + " Werte erwartet, " + std::to_string(fields.size()) + " gefunden");
    std::int64_t t = 0;
    {
      const auto f = fields[0];
      // Parses a whole int64: "1.0", "+5" or "1e9" fail here.
      const auto r = std::from_chars(f.data(), f.data() + f.size(), t);
      if (f.empty() || r.ec != std::errc() || r.ptr != f.data() + f.size())
        fail(lineNo, "Zeit " + quoted(f) + " ist keine ganze Zahl von Sekunden");
    }
    // Strictly greater, so a repeated time fails as well as a falling one.
    if (!out.t.empty() && t <= out.t.back())
      fail(lineNo, "Zeit " + std::to_string(t) + " liegt nicht nach der Zeit der vorigen Zeile (" +
                       std::to_string(out.t.back()) + ")");
    out.t.push_back(t);
    out.lines.push_back(lineNo);
    for (std::size_t c = 1; c < fields.size(); ++c) {
      const auto f = fields[c];
      double v = 0;
      if (!parseNumber(f, v))
        fail(lineNo, "Spalte " + out.header[c] + ": " + quoted(f) + " ist keine gültige Zahl");
      out.values[c - 1].push_back(v);
    }
  }
  // A text with only blank lines, or a byte-order mark alone, has no header. A header with no rows
  // is valid and gives empty columns.
  if (!haveHeader) throw std::runtime_error("CSV-Datei ist leer (Kopfzeile fehlt)");
  return out;
}

Series parseBarsCsv(std::string_view text) {
  TimedColumns table = parseTimedCsv(text);
  const auto& h = table.header;
  // The match is exact and case-sensitive: "T,O,H,L,C,V" or a reordered header is refused.
  const bool six = h == std::vector<std::string>{"t", "o", "h", "l", "c", "v"};
  const bool seven = h == std::vector<std::string>{"t", "o", "h", "l", "c", "v", "f"};
  if (!six && !seven) {
    std::string got;
    for (std::size_t i = 0; i < h.size(); ++i) got += (i ? "," : "") + h[i];
    throw std::runtime_error("CSV-Kopfzeile muss „t,o,h,l,c,v“ oder „t,o,h,l,c,v,f“ lauten, gefunden: „" + got + "“");
  }
  Series out(table.t.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The fixed header order puts open, high, low, close and volume in values[0] to values[4].
    out[i] = Bar{table.t[i], table.values[0][i], table.values[1][i], table.values[2][i],
                 table.values[3][i], table.values[4][i], seven ? table.values[5][i] : 0.0};
  }
  // Reports a bar fault with the CSV line of the bar from table.lines, not the bar's index.
  checkBars(out, [&](std::size_t i) { return "CSV-Zeile " + std::to_string(table.lines[i]); });
  return out;
}

}  // namespace lodrin
