/*
 * Turns command-line arguments and files into the inputs of a run, and turns failures into exit
 * codes. A configuration file is read whole, parsed as JSON and completed. It is then refused if
 * its timeframe or custom window cannot be meant, and each value that normalization changes is
 * reported on stderr. Bars come either from one file or from the datasets for the configuration,
 * and both must reach kMinRunBars. Usage problems throw std::invalid_argument and data problems
 * std::runtime_error, so that guarded can map them to exit codes 2 and 1.
 */
#include "cli/run_input.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "core/data/bars_file.h"
#include "core/data/base_series.h"
#include "core/data/day.h"
#include "core/data/timeframe.h"
#include "core/engine/backtest.h"
#include "core/engine/config.h"
#include "core/json/config_json.h"

namespace lodrin::cli {

// The machine's thread count is kept unless "--threads" is present. A flag that is present but
// empty or malformed is refused rather than ignored.
SearchOptions searchOptions(const Args& args, const RunBars& run) {
  constexpr int kMaxThreads = 256;
  SearchOptions options;
  options.tradeFrom = run.tradeFrom;
  options.threads = hardwareThreads();
  if (!hasFlag(args, "--threads")) return options;
  const std::string text = option(args, "--threads");
  int threads = 0;
  // from_chars neither skips blanks nor accepts a plus sign, so " 4" and "+4" fail. "8x" parses 8
  // but stops before the 'x', and the end check rejects it. "0" and "300" fail the 1…256 range.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), threads);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || threads < 1 || threads > kMaxThreads)
    throw std::invalid_argument("--threads erwartet eine ganze Zahl von 1 bis " + std::to_string(kMaxThreads) + ".");
  options.threads = threads;
  return options;
}

namespace {


// Numbers are compared by their double value whatever JSON number kind each was stored as; every
// other value uses JSON equality.
bool sameValue(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  return a == b;
}

// One German line on stderr for every value of the record that the run does not use as written
// (a wrong type, a number outside its rule, a stop clamped to the leverage): the desk reads such
// records leniently, and a command-line user must see what was changed.
void reportReplacedValues(const nlohmann::json& record, const StrategyConfig& used, const std::string& path) {
  // A record that is not a JSON object has no keys to compare, so nothing is printed.
  if (!record.is_object()) return;
  // The used configuration is rendered in the same JSON shape as the record, so each record key
  // can be looked up directly.
  const nlohmann::json out = configToJson(used);
  for (const auto& [key, value] : record.items()) {
    const auto it = out.find(key);
    // Keys that configToJson does not produce are skipped silently. Equal values print nothing. A
    // record with "leverage": "3" against a used 3 prints one line.
    if (it == out.end() || sameValue(value, *it)) continue;
    std::cerr << "Hinweis: " << printable(path) << ": „" << printable(key) << "“ = " << printable(value.dump())
              << " ersetzt durch " << printable(it->dump()) << "\n";
  }
}

// What a record may not leave to the lenient reading: a timeframe the desk does not know and a
// window whose start lies after its end would give a run nobody asked for.
void refuseWhatCannotBeMeant(const StrategyConfig& cfg, const std::string& path) {
  // The timeframe must be one of kTimeframes; the message lists every known id joined by ", ".
  if (!findTimeframe(cfg.timeframe)) {
    std::string known;
    for (const auto& tf : kTimeframes) known += (known.empty() ? "" : ", ") + std::string(tf.id);
    throw std::runtime_error("Unbekannter Zeitrahmen „" + cfg.timeframe + "“ (" + path + "; bekannt: " + known + ")");
  }
  // Only a custom window carries dates of its own to check; any other sampleWindow ends the check
  // here.
  if (cfg.sampleWindow != "custom") return;
  const auto from = parseDay(cfg.sampleFrom, false);
  const auto to = parseDay(cfg.sampleTo, true);
  // An empty date text passes. A non-empty text that parseDay rejects is refused with the field's
  // name.
  for (const auto& [name, text, day] : {std::tuple{"sampleFrom", cfg.sampleFrom, from}, std::tuple{"sampleTo", cfg.sampleTo, to}}) {
    if (!text.empty() && !day)
      throw std::runtime_error(std::string("Ungültiges Datum „") + text + "“ in " + name + " (" + path +
                               "; erwartet JJJJ-MM-TT)");
  }
  // Checked only when both bounds parsed, so an empty bound never triggers the reversed-window
  // error.
  if (from && to && *from > *to)
    throw std::runtime_error("Zeitraum verkehrt: sampleFrom " + cfg.sampleFrom + " liegt nach sampleTo " + cfg.sampleTo +
                             " (" + path + ")");
}

}  // namespace

StrategyConfig readConfigFile(const std::string& path) {
  // Binary mode hands the parser the file's bytes without line-ending translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Konfigurationsdatei nicht lesbar: " + path);
  std::ostringstream text;
  text << in.rdbuf();
  // Catches a read failure during the copy, which the open check at the top could not see.
  if (in.bad()) throw std::runtime_error("Konfigurationsdatei nicht lesbar: " + path);
  nlohmann::json record;
  try {
    // parse_error carries the byte position used in the message. Other JSON exceptions from parse
    // are reported as an out-of-range number.
    record = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error("Konfigurationsdatei ist kein gültiges JSON: " + path + " (Zeichen " +
                             std::to_string(e.byte) + ")");
  } catch (const nlohmann::json::exception&) {
    // A number beyond the double range (1e400) is valid JSON text but no value the desk can hold.
    throw std::runtime_error("Konfigurationsdatei enthält eine Zahl außerhalb des darstellbaren Bereichs: " + path);
  }
  StrategyConfig cfg;
  try {
    cfg = completeConfig(record);
  } catch (const std::runtime_error& e) {
    // completeConfig's message is kept and the path is appended, so the user learns which file
    // failed.
    throw std::runtime_error(std::string(e.what()) + " (" + path + ")");
  }
  // The refusal runs before the report, so a record that cannot be meant fails without printing
  // hints first. The hints compare against normalizeConfig(cfg), while the completed cfg itself is
  // what is returned.
  refuseWhatCannotBeMeant(cfg, path);
  reportReplacedValues(record, normalizeConfig(cfg), path);
  return cfg;
}

RunBars barsForRun(const Args& args, const StrategyConfig& cfg) {
  // "--bars" takes precedence: when it is given, "--data" and the configuration's window are not
  // consulted.
  const std::string file = option(args, "--bars");
  if (!file.empty()) {
    Series bars = readBarsFile(file);
    if (bars.size() < kMinRunBars) throw std::runtime_error(file + ": " + kTooFewRunBars);
    // tradeFrom keeps the RunOptions default, so no bar of the file is withheld from trading.
    return {std::move(bars)};
  }
  const std::string dataDir = option(args, "--data");
  // Without "--data", the one-argument barsForConfig chooses the datasets itself.
  WindowedBars windowed = dataDir.empty() ? barsForConfig(cfg) : barsForConfig(cfg, dataDir);
  if (windowed.bars.size() < kMinRunBars) throw std::runtime_error(kTooFewRunBars);
  // The window's start becomes tradeFrom, so earlier bars are loaded but not traded.
  return {std::move(windowed.bars), windowed.from};
}

std::string requireConfigPath(const Args& args) {
  const std::string path = option(args, "--config");
  if (path.empty()) throw std::invalid_argument("Option --config CFG.json fehlt.");
  return path;
}

// Exceptions that do not derive from std::exception are not caught here and leave the command.
int guarded(const char* usage, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::invalid_argument& e) {
    printError(e.what());
    std::cerr << "Aufruf: " << usage << "\n";
    return 2;
  } catch (const std::exception& e) {
    printError(e.what());
    return 1;
  }
}

void printJson(const nlohmann::json& doc) {
  // The output is compact with no indent and keeps non-ASCII characters as UTF-8. Invalid UTF-8
  // inside strings is replaced instead of making dump throw.
  std::cout << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  std::cout.flush();
  // The stream is checked after the flush, so a failed write becomes a runtime_error, which
  // guarded turns into exit code 1.
  if (!std::cout) throw std::runtime_error("Ausgabe konnte nicht geschrieben werden.");
}

}  // namespace lodrin::cli
