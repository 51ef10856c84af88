// `lodrin-cli indicator NAME --bars FILE [--param NAME=VALUE ...]`: one indicator over the bars
// of a file, printed as a JSON object with one array per output member (NaN and ±inf as null).
#include <charconv>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/indicator_table.h"
#include "core/data/bars_file.h"

namespace lodrin::cli {

Columns::Columns(const Series& bars) {
  for (const Bar& b : bars) {
    t.push_back(b.t);
    o.push_back(b.o);
    h.push_back(b.h);
    l.push_back(b.l);
    c.push_back(b.c);
    v.push_back(b.v);
  }
}

double IndicatorParams::number(const std::string& key, double fallback) const {
  read.insert(key);
  const auto it = values.find(key);
  if (it == values.end()) return fallback;
  std::string text = it->second;
  for (char& ch : text)
    if (ch == ',') ch = '.';
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
    throw std::runtime_error("Parameter " + key + ": \u201e" + it->second +
                             "\u201c ist keine endliche Zahl.");
  // A length of zero or less has no meaning; the indicator would fall back to its default or give
  // numbers of its own, so it is refused rather than computed.
  static const std::set<std::string> kLengths = {"length", "fast", "slow", "signal", "period", "strength"};
  if (kLengths.contains(key) && !(value > 0))
    throw std::runtime_error("Parameter " + key + ": \u201e" + it->second + "\u201c ist keine gültige Länge (größer als 0 erwartet).");
  return value;
}

std::string IndicatorParams::text(const std::string& key, const std::string& fallback) const {
  read.insert(key);
  const auto it = values.find(key);
  return it == values.end() ? fallback : it->second;
}

namespace {

constexpr const char* kUsage = "indicator NAME --bars DATEI [--param NAME=WERT ...]";

std::string joined(const auto& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out.empty() ? "keine" : out;
}

int fail(const std::string& message) {
  printError(message);
  return 1;
}

// The shortest text that reads back as the same double; non-finite values become null.
void writeNumber(std::ostream& out, double v) {
  if (!std::isfinite(v)) {
    out << "null";
    return;
  }
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, v);
  out.write(buf, result.ptr - buf);
}

void writeOutput(std::ostream& out, const IndicatorOutput& output) {
  out << '{';
  bool firstMember = true;
  for (const auto& [name, series] : output.members) {
    if (!firstMember) out << ',';
    firstMember = false;
    out << nlohmann::json(name).dump() << ":[";
    for (std::size_t i = 0; i < series.size(); ++i) {
      if (i) out << ',';
      writeNumber(out, series[i]);
    }
    out << ']';
  }
  out << "}\n";
}

int runIndicator(const Args& args) {
  IndicatorTable table;
  addPriceIndicators(table);
  addVolumeIndicators(table);
  std::vector<std::string> known;
  for (const auto& entry : table) known.push_back(entry.first);

  if (args.empty() || args[0].starts_with("--"))
    return fail("Kein Indikator angegeben. Aufruf: lodrin-cli " + std::string(kUsage) +
                ". Bekannt: " + joined(known) + ".");
  const std::string name = args[0];
  const auto entry = table.find(name);
  if (entry == table.end())
    return fail("Unbekannter Indikator \u201e" + name + "\u201c. Bekannt: " + joined(known) + ".");
  const std::string path = option(args, "--bars");
  if (path.empty()) return fail("--bars DATEI fehlt. Aufruf: lodrin-cli " + std::string(kUsage));

  IndicatorParams params;
  for (const std::string& pair : options(args, "--param")) {
    const auto eq = pair.find('=');
    if (eq == std::string::npos || eq == 0)
      return fail("Parameter \u201e" + pair + "\u201c hat nicht die Form NAME=WERT.");
    params.values[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  // A dry run on no bars collects the parameters the indicator reads and checks their values
  // before the file is loaded.
  entry->second(Series{}, params);
  for (const auto& [key, value] : params.values)
    if (!params.read.contains(key))
      return fail("Unbekannter Parameter \u201e" + key + "\u201c f\u00fcr " + name +
                  ". Bekannt: " + joined(params.read) + ".");

  const Series bars = readBarsFile(path);
  writeOutput(std::cout, entry->second(bars, params));
  return std::cout.good() ? 0 : fail("Ausgabe konnte nicht geschrieben werden.");
}

const bool registered = registerCommand("indicator", kUsage, runIndicator);

}  // namespace
}  // namespace lodrin::cli
