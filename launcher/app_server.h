#pragma once
// The local HTTP server: a loopback listener whose connections are answered, concurrently, on
// one background thread from the embedded tree. No time-outs, no logging, no writes.

#include <cstdint>
#include <memory>

#include "launcher/embedded_tree.h"

namespace lodrin::launcher {

class AppServer {
 public:
  // Listens on 127.0.0.1 with a port the system assigns; null when no port can be opened.
  static std::unique_ptr<AppServer> listen(const EmbeddedTree& root);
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
