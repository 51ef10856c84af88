#pragma once
// The local HTTP server: a loopback listener whose connections are answered, concurrently, on
// one background thread from the embedded tree. No logging, no writes. Only requests addressed to
// 127.0.0.1 or localhost with its port are answered; time-outs and a connection cap keep it
// reachable when other programs on the machine open connections and leave them idle.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "launcher/embedded_tree.h"

namespace lodrin::launcher {

struct ServerLimits {
  // From the moment the server waits for a request (a new or a kept-alive connection) to the end
  // of its header: a browser sends it at once; a silent or trickling client is dropped.
  std::chrono::milliseconds requestTimeout{10'000};
  // For sending one answer: the 12 MB candle file takes milliseconds over loopback.
  std::chrono::milliseconds writeTimeout{60'000};
  // Open connections at most (a browser uses six); at the cap the oldest idle one is closed.
  // Far below the common descriptor limit of 1,024.
  std::size_t maxConnections = 256;
};

class AppServer {
 public:
  // Listens on 127.0.0.1 with a port the system assigns; null when no port can be opened.
  static std::unique_ptr<AppServer> listen(const EmbeddedTree& root, ServerLimits limits = {});
  ~AppServer();  // stops serving and joins the background thread

  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  std::uint16_t port() const;
  // Starts answering requests in the background; returns at once.
  void start();

  struct State;

 private:
  explicit AppServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace lodrin::launcher
