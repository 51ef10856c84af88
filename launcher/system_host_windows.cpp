/*
 * Implements the launcher's host interface on Windows. The shared code works in UTF-8 and the wide
 * Win32 calls need UTF-16, so every string crossing that boundary goes through widen or narrow.
 * WindowsHost reads environment variables, tests paths, finds the temp folder, starts a child
 * process and blocks until it exits, and shows fatal errors in a message box. It owns the
 * AppServer created by listen, and startServing uses that server, so listen must succeed first.
 * systemHost, systemBrowserSearch and endProcess are the free entry points that hand out this
 * platform's host, search strategy and exit path.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "launcher/app_server.h"
#include "launcher/browser_search.h"
#include "launcher/system_host.h"

namespace lodrin::launcher {
namespace {

// Two-pass conversion: a first call with a null buffer returns the UTF-16 length, and a second
// call fills a string of exactly that size. Empty input returns early because the API treats a
// zero input length as an error.
std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// Mirror of widen for UTF-16 to UTF-8, with the same size-then-fill pattern. The two trailing null
// pointers are the default-character arguments, which must be null for CP_UTF8.
std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

class WindowsHost final : public LauncherHost {
 public:
  // Returns nullopt for an unset variable and an empty string for one set to empty. The first call
  // returns the required size including the terminator, or 0, and GetLastError then separates "not
  // found" from a plain empty value. Example: a value "ab" gives needed 3 and written 2, and the
  // result is trimmed to 2 characters. If the variable grew between the two calls, written is at
  // least needed and nullopt is returned.
  std::optional<std::string> environment(const std::string& name) const override {
    const std::wstring wideName = widen(name);
    // Cleared first because a successful call does not reset the last error, so a stale code could
    // otherwise be mistaken for "not found".
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::wstring value(needed, L'\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD written = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
    // A variable set to the empty string reads as 0 characters without an error.
    if (written >= needed || (written == 0 && GetLastError() != ERROR_SUCCESS)) return std::nullopt;
    // Drops the terminator slot counted in needed.
    value.resize(written);
    return narrow(value);
  }

  // Any path whose attributes can be read counts, a folder included; nothing checks that it is a
  // program.
  bool browserExists(const std::string& path) const override {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string temporaryDirectory() const override {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // A return above MAX_PATH is the size the path would need, meaning it did not fit, so an empty
    // folder is used instead of the buffer; 0 on failure also gives empty.
    std::wstring folder(buffer, length <= MAX_PATH ? length : 0);
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return narrow(folder);
  }

  // Replaces any earlier server. On failure server_ is left null and nullopt is returned; on
  // success the caller gets the port the server reports.
  std::optional<std::uint16_t> listen(const EmbeddedTree& app) override {
    server_ = AppServer::listen(app);
    if (!server_) return std::nullopt;
    return server_->port();
  }

  // Valid only after a successful listen: server_ is dereferenced without a check.
  void startServing() override { server_->start(); }

  // Starts program with the quoted line from windowsCommandLine and blocks until it exits. Naming
  // the program as the application path means the first token of the line is not used to look it
  // up. The line is held in a mutable wide string because CreateProcessW may write into that
  // buffer. Returns nullopt if the process cannot be started or its exit code cannot be read.
  std::optional<int> runAndWait(const std::string& program, const std::vector<std::string>& arguments) override {
    const std::wstring application = widen(program);
    std::wstring commandLine = widen(windowsCommandLine(program, arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // No handles are inherited: the browser must not hold the listener open after the launcher ends.
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return std::nullopt;
    }
    // Only the process handle is waited on, so the thread handle is released at once.
    CloseHandle(process.hThread);
    DWORD exitCode = 1;
    const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &exitCode);
    // Closed before the result check so the handle is released on both paths.
    CloseHandle(process.hProcess);
    if (!ended) return std::nullopt;
    return static_cast<int>(exitCode);
  }

  // If user32.dll cannot be loaded or MessageBoxW is not found, the message is dropped with no
  // other output.
  void showFatal(std::string_view message) override {
    // user32 is loaded only when a message is actually shown.
    using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (user32 == nullptr) return;
    // The cast through void* turns the FARPROC into the exact MessageBoxW signature.
    const auto messageBox = reinterpret_cast<MessageBoxFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxW")));
    if (messageBox == nullptr) return;
    const std::wstring text = widen(message);
    messageBox(nullptr, text.c_str(), L"Lodrin", 16);
  }

  // Windows always opens the window; there is no serve-only mode.
  void serveUntilInterrupted(std::string_view) override {}

 private:
  // Null until listen succeeds; keeps the server alive as long as the host.
  std::unique_ptr<AppServer> server_;
};

}  // namespace

// Each call returns a new host with its own server slot.
std::unique_ptr<LauncherHost> systemHost() { return std::make_unique<WindowsHost>(); }

// Selects the program-folder search strategy for this platform.
BrowserSearch systemBrowserSearch() { return BrowserSearch::windowsProgramFolders; }

// Flushes the C streams so buffered output is written before ExitProcess ends the process. A
// negative code wraps to a large unsigned value, for example -1 becomes 4294967295.
void endProcess(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace lodrin::launcher
