// `lodrin-cli dataset build`: turns the raw market files into the committed datasets/ folder and
// reports what the series cover. `lodrin-cli info`: spans and counts of the three base series.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/catalog/vault.h"
#include "core/data/bars_csv.h"
#include "core/data/bars_file.h"
#include "core/data/base_series.h"
#include "core/data/builtin_dataset.h"
#include "core/data/coverage.h"
#include "core/data/day.h"
#include "core/data/gzip.h"
#include "core/data/series.h"
#include "core/data/v5m1.h"

namespace lodrin::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Times are seconds since the epoch, so each funding time is a multiple of 28,800 (8 hours); for
// example 57,600 is 16:00 on the first day.
constexpr std::int64_t kFundingPeriod = 28800;  // funding falls at 00:00, 08:00 and 16:00 UTC

// Raw market files (Binance USD-M perpetual only; the spot fallback beside them is never read).
constexpr const char* kRaw4h = "btcusdt-4h.csv.gz";
constexpr const char* kRaw5m = "btcusdt-5m.csv.gz";
constexpr const char* kRaw1m = "btcusdt-1m.csv.gz";
constexpr const char* kRawFunding = "btcusdt-funding.csv.gz";
constexpr const char* kCoverageFile = "COVERAGE.md";
// Where each intraday file ends: the library embeds it, so the live update asks from there.
constexpr const char* kEndsFile = "series-ends.json";

std::string dateTime(std::int64_t t) {
  // The second of the day is brought into 0 to 86,399, so a time before the epoch still prints a
  // valid clock: t = -60 gives 23:59. Seconds are dropped.
  const std::int64_t secOfDay = ((t % 86400) + 86400) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, " %02d:%02d", static_cast<int>(secOfDay / 3600), static_cast<int>(secOfDay % 3600 / 60));
  return formatDay(t) + buf;
}

std::string duration(std::int64_t seconds) {
  // Only nonzero parts are printed and seconds are dropped: 90,061 gives "1 d 1 h 1 min", 3,600
  // gives "1 h", and anything under a minute gives "0 min".
  const std::int64_t d = seconds / 86400, h = seconds % 86400 / 3600, m = seconds % 3600 / 60;
  std::string out;
  if (d) out += std::to_string(d) + " d";
  if (h) out += (out.empty() ? "" : " ") + std::to_string(h) + " h";
  if (m || out.empty()) out += (out.empty() ? "" : " ") + std::to_string(m) + " min";
  return out;
}

// Rounds the value's shortest decimal text (the text the source file held) half away from zero, so
// 7170.15 becomes 7170.2 even though its binary double lies a hair below.
std::string roundedDecimal(double v, int decimals) {
  // Fixed notation writes every integer digit, up to about 309 for the largest doubles, so the
  // buffer is far wider than any price needs.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  // The sign is taken off so that the carry below works on digits only; it is put back at the end.
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  std::size_t dot = s.find('.');
  // Text without a fraction gets a dot, so the positions used below hold for integers too.
  if (dot == std::string::npos) {
    dot = s.size();
    s += '.';
  }
  s.append(static_cast<std::size_t>(decimals + 1), '0');  // enough digits to look one past the cut
  // Only the digit right after the kept places decides: 7170.15 at one decimal looks at the 5 and
  // rounds up, while 7170.14 keeps 7170.1.
  const bool up = s[dot + 1 + decimals] >= '5';
  s.resize(dot + 1 + decimals);
  // The carry walks left past the dot, turning nines into zeros; if every digit was a nine, a 1 is
  // put in front, so 99.96 at one decimal becomes 100.0.
  if (up) {
    std::size_t i = s.size();
    for (;;) {
      if (i == 0) {
        s.insert(s.begin(), '1');
        break;
      }
      --i;
      if (s[i] == '.') continue;
      if (s[i] != '9') {
        ++s[i];
        break;
      }
      s[i] = '0';
    }
  }
  if (decimals == 0) s.pop_back();  // the dot
  // A value that rounds to zero loses its sign, so -0.04 at one decimal gives "0.0", not "-0.0".
  const bool zero = s.find_first_not_of("0.") == std::string::npos;
  return (negative && !zero ? "-" : "") + s;
}

// Rounds the binary value the printf way; used only for the coverage percentage.
std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Shortest decimal text that reads back as the same double, without an exponent.
std::string shortest(double v) {
  // Tested first so that negative zero, which compares equal to 0, is written as "0" rather than
  // "-0".
  if (v == 0) return "0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// An empty file and any bar whose open time is off the step's grid are refused; a 4h bar, for
// example, must be a multiple of 14,400 seconds.
Series readCandles(const fs::path& dir, const char* name, std::int64_t step) {
  const std::string path = (dir / name).string();
  Series bars = readBarsFile(path);
  if (bars.empty()) throw std::runtime_error(path + ": enthält keine Kerzen");
  for (const Bar& b : bars)
    if (b.t % step != 0)
      throw std::runtime_error(path + ": Kerze " + std::to_string(b.t) + " liegt nicht auf dem " +
                               std::to_string(step) + "-Sekunden-Raster");
  return bars;
}

struct FundingEvents {
  std::map<std::int64_t, double> rates;  // on the 8-hour schedule
  std::int64_t offSchedule = 0;          // events not at 00:00, 08:00 or 16:00 (never used)
};

FundingEvents readFunding(const fs::path& dir) {
  const std::string path = (dir / kRawFunding).string();
  Bytes bytes = readFileBytes(path);
  try {
    // Both plain and gzip files are accepted; the header must be exactly t,rate, and errors inside
    // the try are prefixed with the file's path.
    if (isGzip(bytes)) bytes = gunzipBytes(bytes);
    const TimedColumns table = parseTimedCsv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (table.header != std::vector<std::string>{"t", "rate"})
      throw std::runtime_error("Kopfzeile muss „t,rate“ lauten");
    FundingEvents out;
    for (std::size_t i = 0; i < table.t.size(); ++i) {
      // Off-grid events are counted for the report and dropped; a repeated time keeps the later
      // rate, because the map entry is overwritten.
      if (table.t[i] % kFundingPeriod != 0) {
        ++out.offSchedule;
        continue;
      }
      out.rates[table.t[i]] = table.values[0][i];
    }
    return out;
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

// Each bar at a funding time carries that time's rate; all other bars carry 0.
void applyFunding(Series& bars, const FundingEvents& funding) {
  // Every bar's f is overwritten, so any funding the candle file carried is replaced; a bar gets a
  // rate only when its time matches a funding time exactly.
  for (Bar& b : bars) {
    const auto it = funding.rates.find(b.t);
    b.f = it == funding.rates.end() ? 0.0 : it->second;
  }
}

// Funding times inside the series' span that have no bar (they fall into holes).
std::int64_t fundingWithoutBar(const Series& bars, const FundingEvents& funding) {
  if (bars.empty()) return 0;
  std::int64_t n = 0;
  // Funding times from the first to the last bar are each looked up by binary search, which needs
  // the bars in ascending time order.
  for (auto it = funding.rates.lower_bound(bars.front().t); it != funding.rates.end() && it->first <= bars.back().t; ++it) {
    const auto pos = std::lower_bound(bars.begin(), bars.end(), it->first, [](const Bar& b, std::int64_t t) { return b.t < t; });
    if (pos == bars.end() || pos->t != it->first) ++n;
  }
  return n;
}

// The built-in dataset as CSV: prices with one decimal, volumes with three, funding as given.
std::string format4hCsv(const Series& bars) {
  std::string out = "t,o,h,l,c,v,f\n";
  // About 64 characters per line are reserved up front, so the string does not regrow across
  // thousands of rows.
  out.reserve(bars.size() * 64);
  for (const Bar& b : bars) {
    out += std::to_string(b.t) + ',' + roundedDecimal(b.o, 1) + ',' + roundedDecimal(b.h, 1) + ',' +
           roundedDecimal(b.l, 1) + ',' + roundedDecimal(b.c, 1) + ',' + roundedDecimal(b.v, 3) + ',' + shortest(b.f) + '\n';
  }
  return out;
}

void writeAtomically(const fs::path& path, const std::string_view bytes) {
  // The new content goes to a ".tmp" file beside the target; the inner block closes that stream
  // before the rename, so the target is replaced only by a fully written and flushed file.
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Datei kann nicht geschrieben werden: " + tmp.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("Datei kann nicht geschrieben werden: " + tmp.string());
  }
  fs::rename(tmp, path);
}

// A view over the bytes without a copy; it is valid only while the vector lives.
std::string_view asText(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

void verifyRoundTrip(const Bytes& gz, const Series& meant, std::string_view file) {
  // The gzip is decoded again and compared bar by bar with the input reduced to V5M1's precision,
  // since the format keeps less than a double; the time of the first differing bar is reported.
  const Series back = readV5M1(gunzipBytes(gz));
  const Series stored = v5m1Precision(meant);
  if (back.size() != stored.size())
    throw std::runtime_error("Prüfung fehlgeschlagen: " + std::string(file) + " liest " + std::to_string(back.size()) +
                             " statt " + std::to_string(stored.size()) + " Kerzen zurück");
  for (std::size_t i = 0; i < back.size(); ++i)
    if (!(back[i] == stored[i]))
      throw std::runtime_error("Prüfung fehlgeschlagen: " + std::string(file) + " weicht bei Kerze " +
                               dateTime(stored[i].t) + " ab");
}

struct SeriesReport {
  std::string name;     // "4h", "5m", "1m"
  std::string file;     // file in the data folder
  Coverage coverage;
  std::int64_t fundingMissing = 0;  // funding times in the span without a bar
  std::uint64_t bytes = 0;          // size of the file as committed
  std::uint64_t rawBytes = 0;       // decompressed size (V5M1) or 0
};

std::string seriesTable(const std::vector<SeriesReport>& rows) {
  std::ostringstream out;
  out << "| Reihe | Datei | erste Kerze (UTC) | letzte Kerze (UTC) | Kerzen | Lücken | fehlende Kerzen | Funding-Einträge |\n"
      << "|---|---|---|---|---|---|---|---|\n";
  for (const auto& r : rows) {
    const Coverage& c = r.coverage;
    out << "| " << r.name << " | " << r.file << " | " << dateTime(c.first) << " | " << dateTime(c.last) << " | " << c.count
        << " | " << c.holes.size() << " | " << c.missing << " | " << c.fundingEntries << " |\n";
  }
  return out.str();
}

std::string holesSection(const SeriesReport& r) {
  const Coverage& c = r.coverage;
  std::ostringstream out;
  out << "### " << r.name << " (" << r.file << ")\n\n";
  out << "- Abdeckung: " << c.count << " von " << c.expected << " Kerzen zwischen erster und letzter Kerze";
  // The percentage is printed only when some bars were expected, so an empty span never divides by
  // zero.
  if (c.expected > 0) out << " (" << fixed(100.0 * static_cast<double>(c.count) / static_cast<double>(c.expected), 3) << " %)";
  out << "\n- Kerzen ohne Umsatz: " << c.zeroVolume << "\n";
  out << "- Funding-Termine in der Spanne ohne Kerze (fallen in Lücken): " << r.fundingMissing << "\n";
  if (c.holes.empty()) {
    out << "- Lücken: keine\n";
  } else {
    out << "- Lücken (erste … letzte fehlende Kerze):\n";
    for (const Hole& h : c.holes)
      out << "  - " << dateTime(h.firstMissing) << " … " << dateTime(h.lastMissing) << ": " << h.bars << " Kerzen ("
          << duration(h.bars * c.step) << ")\n";
    out << "- Abschnitte ohne Lücke:\n";
    // Sections run from the first bar to one step before each hole and resume one step after it:
    // with step 300, first 0, a hole 600 to 900 and last 1500, the parts are 0 to 300 and 1200 to
    // 1500, with 2 bars each.
    std::int64_t start = c.first;
    for (std::size_t i = 0; i <= c.holes.size(); ++i) {
      const std::int64_t end = i < c.holes.size() ? c.holes[i].firstMissing - c.step : c.last;
      out << "  - " << dateTime(start) << " … " << dateTime(end) << " (" << ((end - start) / c.step + 1) << " Kerzen)\n";
      if (i < c.holes.size()) start = c.holes[i].lastMissing + c.step;
    }
  }
  return out.str() + "\n";
}

int datasetBuild(const Args& args) {
  const std::string market = option(args, "--market");
  const std::string vault = option(args, "--vault");
  const std::string outDir = option(args, "--out");
  // All three folders are required; wrong usage returns 2.
  if (market.empty() || vault.empty() || outDir.empty()) {
    std::cerr << "Aufruf: lodrin-cli dataset build --market ORDNER --vault ORDNER --out ORDNER\n";
    return 2;
  }

  // Everything is built and checked in memory first; files are written only when all succeeded.
  const FundingEvents funding = readFunding(market);
  // The steps are the bar lengths in seconds: 4 hours, 5 minutes and 1 minute.
  Series h4 = readCandles(market, kRaw4h, 14400);
  Series m5 = readCandles(market, kRaw5m, 300);
  Series m1 = readCandles(market, kRaw1m, 60);
  applyFunding(h4, funding);
  applyFunding(m5, funding);
  applyFunding(m1, funding);

  const std::string csv4h = format4hCsv(h4);
  const Series builtIn = parseBarsCsv(csv4h);  // exactly what the library will embed
  const Bytes v5m = writeV5M1(m5), v1m = writeV5M1(m1);
  const Bytes gz5m = gzipBytes(v5m), gz1m = gzipBytes(v1m);
  // Both binary files are checked before anything is written, so a faulty encoding leaves the
  // output folder untouched.
  verifyRoundTrip(gz5m, m5, kFile5m);
  verifyRoundTrip(gz1m, m1, kFile1m);

  const fs::path vaultPath = fs::path(vault) / std::string(kFileVault);
  const Bytes vaultBytes = readFileBytes(vaultPath.string());
  // The desk trusts the compiled-in table, so every row is checked here, before it is committed.
  std::size_t vaultRows = 0;
  try {
    // Errors in the vault are prefixed with its path; only the row count is kept, for the report.
    vaultRows = checkVaultTable(asText(vaultBytes)).size();
  } catch (const std::exception& e) {
    throw std::runtime_error(vaultPath.string() + ": " + e.what());
  }

  // The 4h coverage is taken from the parsed CSV, not from h4, so the report describes the rounded
  // bars the library embeds; a rawBytes of 0 prints as "–" in the file table.
  std::vector<SeriesReport> reports = {
      {"4h", std::string(kFile4hCsv), coverageOf(builtIn, 14400), fundingWithoutBar(builtIn, funding), csv4h.size(), 0},
      {"5m", std::string(kFile5m), coverageOf(m5, 300), fundingWithoutBar(m5, funding), gz5m.size(), v5m.size()},
      {"1m", std::string(kFile1m), coverageOf(m1, 60), fundingWithoutBar(m1, funding), gz1m.size(), v1m.size()},
  };

  std::ostringstream md;
  md << "# Abdeckung der Datensätze\n\n"
     << "Erzeugt mit `make datasets` (`lodrin-cli dataset build`). Markt: Binance USD-M Perpetual BTCUSDT, "
        "nur die Perpetual-Dateien (die Spot-Ersatzdatei wird nie eingemischt); Zeiten in UTC, Kerzen nach "
        "Eröffnungszeit. Lücken bleiben Lücken, es werden keine Kerzen erfunden.\n\n"
     << seriesTable(reports) << "\n"
     << "- 4h: eingebauter Datensatz (in die Bibliothek kompiliert); Preise auf eine Nachkommastelle, Volumen auf drei "
        "gerundet; Funding auf den Kerzen um 00:00, 08:00 und 16:00 UTC.\n"
     << "- 5m, 1m: V5M1, ein gzip-Member; jede Kerze zu einem Funding-Termin trägt dessen Rate.\n"
     << "- Funding-Datei: " << funding.rates.size() << " Termine";
  // The funding span is printed only when there is at least one event.
  if (!funding.rates.empty())
    md << " von " << dateTime(funding.rates.begin()->first) << " bis " << dateTime(funding.rates.rbegin()->first);
  md << "; Termine außerhalb des 8-Stunden-Rasters (verworfen): " << funding.offSchedule << "\n"
     << "- Strategie-Tresor: " << kFileVault << " mit " << vaultRows << " Zeilen\n\n"
     << "## Lücken und Abschnitte\n\n";
  for (const auto& r : reports) md << holesSection(r);
  md << "## Dateien\n\n| Datei | Bytes | entpackt |\n|---|---|---|\n";
  for (const auto& r : reports)
    md << "| " << r.file << " | " << r.bytes << " | " << (r.rawBytes ? std::to_string(r.rawBytes) : "–") << " |\n";
  md << "| " << kFileVault << " | " << vaultBytes.size() << " | – |\n";
  const std::string report = md.str();

  const fs::path out(outDir);
  // Missing folders are created; each file then replaces its old version, one at a time, through
  // writeAtomically.
  fs::create_directories(out);
  writeAtomically(out / std::string(kFile4hCsv), csv4h);
  writeAtomically(out / std::string(kFile5m), asText(gz5m));
  writeAtomically(out / std::string(kFile1m), asText(gz1m));
  writeAtomically(out / std::string(kFileVault), asText(vaultBytes));
  writeAtomically(out / kCoverageFile, report);
  // An empty series would give 0, but readCandles has already refused empty files.
  const auto lastOf = [](const Series& s) { return s.empty() ? std::int64_t{0} : s.back().t; };
  writeAtomically(out / kEndsFile, "{\"5m\": " + std::to_string(lastOf(m5)) + ", \"1m\": " +
                                       std::to_string(lastOf(m1)) + "}\n");
  // The same report that goes into the coverage file is echoed on stdout.
  std::cout << report;
  return 0;
}

int dataset(const Args& args) {
  // Only "build" is known; the remaining arguments, without it, go to datasetBuild.
  if (args.empty() || args[0] != "build") {
    std::cerr << "Aufruf: lodrin-cli dataset build --market ORDNER --vault ORDNER --out ORDNER\n";
    return 2;
  }
  return datasetBuild(Args(args.begin() + 1, args.end()));
}

void printSeries(const std::string& name, const std::string& source, const Series& bars, std::int64_t step) {
  const Coverage c = coverageOf(bars, step);
  std::cout << name << "  " << source << "\n"
            << "    " << c.count << " Kerzen";
  if (c.count > 0) std::cout << ", " << dateTime(c.first) << " … " << dateTime(c.last) << " UTC";
  std::cout << ", Lücken " << c.holes.size() << " (" << c.missing << " fehlende Kerzen), Funding-Einträge "
            << c.fundingEntries << "\n";
}

int info(const Args& args) {
  std::string dir = option(args, "--data");
  // Without --data the default data folder is read.
  if (dir.empty()) dir = defaultDataDir();
  const Dataset& ds = builtinDataset();
  // The 4h line comes from the library's built-in series, not from the data folder.
  printSeries("4h", "eingebaut (" + ds.symbol + ", " + ds.market + ", " + ds.interval + ")", base4h(), 14400);
  int rc = 0;
  for (const auto& [name, file, step] : {std::tuple{"5m", kFile5m, 300}, std::tuple{"1m", kFile1m, 60}}) {
    const std::string path = (fs::path(dir) / file).string();
    // A missing or unreadable file prints an error while the other series is still shown; the exit
    // code then becomes 1.
    try {
      printSeries(name, path, readBarsFile(path), step);
    } catch (const std::exception& e) {
      printError(e.what());
      rc = 1;
    }
  }
  return rc;
}

const bool registeredDataset = registerCommand(
    "dataset", "dataset build --market ORDNER --vault ORDNER --out ORDNER   Datensätze aus den Rohdaten bauen", dataset);
const bool registeredInfo =
    registerCommand("info", "info [--data ORDNER]   Spannen und Kerzenzahlen der drei Reihen", info);

}  // namespace
}  // namespace lodrin::cli
