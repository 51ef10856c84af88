#include <exception>
#include <iostream>
#include <map>

#include "cli/command.h"
#include "core/json/json_errors.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lodrin::cli {
namespace {

struct Entry {
  std::string usage;
  CommandFn fn;
};

std::map<std::string, Entry>& registry() {
  static std::map<std::string, Entry> commands;
  return commands;
}

int usage() {
  std::cerr << "Aufruf: lodrin-cli BEFEHL [OPTIONEN]\n";
  for (const auto& [name, entry] : registry()) std::cerr << "  " << entry.usage << "\n";
  return 2;
}

}  // namespace

bool registerCommand(std::string name, std::string usage, CommandFn fn) {
  registry()[std::move(name)] = Entry{std::move(usage), std::move(fn)};
  return true;
}

std::string option(const Args& args, const std::string& name) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return {};
}

std::vector<std::string> options(const Args& args, const std::string& name) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) out.push_back(args[i + 1]);
  return out;
}

bool hasFlag(const Args& args, const std::string& name) {
  for (const auto& a : args)
    if (a == name) return true;
  return false;
}

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // U+0080…U+009F in UTF-8: C2 80…C2 9F, the 8-bit escape sequences some terminals obey.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80;
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c1) {
      const auto next = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 15];
    } else {
      out += text[i];
    }
  }
  return out;
}

void printError(std::string_view message) { std::cerr << "Fehler: " << printable(message) << "\n"; }

}  // namespace lodrin::cli

int main(int argc, char** argv) {
  using namespace lodrin::cli;
#if defined(__GLIBC__)
  // A run computes dozens of series of several megabytes each, one after another. By default
  // glibc returns each freed series to the kernel and faults the next one in again page by page,
  // which costs more than many indicators themselves; keeping freed memory for reuse is the
  // steady state the desk has in the browser, where WebAssembly memory never shrinks.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc accepts: arrays up to 4M bars
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  if (argc < 2) return usage();
  auto it = registry().find(argv[1]);
  if (it == registry().end()) {
    std::cerr << "Unbekannter Befehl: " << printable(argv[1]) << "\n";
    return usage();
  }
  Args args(argv + 2, argv + argc);
  try {
    return it->second.fn(args);
  } catch (const nlohmann::json::exception& e) {
    printError(lodrin::germanJsonError(e));
    return 1;
  } catch (const std::exception& e) {
    printError(e.what());
    return 1;
  }
}
