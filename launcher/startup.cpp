/*
 * Drives the launcher's start-up against a LauncherHost. It takes the dist folder of the embedded
 * tree, then opens and starts the loopback server. Without a display off Windows, it serves until
 * interrupted; otherwise it finds a browser and opens it as an app window with its own profile
 * folder, waiting for it to end. Each failure shows one fixed message and yields exit code 1.
 */
#include "launcher/startup.h"

#include "launcher/browser_search.h"

namespace lodrin::launcher {
namespace {

// Shows the message and returns the exit code that runLauncher passes on, so each failure path is
// a single line.
int fatal(LauncherHost& host, std::string_view message) {
  host.showFatal(message);
  return 1;
}

bool isSet(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

// Chromium-style flags: the start address opens as an app window of fixed size, with a user-data
// folder of its own.
std::vector<std::string> browserArguments(std::string_view startAddress, std::string_view profileFolder) {
  return {
      "--app=" + std::string(startAddress),
      "--new-window",
      "--window-size=1440,900",
      "--user-data-dir=" + std::string(profileFolder),
  };
}

int runLauncher(const EmbeddedTree& embedded, LauncherHost& host, BrowserSearch search) {
  const std::optional<EmbeddedTree> app = embedded.subtree("dist");
  if (!app) return fatal(host, kMessageNoAppFiles);

  const std::optional<std::uint16_t> port = host.listen(*app);
  if (!port) return fatal(host, kMessageNoPort);
  // The server runs before the browser is searched, so the page is ready when the window asks.
  host.startServing();
  const std::string startAddress = "http://127.0.0.1:" + std::to_string(*port) + "/";

  const bool windows = search == BrowserSearch::windowsProgramFolders;
  // Only off Windows, and only when neither DISPLAY nor WAYLAND_DISPLAY holds a non-empty value,
  // the launcher serves without a window and exits 0 after the interrupt.
  if (!windows && !isSet(host.environment("DISPLAY")) && !isSet(host.environment("WAYLAND_DISPLAY"))) {
    host.serveUntilInterrupted("Lodrin läuft auf " + startAddress + " — im Browser öffnen, Strg+C beendet.");
    return 0;
  }

  const std::vector<std::string> candidates =
      windows ? windowsBrowserCandidates([&host](const std::string& name) { return host.environment(name); })
              : searchPathBrowserCandidates(host.environment("PATH").value_or(""));
  const std::optional<std::string> browser =
      firstExisting(candidates, [&host](const std::string& path) { return host.browserExists(path); });
  if (!browser) return fatal(host, kMessageNoBrowser);

  // The POSIX temporary folder has no trailing slash, so plain concatenation gives, for example,
  // /tmp/lodrin-desk.
  const std::string profileFolder = windows ? joinWindowsPath(host.temporaryDirectory(), {"lodrin-desk"})
                                            : host.temporaryDirectory() + "/lodrin-desk";

  const std::optional<int> status = host.runAndWait(*browser, browserArguments(startAddress, profileFolder));
  // A browser that could not start, did not end by itself, or exited non-zero all count as a
  // failed window.
  if (!status || *status != 0) return fatal(host, kMessageNoWindow);
  return 0;
}

}  // namespace lodrin::launcher
