// `parse`: the chat's strategy-text parser on one text or on a file of texts, one per line.
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

#include "cli/command.h"
#include "cli/run_input.h"
#include "core/engine/config.h"
#include "core/json/config_json.h"
#include "core/research/strategy_text.h"

namespace lodrin::cli {
namespace {

constexpr const char* kUsage = "parse (--text TEXT | --texts FILE|-) [--config CFG.json] [--first]";

// One answer as a JSON line: {"cfg", "hit", "reply"}.
void appendResult(std::string& out, const StrategyTextResult& r) {
  out += "{\"cfg\":";
  appendConfigJson(out, r.cfg);
  out += r.hit ? ",\"hit\":true,\"reply\":" : ",\"hit\":false,\"reply\":";
  out += nlohmann::json(r.reply).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += "}\n";
}

void write(const std::string& out) {
  std::cout << out;
  if (!std::cout) throw std::runtime_error("Ausgabe konnte nicht geschrieben werden.");
}

// Parses every line of `in` against the same configuration and prints one JSON line per line.
void parseLines(std::istream& in, const StrategyConfig& current, bool first) {
  std::string out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a CRLF file's line end is no text
    appendResult(out, parseStrategyText(line, current, first));
    if (out.size() > (1 << 20)) {
      write(out);
      out.clear();
    }
  }
  if (in.bad()) throw std::runtime_error("Texte konnten nicht gelesen werden.");
  write(out);
  std::cout.flush();
}

int parseCommand(const Args& args) {
  try {
    const bool one = hasFlag(args, "--text");
    const bool many = hasFlag(args, "--texts");
    if (one == many) throw std::invalid_argument("genau eine der Optionen --text oder --texts angeben.");
    if (hasFlag(args, "--config") && option(args, "--config").empty())
      throw std::invalid_argument("Option --config erwartet eine Datei.");
    const std::string configPath = option(args, "--config");
    const StrategyConfig current = configPath.empty() ? clearedConfig() : readConfigFile(configPath);
    const bool first = hasFlag(args, "--first");
    if (one) {
      // `--text ""` is a valid (empty) text; only a missing value is wrong.
      std::size_t at = 0;
      while (args[at] != "--text") ++at;
      if (at + 1 >= args.size()) throw std::invalid_argument("Option --text erwartet einen Text.");
      std::string out;
      appendResult(out, parseStrategyText(args[at + 1], current, first));
      write(out);
      return 0;
    }
    const std::string file = option(args, "--texts");
    if (file.empty()) throw std::invalid_argument("Option --texts erwartet eine Datei oder -.");
    if (file == "-") {
      std::ios::sync_with_stdio(false);
      parseLines(std::cin, current, first);
      return 0;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Textdatei nicht lesbar: " + file);
    parseLines(in, current, first);
    return 0;
  } catch (const std::invalid_argument& e) {
    std::cerr << "Fehler: " << e.what() << "\nAufruf: " << kUsage << "\n";
    return 2;
  }
}

const bool registered = registerCommand("parse", kUsage, parseCommand);

}  // namespace
}  // namespace lodrin::cli
