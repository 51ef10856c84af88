#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin::cli {

using Args = std::vector<std::string>;
using CommandFn = std::function<int(const Args&)>;

// Each subcommand file registers itself once at start-up; main dispatches by name.
bool registerCommand(std::string name, std::string usage, CommandFn fn);

// Value of "--name VALUE" in args, or empty.
std::string option(const Args& args, const std::string& name);
// All values of a repeated "--name VALUE".
std::vector<std::string> options(const Args& args, const std::string& name);
bool hasFlag(const Args& args, const std::string& name);

// Text from input files made safe for a terminal: control characters (C0, DEL and the C1 range)
// appear as \xNN instead of acting on the terminal.
std::string printable(std::string_view text);
// "Fehler: MESSAGE" on stderr, the message made printable.
void printError(std::string_view message);

}  // namespace lodrin::cli
