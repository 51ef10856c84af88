#pragma once
// How the local server answers a request: a static-file server over the embedded tree with
// one rule of its own, the start-page fallback for every path that names nothing. Pure: the
// socket handling lives in app_server.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/embedded_tree.h"

namespace lodrin::launcher {

struct FileRequest {
  std::string_view method;
  std::string_view target;                // the request target exactly as sent
  std::optional<std::string_view> range;  // the Range header, if any
  bool hasIfRange = false;                // an If-Range header was sent
};

struct FileAnswer {
  unsigned status = 200;
  std::string contentType;   // empty only for bodiless redirects
  std::string location;      // set for redirects
  std::string contentRange;  // set for 206 and 416
  bool acceptRanges = false;  // a file was served: byte ranges may be asked for
  bool allowGetHead = false;  // 405: name the allowed methods
  std::string_view body;      // a view into the tree or a fixed text
};

struct RequestTarget {
  std::string path;      // percent-decoded, starts with "/"
  std::string rawQuery;  // without the "?"
};

// The path and query of a request target (origin or absolute form); empty when malformed.
std::optional<RequestTarget> parseTarget(std::string_view target);

// The answer to one request over the served root (the tree's app folder).
FileAnswer answerRequest(const EmbeddedTree& root, const FileRequest& request);

// The answer to a request the HTTP parser rejected.
FileAnswer badRequestAnswer();

// True when a Host header names this server: "127.0.0.1:<port>" or "localhost:<port>". Any other
// name is a page of another site reaching the loopback port through its own DNS name (DNS
// rebinding) and must not read the desk's files.
bool isOwnHost(std::string_view host, std::uint16_t port);

// The answer to a request whose Host is not this server's.
FileAnswer foreignHostAnswer();

}  // namespace lodrin::launcher
