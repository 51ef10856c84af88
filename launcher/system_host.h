#pragma once
// This platform's side of the start-up: environment, file tests, temporary folder, starting
// and waiting for the browser, fatal messages. Kept small; the decisions live in startup.

#include <memory>

#include "launcher/startup.h"

namespace lodrin::launcher {

// The real host, serving with AppServer.
std::unique_ptr<LauncherHost> systemHost();

// How this platform finds its browser.
BrowserSearch systemBrowserSearch();

// Ends the process with `code` at once, server thread included.
[[noreturn]] void endProcess(int code);

}  // namespace lodrin::launcher
