#include "cli/run_input.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "core/data/base_series.h"
#include "core/data/bars_file.h"
#include "core/json/config_json.h"

namespace lodrin::cli {

SearchOptions searchOptions(const Args& args) {
  constexpr int kMaxThreads = 256;
  SearchOptions options;
  options.threads = hardwareThreads();
  if (!hasFlag(args, "--threads")) return options;
  const std::string text = option(args, "--threads");
  int threads = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), threads);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || threads < 1 || threads > kMaxThreads)
    throw std::invalid_argument("--threads erwartet eine ganze Zahl von 1 bis " + std::to_string(kMaxThreads) + ".");
  options.threads = threads;
  return options;
}

StrategyConfig readConfigFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Konfigurationsdatei nicht lesbar: " + path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Konfigurationsdatei nicht lesbar: " + path);
  nlohmann::json record;
  try {
    record = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error("Konfigurationsdatei ist kein gültiges JSON: " + path + " (Zeichen " +
                             std::to_string(e.byte) + ")");
  }
  try {
    return completeConfig(record);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + " (" + path + ")");
  }
}

Series barsForRun(const Args& args, const StrategyConfig& cfg) {
  const std::string file = option(args, "--bars");
  if (!file.empty()) return readBarsFile(file);
  const std::string dataDir = option(args, "--data");
  WindowedBars windowed = dataDir.empty() ? barsForConfig(cfg) : barsForConfig(cfg, dataDir);
  if (windowed.bars.size() < 20) throw std::runtime_error("Zeitraum zu kurz — weniger als 20 Kerzen.");
  return std::move(windowed.bars);
}

std::string requireConfigPath(const Args& args) {
  const std::string path = option(args, "--config");
  if (path.empty()) throw std::invalid_argument("Option --config CFG.json fehlt.");
  return path;
}

int guarded(const char* usage, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::invalid_argument& e) {
    std::cerr << "Fehler: " << e.what() << "\nAufruf: " << usage << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "Fehler: " << e.what() << "\n";
    return 1;
  }
}

void printJson(const nlohmann::json& doc) {
  std::cout << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  std::cout.flush();
  if (!std::cout) throw std::runtime_error("Ausgabe konnte nicht geschrieben werden.");
}

}  // namespace lodrin::cli
