/*
 * Builds ordered lists of possible browser paths and picks the first one that a caller-supplied
 * test accepts. On Windows the list comes from a fixed table of environment variables and path
 * elements; elsewhere it comes from the absolute folders on the search path. Environment access
 * and the existence test arrive as functions, so these routines read no system state of their own.
 * windowsCommandLine quotes a program and its arguments into one string that the program's startup
 * code splits back into the same pieces.
 */
#include "launcher/browser_search.h"

#include <array>

namespace lodrin::launcher {
namespace {

// One probe location: the variable naming the base folder, and the elements appended below it.
struct WindowsCandidate {
  std::string_view variable;
  std::vector<std::string_view> elements;
};

// Built once on the first call and shared afterwards; the entry order is the order in which
// candidates are returned.
const std::array<WindowsCandidate, 6>& windowsCandidateTable() {
  static const std::array<WindowsCandidate, 6> table{{
      {"ProgramFiles(x86)", {"Microsoft", "Edge", "Application", "msedge.exe"}},
      {"ProgramFiles", {"Microsoft", "Edge", "Application", "msedge.exe"}},
      {"ProgramFiles", {"Google", "Chrome", "Application", "chrome.exe"}},
      {"ProgramFiles(x86)", {"Google", "Chrome", "Application", "chrome.exe"}},
      {"LOCALAPPDATA", {"Google", "Chrome", "Application", "chrome.exe"}},
      {"USERPROFILE", {"AppData", "Local", "Google", "Chrome", "Application", "chrome.exe"}},
  }};
  return table;
}

// The outer loop of the search runs over these names in this order.
constexpr std::array<std::string_view, 6> kSearchPathBrowsers{
    "microsoft-edge", "microsoft-edge-stable", "google-chrome", "google-chrome-stable", "chromium", "chromium-browser"};

}  // namespace

std::string joinWindowsPath(std::string_view base, const std::vector<std::string_view>& elements) {
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.remove_suffix(1);
  std::string path(base);
  for (std::string_view element : elements) {
    path += '\\';
    path += element;
  }
  return path;
}

std::vector<std::string> windowsBrowserCandidates(const EnvironmentReader& environment) {
  std::vector<std::string> candidates;
  for (const WindowsCandidate& c : windowsCandidateTable()) {
    const std::optional<std::string> base = environment(std::string(c.variable));
    // Unset and empty variables are skipped, so no candidate is ever built from an empty base.
    if (!base || base->empty()) continue;
    candidates.push_back(joinWindowsPath(*base, c.elements));
  }
  return candidates;
}

std::vector<std::string> searchPathBrowserCandidates(std::string_view pathVariable) {
  std::vector<std::string_view> folders;
  std::size_t start = 0;
  // The <= bound lets an empty string or a trailing colon yield one last empty folder, which the
  // absolute-path test then drops; for example, "/bin::/usr/bin/" yields "/bin", "" and
  // "/usr/bin/".
  while (start <= pathVariable.size()) {
    const std::size_t colon = pathVariable.find(':', start);
    const std::size_t end = colon == std::string_view::npos ? pathVariable.size() : colon;
    std::string_view folder = pathVariable.substr(start, end - start);
    // Only absolute folders are kept, because an empty or relative entry would resolve against the
    // current folder.
    if (folder.starts_with('/')) {
      while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
      folders.push_back(folder);
    }
    start = end + 1;
  }
  std::vector<std::string> candidates;
  for (std::string_view name : kSearchPathBrowsers) {
    for (std::string_view folder : folders) {
      std::string path(folder);
      // After trimming, only the root "/" still ends in a slash, so it gets no second one: "/"
      // with chromium gives "/chromium".
      if (!path.ends_with('/')) path += '/';
      path += name;
      candidates.push_back(std::move(path));
    }
  }
  return candidates;
}

// Candidates are tested in order and testing stops at the first hit; an empty list gives nullopt
// without calling exists.
std::optional<std::string> firstExisting(const std::vector<std::string>& candidates,
                                         const std::function<bool(const std::string&)>& exists) {
  for (const std::string& candidate : candidates) {
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  // The program name is split by quotes alone (backslashes are literal there), and a Windows
  // path cannot hold a quote.
  std::string line = program.find_first_of(" \t") == std::string::npos && !program.empty() ? program
                                                                                          : "\"" + program + "\"";
  for (const std::string& argument : arguments) {
    line += ' ';
    // An argument that is non-empty and holds no white space or quote splits back unchanged, so it
    // is copied as it is.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    // Counts the current run of backslashes, because how the run is written depends on the
    // character that follows it.
    std::size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled and the quote escaped; elsewhere they stay literal.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

}  // namespace lodrin::launcher
