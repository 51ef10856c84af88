/*
 * Tests browser discovery. windowsBrowserCandidates builds candidate paths from environment
 * variables read through an EnvironmentReader, and searchPathBrowserCandidates builds them from a
 * colon-separated search path. firstExisting probes the candidates in order and stops at the first
 * hit. A recording probe captures every path looked at, so each row checks both the choice and
 * that no extra path was probed. windowsCommandLine is checked for how it quotes and escapes each
 * argument.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "launcher/browser_search.h"

namespace lodrin::launcher {
namespace {

using Environment = std::map<std::string, std::string>;

// The map is captured by value, so the reader stays valid after the caller's copy is gone.
EnvironmentReader readerOf(const Environment& environment) {
  return [environment](const std::string& name) -> std::optional<std::string> {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  };
}

const std::string kEdge86 = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string kEdge64 = "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string kChrome64 = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
const std::string kChrome86 = "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe";
const std::string kChromeLocal = "C:\\Users\\Jo\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe";
const std::string kChromeProfile = "D:\\Profile\\Jo\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe";

// LOCALAPPDATA and USERPROFILE point to different drives so the two per-user Chrome candidates can
// be told apart.
const Environment kFullEnvironment = {
    {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
    {"ProgramFiles", "C:\\Program Files"},
    {"LOCALAPPDATA", "C:\\Users\\Jo\\AppData\\Local"},
    {"USERPROFILE", "D:\\Profile\\Jo"},
};

// Takes the map by value and returns the changed copy, so rows can derive from kFullEnvironment
// without altering it; with does the same.
Environment without(Environment environment, const std::string& name) {
  environment.erase(name);
  return environment;
}

Environment with(Environment environment, const std::string& name, const std::string& value) {
  environment[name] = value;
  return environment;
}

// Candidate order: Edge under ProgramFiles(x86), Edge under ProgramFiles, Chrome under
// ProgramFiles, Chrome under ProgramFiles(x86), Chrome under LOCALAPPDATA, then Chrome under
// USERPROFILE's AppData\Local. An unset or empty variable removes its candidates rather than
// leaving a bare tail. That is why some existing sets hold tails starting at the root or current
// folder that must never be probed.
TEST(BrowserSearch, WindowsCandidatesAndChoice) {
  struct Row {
    std::string label;
    Environment environment;
    std::set<std::string> existing;
    std::vector<std::string> probed;  // every path looked at, in order
    std::optional<std::string> found;
  };
  const std::vector<Row> rows = {
      {"all variables, nothing installed", kFullEnvironment, {},
       {kEdge86, kEdge64, kChrome64, kChrome86, kChromeLocal, kChromeProfile}, std::nullopt},
      {"Edge in both program folders: the 32-bit folder's", kFullEnvironment, {kEdge64, kEdge86},
       {kEdge86}, kEdge86},
      {"64-bit Edge beats any Chrome", kFullEnvironment, {kEdge64, kChrome64, kChrome86},
       {kEdge86, kEdge64}, kEdge64},
      {"Chrome in both program folders: the 64-bit folder's", kFullEnvironment, {kChrome86, kChrome64},
       {kEdge86, kEdge64, kChrome64}, kChrome64},
      {"per-user Chrome comes last", kFullEnvironment, {kChromeProfile, kChromeLocal},
       {kEdge86, kEdge64, kChrome64, kChrome86, kChromeLocal}, kChromeLocal},
      {"ProgramFiles(x86) unset skips candidates 1 and 4", without(kFullEnvironment, "ProgramFiles(x86)"),
       {"\\Microsoft\\Edge\\Application\\msedge.exe", "Microsoft\\Edge\\Application\\msedge.exe"},
       {kEdge64, kChrome64, kChromeLocal, kChromeProfile}, std::nullopt},
      {"ProgramFiles(x86) empty skips them too", with(kFullEnvironment, "ProgramFiles(x86)", ""), {},
       {kEdge64, kChrome64, kChromeLocal, kChromeProfile}, std::nullopt},
      {"no variables at all", {}, {"\\Google\\Chrome\\Application\\chrome.exe"}, {}, std::nullopt},
      {"USERPROFILE alone", {{"USERPROFILE", "D:\\Profile\\Jo"}}, {kChromeProfile}, {kChromeProfile},
       kChromeProfile},
      {"a trailing separator is not doubled", {{"ProgramFiles", "C:\\Program Files\\"}}, {kEdge64}, {kEdge64},
       kEdge64},
  };
  for (const Row& row : rows) {
    std::vector<std::string> probed;
    // The probe records each path before answering, so probed shows exactly how far the search
    // went.
    const auto found = firstExisting(windowsBrowserCandidates(readerOf(row.environment)), [&](const std::string& p) {
      probed.push_back(p);
      return row.existing.contains(p);
    });
    EXPECT_EQ(found, row.found) << row.label;
    EXPECT_EQ(probed, row.probed) << row.label;
  }
}

// From /opt/bin::relative/bin:./x:/usr/bin/ only the absolute entries /opt/bin and /usr/bin are
// kept; the empty and relative entries and the trailing slash are dropped. Each name is tried in
// every folder before the next name, so six names times two folders give 12. google-chrome-stable
// wins over chromium because its name comes earlier, and the root folder / gives /microsoft-edge
// without a double slash.
TEST(BrowserSearch, SearchPathPrefersNamesThenFolders) {
  const auto candidates = searchPathBrowserCandidates("/opt/bin::relative/bin:./x:/usr/bin/");
  ASSERT_EQ(candidates.size(), 12u);
  EXPECT_EQ(candidates[0], "/opt/bin/microsoft-edge");
  EXPECT_EQ(candidates[1], "/usr/bin/microsoft-edge");
  EXPECT_EQ(candidates[2], "/opt/bin/microsoft-edge-stable");
  EXPECT_EQ(candidates[8], "/opt/bin/chromium");
  EXPECT_EQ(candidates[11], "/usr/bin/chromium-browser");

  EXPECT_TRUE(searchPathBrowserCandidates("").empty());
  EXPECT_EQ(searchPathBrowserCandidates("/")[0], "/microsoft-edge");

  const std::set<std::string> installed = {"/usr/bin/chromium", "/opt/bin/google-chrome-stable"};
  const auto found = firstExisting(candidates, [&](const std::string& p) { return installed.contains(p); });
  EXPECT_EQ(found, std::optional<std::string>("/opt/bin/google-chrome-stable"));
}

// Arguments without spaces or quotes stay bare, even with a trailing backslash. Others are wrapped
// in quotes, embedded quotes are escaped, and backslashes are doubled only where they precede a
// quote, the closing one included. An empty argument becomes a pair of quotes, and the program
// path follows the same rule.
TEST(BrowserSearch, WindowsCommandLineRoundTrips) {
  struct Row {
    std::string program;
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"C:\\Edge\\msedge.exe", {"--new-window"}, "C:\\Edge\\msedge.exe --new-window"},
      {kEdge86,
       {"--app=http://127.0.0.1:50123/", "--user-data-dir=C:\\Users\\Jo Doe\\AppData\\Local\\Temp\\lodrin-desk"},
       "\"" + kEdge86 +
           "\" --app=http://127.0.0.1:50123/ \"--user-data-dir=C:\\Users\\Jo Doe\\AppData\\Local\\Temp\\lodrin-desk\""},
      {"a.exe", {""}, "a.exe \"\""},
      {"a.exe", {"say \"hi\""}, "a.exe \"say \\\"hi\\\"\""},
      {"a.exe", {"C:\\dir with space\\"}, "a.exe \"C:\\dir with space\\\\\""},
      {"a.exe", {"back\\\\\"quote"}, "a.exe \"back\\\\\\\\\\\"quote\""},
      {"a.exe", {"C:\\no\\space\\"}, "a.exe C:\\no\\space\\"},
  };
  for (const Row& row : rows) EXPECT_EQ(windowsCommandLine(row.program, row.arguments), row.line) << row.line;
}

}  // namespace
}  // namespace lodrin::launcher
