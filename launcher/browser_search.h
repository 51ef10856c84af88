#pragma once
// Where the launcher looks for the browser it opens the desk in, and how it passes arguments.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodrin::launcher {

// Reads an environment variable; empty when unset.
using EnvironmentReader = std::function<std::optional<std::string>(const std::string& name)>;

// Windows: the Edge and Chrome locations under the program folders and the user's profile, in
// probe order (Edge before Chrome, the 32-bit folder's Edge first, the 64-bit folder's Chrome
// first, the per-user Chrome last). Candidates whose variable is unset or empty are left out.
std::vector<std::string> windowsBrowserCandidates(const EnvironmentReader& environment);

// Elsewhere: Edge, Chrome or Chromium on the search path `pathVariable` (":"-separated); the
// program names in order of preference, each looked up in every folder before the next name.
// Empty and relative folders are skipped: the browser is never run from the current folder.
std::vector<std::string> searchPathBrowserCandidates(std::string_view pathVariable);

// The first candidate for which `exists` holds.
std::optional<std::string> firstExisting(const std::vector<std::string>& candidates,
                                         const std::function<bool(const std::string&)>& exists);

// `base` joined with `elements` by the Windows separator, without doubling a trailing one.
std::string joinWindowsPath(std::string_view base, const std::vector<std::string_view>& elements);

// A Windows command line that the program's startup code splits back into exactly `program`
// and `arguments`.
std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace lodrin::launcher
