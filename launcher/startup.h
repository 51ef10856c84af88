#pragma once
// The launcher's start-up: open the embedded app, serve it on a loopback port, open the
// browser window and live exactly as long as it. The outside world comes in through
// LauncherHost, so the sequence runs unchanged against a fake in tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/embedded_tree.h"

namespace lodrin::launcher {

inline constexpr std::string_view kMessageNoAppFiles = "Lodrin konnte die App-Dateien nicht laden.";
inline constexpr std::string_view kMessageNoPort = "Lodrin konnte keinen lokalen Port öffnen.";
inline constexpr std::string_view kMessageNoBrowser =
    "Microsoft Edge oder Google Chrome wurde nicht gefunden.\n"
    "Lodrin braucht einen der beiden Browser (Edge ist bei Windows dabei).";
inline constexpr std::string_view kMessageNoWindow = "Das Lodrin-Fenster konnte nicht geöffnet werden.";

class LauncherHost {
 public:
  virtual ~LauncherHost() = default;

  // An environment variable's value; empty when unset.
  virtual std::optional<std::string> environment(const std::string& name) const = 0;
  // Whether a browser candidate is there: on Windows any entry counts, elsewhere only an
  // executable file.
  virtual bool browserExists(const std::string& path) const = 0;
  // The system's folder for temporary files, without a trailing separator.
  virtual std::string temporaryDirectory() const = 0;

  // Opens the loopback listener for the server over `app`: its port, empty when none can be opened.
  virtual std::optional<std::uint16_t> listen(const EmbeddedTree& app) = 0;
  // Starts answering requests in the background; whatever happens to the server later is not reported.
  virtual void startServing() = 0;

  // Starts `program` with `arguments` and waits for it to end: its exit status, empty when it
  // could not be started or did not end by itself.
  virtual std::optional<int> runAndWait(const std::string& program, const std::vector<std::string>& arguments) = 0;

  // Shows a fatal start-up message and returns once the user has seen it.
  virtual void showFatal(std::string_view message) = 0;
  // Without a desktop: shows `notice` and returns when the process is asked to stop.
  virtual void serveUntilInterrupted(std::string_view notice) = 0;
};

enum class BrowserSearch {
  windowsProgramFolders,  // the Edge and Chrome install locations, any entry counts
  searchPath,             // Edge, Chrome or Chromium on PATH; without a display, serve only
};

// The browser's command-line arguments for the start address and the profile folder.
std::vector<std::string> browserArguments(std::string_view startAddress, std::string_view profileFolder);

// Runs the start-up and waits for the browser window to close: the process exit code
// (0 after a normal end, 1 after a fatal message).
int runLauncher(const EmbeddedTree& embedded, LauncherHost& host, BrowserSearch search);

}  // namespace lodrin::launcher
