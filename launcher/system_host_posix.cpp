/*
 * Implements LauncherHost with POSIX calls: getenv for variables, stat and access for the browser
 * test, posix_spawn and waitpid to run the browser, and AppServer for serving. SIGINT and SIGTERM
 * are blocked around the server's start, so the server thread never takes them and
 * serveUntilInterrupted can collect them with sigwait. endProcess flushes the standard streams and
 * leaves with _Exit.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "launcher/app_server.h"
#include "launcher/system_host.h"

// The process environment, passed to the spawned browser as it is.
extern char** environ;

namespace lodrin::launcher {
namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

class PosixHost final : public LauncherHost {
 public:
  std::optional<std::string> environment(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  // Only a regular file this process may execute counts; stat follows symbolic links, so a link to
  // the browser is accepted.
  bool browserExists(const std::string& path) const override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
  }

  std::string temporaryDirectory() const override {
    std::string folder = environment("TMPDIR").value_or("");
    // An unset, empty or relative TMPDIR falls back to /tmp; trailing slashes are then trimmed, so
    // TMPDIR=/var/tmp/ gives /var/tmp.
    if (!folder.starts_with('/')) folder = "/tmp";
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    return folder;
  }

  std::optional<std::uint16_t> listen(const EmbeddedTree& app) override {
    // The host owns the server, so serving lasts as long as the host does.
    server_ = AppServer::listen(app);
    if (!server_) return std::nullopt;
    return server_->port();
  }

  // Needs a successful listen first, because server_ is used without a check.
  void startServing() override {
    // The server thread never takes the stop signals: they belong to the main thread.
    const sigset_t set = stopSignals();
    sigset_t previous;
    // A new thread inherits the signal mask of the thread that creates it, so blocking just around
    // start leaves the server thread with both signals blocked; the main thread's mask is then
    // restored.
    pthread_sigmask(SIG_BLOCK, &set, &previous);
    server_->start();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  std::optional<int> runAndWait(const std::string& program, const std::vector<std::string>& arguments) override {
    std::vector<char*> argv;
    // argv[0] is the program path itself; posix_spawn takes non-const char pointers, hence the
    // casts.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn does not search PATH, so the program must be a full path, as every candidate is.
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    int status = 0;
    // A wait interrupted by a signal is retried; any other error counts as no status.
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return std::nullopt;
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
  }

  void showFatal(std::string_view message) override { std::cerr << message << std::endl; }

  void serveUntilInterrupted(std::string_view notice) override {
    const sigset_t set = stopSignals();
    // Blocked before the notice is printed, so a stop signal arriving at any point stays pending
    // for sigwait instead of taking its default action.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::cout << notice << std::endl;
    int signal = 0;
    // sigwait returns non-zero only on error; once either signal is taken the loop ends and
    // serving stops being waited on.
    while (sigwait(&set, &signal) != 0) {
    }
  }

 private:
  std::unique_ptr<AppServer> server_;
};

}  // namespace

std::unique_ptr<LauncherHost> systemHost() { return std::make_unique<PosixHost>(); }

BrowserSearch systemBrowserSearch() { return BrowserSearch::searchPath; }

void endProcess(int code) {
  // _Exit does not flush stdio buffers, so flushing first keeps the last notice or message from
  // being lost.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace lodrin::launcher
