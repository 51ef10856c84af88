// Lodrin's desktop launcher: serves the embedded desk on a loopback port and opens it in the browser.

#include "launcher/embedded_files.h"
#include "launcher/system_host.h"

namespace {

int launch() {
  using namespace lodrin::launcher;
  const EmbeddedTree embedded(embeddedFiles());
  const std::unique_ptr<LauncherHost> host = systemHost();
  return runLauncher(embedded, *host, systemBrowserSearch());
}

}  // namespace

#ifdef _WIN32
// The wide-character entry point (-municode); arguments are never read.
extern "C" int wmain(int, wchar_t**) { lodrin::launcher::endProcess(launch()); }
#else
int main() { lodrin::launcher::endProcess(launch()); }
#endif
