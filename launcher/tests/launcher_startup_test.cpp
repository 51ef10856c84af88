/*
 * Drives runLauncher through a scripted LauncherHost that logs each host call as a step string, so
 * each test compares the exact order of calls. The expected runs listen, start serving, probe
 * browser candidates and then run one browser, whose success ends the launcher with 0; each
 * failure instead logs a fatal message and ends with 1. In the PATH-search mode, missing display
 * variables lead to a headless notice instead of a browser. Another test checks that the tree
 * handed to listen is the embedded dist folder, not the whole embedded tree.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "launcher/startup.h"

namespace lodrin::launcher {
namespace {

// Records every step the start-up takes, in order.
class FakeHost final : public LauncherHost {
 public:
  std::map<std::string, std::string> variables;
  std::set<std::string> installed;
  // This path contains spaces, and the expected call still keeps it whole in one argument. The
  // expected arguments join it to "lodrin-desk" with a backslash here, but with a slash for "/tmp"
  // in the PATH-search case.
  std::string temp = "C:\\Users\\Jo Doe\\AppData\\Local\\Temp";
  bool portAvailable = true;
  // The exit status that runAndWait reports. nullopt stands for a program that could not start and
  // any non-zero value for a failed run; the rows below expect the no-window message for both.
  std::optional<int> browserStatus = 0;

  std::vector<std::string> steps;
  std::vector<std::string> browserCall;  // program, then arguments
  bool servedDistFolder = false;

  std::optional<std::string> environment(const std::string& name) const override {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  bool browserExists(const std::string& path) const override {
    // browserExists is const in the interface, so the const_cast is what lets each probe still be
    // logged as a step.
    const_cast<FakeHost*>(this)->steps.push_back("probe " + path);
    return installed.contains(path);
  }
  std::string temporaryDirectory() const override { return temp; }
  // nullopt simulates a busy port. Otherwise the fixed port 51234 is returned, and it appears in
  // every expected address.
  std::optional<std::uint16_t> listen(const EmbeddedTree& app) override {
    steps.push_back("listen");
    if (!portAvailable) return std::nullopt;
    // True only when the tree has index.html at its root and no "dist" entry. That is the case
    // only when runLauncher passed the dist subtree rather than the whole embedded tree.
    servedDistFolder = app.file("index.html").has_value() && !app.exists("dist");
    return 51234;
  }
  void startServing() override { steps.push_back("serve"); }
  std::optional<int> runAndWait(const std::string& program, const std::vector<std::string>& arguments) override {
    steps.push_back("run");
    browserCall = {program};
    browserCall.insert(browserCall.end(), arguments.begin(), arguments.end());
    return browserStatus;
  }
  void showFatal(std::string_view message) override { steps.push_back("fatal " + std::string(message)); }
  void serveUntilInterrupted(std::string_view notice) override { steps.push_back("headless " + std::string(notice)); }
};

// Both files sit under "dist/", which the launcher needs; the noDist tree in the failure rows
// lacks that folder.
const EmbeddedTree kEmbedded({{"dist/index.html", "<html>"}, {"dist/favicon.svg", "<svg>"}});
const std::string kEdge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string kChrome = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";

FakeHost windowsDesktop() {
  FakeHost host;
  // Both program-folder variables are set so the Windows search can build its candidate paths.
  // Only the first candidate is installed, so a successful run probes exactly once.
  host.variables = {{"ProgramFiles(x86)", "C:\\Program Files (x86)"}, {"ProgramFiles", "C:\\Program Files"}};
  host.installed = {kEdge};
  return host;
}

TEST(Startup, OpensTheWindowAndEndsWithIt) {
  FakeHost host = windowsDesktop();
  EXPECT_EQ(runLauncher(kEmbedded, host, BrowserSearch::windowsProgramFolders), 0);
  // Listening and serving come before any probe, so the browser opens on an address that is
  // already answered.
  EXPECT_EQ(host.steps, (std::vector<std::string>{"listen", "serve", "probe " + kEdge, "run"}));
  EXPECT_EQ(host.browserCall, (std::vector<std::string>{
                                  kEdge,
                                  "--app=http://127.0.0.1:51234/",
                                  "--new-window",
                                  "--window-size=1440,900",
                                  "--user-data-dir=C:\\Users\\Jo Doe\\AppData\\Local\\Temp\\lodrin-desk",
                              }));
}

TEST(Startup, EveryFailureShowsItsMessageAndEndsWithOne) {
  struct Row {
    std::string label;
    std::function<void(FakeHost&)> arrange;
    const EmbeddedTree* embedded;
    std::vector<std::string> steps;
  };
  const EmbeddedTree noDist(std::vector<EmbeddedFile>{{"other/index.html", "<html>"}});
  const std::string fatalNoBrowser = "fatal " + std::string(kMessageNoBrowser);
  const std::string fatalNoWindow = "fatal " + std::string(kMessageNoWindow);
  // Missing app files fail before listen, and a busy port fails after listen without serving. With
  // no browser installed, four candidates are probed in a fixed order across both program folders
  // before the message appears.
  const std::vector<Row> rows = {
      {"app files missing", [](FakeHost&) {}, &noDist, {"fatal " + std::string(kMessageNoAppFiles)}},
      {"no port", [](FakeHost& h) { h.portAvailable = false; }, &kEmbedded,
       {"listen", "fatal " + std::string(kMessageNoPort)}},
      // The message comes before any window is opened.
      {"no browser", [](FakeHost& h) { h.installed.clear(); }, &kEmbedded,
       {"listen", "serve", "probe " + kEdge,
        "probe C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe", "probe " + kChrome,
        "probe C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe", fatalNoBrowser}},
      {"browser cannot start", [](FakeHost& h) { h.browserStatus = std::nullopt; }, &kEmbedded,
       {"listen", "serve", "probe " + kEdge, "run", fatalNoWindow}},
      {"browser fails", [](FakeHost& h) { h.browserStatus = 21; }, &kEmbedded,
       {"listen", "serve", "probe " + kEdge, "run", fatalNoWindow}},
  };
  for (const Row& row : rows) {
    FakeHost host = windowsDesktop();
    row.arrange(host);
    // Each row starts from a fresh host, so one row's arrangement cannot leak into the next.
    EXPECT_EQ(runLauncher(*row.embedded, host, BrowserSearch::windowsProgramFolders), 1) << row.label;
    EXPECT_EQ(host.steps, row.steps) << row.label;
  }
}

TEST(Startup, ServesTheDistFolderAsRoot) {
  FakeHost host = windowsDesktop();
  runLauncher(kEmbedded, host, BrowserSearch::windowsProgramFolders);
  EXPECT_TRUE(host.servedDistFolder);
}

TEST(Startup, SearchPathOpensTheBrowserWhenADesktopIsThere) {
  struct Row {
    std::map<std::string, std::string> variables;
    bool headless;
  };
  // A display counts only when its variable is non-empty; an empty DISPLAY next to a set
  // WAYLAND_DISPLAY still opens the browser.
  const std::vector<Row> rows = {
      {{{"DISPLAY", ":0"}}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{}, true},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
  };
  for (const Row& row : rows) {
    FakeHost host;
    host.variables = row.variables;
    // Only the second PATH entry holds the program, so the expected call shows that the search
    // goes past the first entry.
    host.variables["PATH"] = "/usr/local/bin:/usr/bin";
    host.installed = {"/usr/bin/chromium"};
    host.temp = "/tmp";
    EXPECT_EQ(runLauncher(kEmbedded, host, BrowserSearch::searchPath), 0);
    // The headless run probes nothing and runs nothing, still returns 0, and its notice carries
    // the served address.
    if (row.headless) {
      EXPECT_EQ(host.steps, (std::vector<std::string>{
                                "listen", "serve",
                                "headless Lodrin läuft auf http://127.0.0.1:51234/ — im Browser öffnen, Strg+C beendet."}));
    } else {
      EXPECT_EQ(host.browserCall, (std::vector<std::string>{"/usr/bin/chromium", "--app=http://127.0.0.1:51234/",
                                                            "--new-window", "--window-size=1440,900",
                                                            "--user-data-dir=/tmp/lodrin-desk"}));
    }
  }
}

TEST(Startup, WindowsIgnoresTheDisplayVariables) {
  FakeHost host = windowsDesktop();
  EXPECT_EQ(runLauncher(kEmbedded, host, BrowserSearch::windowsProgramFolders), 0);
  // windowsDesktop sets no display variable, yet the run ends with the browser call rather than a
  // headless notice.
  EXPECT_EQ(host.steps.back(), "run");
}

}  // namespace
}  // namespace lodrin::launcher
