#pragma once
#include <functional>
#include <string>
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

}  // namespace lodrin::cli
