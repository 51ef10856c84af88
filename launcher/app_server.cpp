#include "launcher/app_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <chrono>
#include <list>
#include <optional>
#include <thread>

#include "launcher/app_routes.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace lodrin::launcher {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

using Response = http::response<http::span_body<const char>>;

// Sockets stay out of the browser process, so the port closes with the launcher.
template <typename Socket>
void keepFromChildren(Socket& socket) {
#ifndef _WIN32
  ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
#else
  (void)socket;
#endif
}

bool isMalformedRequest(const error_code& ec) {
  if (&ec.category() != &http::make_error_code(http::error::bad_target).category()) return false;
  // The client went away before or during a request: nothing to answer.
  return ec != http::error::end_of_stream && ec != http::error::partial_message;
}

// Headers on every answer: no type guessing, never inside a frame of another page, no address
// of the desk passed on to a site it links to. And cross-origin isolation (a window of its own,
// nothing embedded from elsewhere), without which the page may not share memory between threads:
// the searches run on every core only in an isolated page. The app loads nothing from other
// origins; its requests to the exchanges are CORS requests, which isolation leaves as they are.
void setProtectiveHeaders(Response& res) {
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Content-Security-Policy", "frame-ancestors 'none'");
  res.set("X-Frame-Options", "DENY");
  res.set("Referrer-Policy", "no-referrer");
  res.set("Cross-Origin-Opener-Policy", "same-origin");
  res.set("Cross-Origin-Embedder-Policy", "require-corp");
}

class Session;

}  // namespace

struct AppServer::State {
  // Declared before the io_context: sessions that die with its pending handlers unlist themselves.
  std::list<Session*> sessions;  // oldest first
  EmbeddedTree root;
  ServerLimits limits;
  std::uint16_t port = 0;
  net::io_context io{1};
  tcp::acceptor acceptor{io};
  net::steady_timer retry{io};
  std::thread thread;

  static constexpr int kAcceptBatch = 32;
  void accept();
  void admit(tcp::socket socket);
  // Makes room for one more connection: closes the oldest one that waits for a request.
  // False when every connection is busy sending.
  bool evictIdle();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, AppServer::State& server) : stream_(std::move(socket)), server_(server) {
    server_.sessions.push_back(this);
    listed_ = std::prev(server_.sessions.end());
  }
  ~Session() { server_.sessions.erase(listed_); }

  void start() { readRequest(); }
  bool waitingForRequest() const { return waiting_; }
  void close() {
    waiting_ = false;
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void readRequest() {
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    parser_->body_limit(64 * 1024);
    waiting_ = true;
    // One deadline for the whole request, idle time before it included: a client that trickles
    // its header (or sends nothing) loses the connection instead of holding it.
    stream_.expires_after(server_.limits.requestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](error_code ec, std::size_t) { self->onRequest(ec); });
  }

  void onRequest(error_code ec) {
    waiting_ = false;
    if (ec) {
      if (isMalformedRequest(ec)) send(badRequestAnswer(), false, 11, false);
      else close();
      return;
    }
    const auto& req = parser_->get();
    const auto host = req[http::field::host];
    if (!isOwnHost(std::string_view(host.data(), host.size()), server_.port)) {
      send(foreignHostAnswer(), req.method() == http::verb::head, req.version(), false);
      return;
    }
    FileRequest request;
    request.method = std::string_view(req.method_string().data(), req.method_string().size());
    request.target = std::string_view(req.target().data(), req.target().size());
    if (const auto it = req.find(http::field::range); it != req.end()) {
      request.range = std::string_view(it->value().data(), it->value().size());
    }
    request.hasIfRange = req.find(http::field::if_range) != req.end();
    FileAnswer answer;
    try {
      answer = answerRequest(server_.root, request);
    } catch (const std::exception&) {
      answer = badRequestAnswer();
      answer.status = 500;
      answer.body = "Interner Fehler.\n";
    }
    send(answer, req.method() == http::verb::head, req.version(), req.keep_alive());
  }

  void send(const FileAnswer& answer, bool headOnly, unsigned version, bool keepAlive) {
    auto res = std::make_shared<Response>(static_cast<http::status>(answer.status), version);
    if (!answer.contentType.empty()) res->set(http::field::content_type, answer.contentType);
    if (!answer.location.empty()) res->set(http::field::location, answer.location);
    if (!answer.contentRange.empty()) res->set(http::field::content_range, answer.contentRange);
    if (answer.acceptRanges) res->set(http::field::accept_ranges, "bytes");
    if (answer.allowGetHead) res->set(http::field::allow, "GET, HEAD");
    setProtectiveHeaders(*res);
    if (answer.status == 400) keepAlive = false;
    res->keep_alive(keepAlive);
    // A HEAD answer announces the length of the body it leaves out.
    if (!headOnly) res->body() = http::span_body<const char>::value_type(answer.body.data(), answer.body.size());
    res->content_length(answer.body.size());
    const bool rejected = answer.status == 400;
    // A reader that stalls mid-download loses the connection after this long.
    stream_.expires_after(server_.limits.writeTimeout);
    http::async_write(stream_, *res, [self = shared_from_this(), res, keepAlive, rejected](error_code ec, std::size_t) {
      if (ec) return self->close();
      if (rejected) return self->drainThenClose();
      if (!keepAlive) return self->close();
      self->readRequest();
    });
  }

  // After a rejected request the client may still be sending; closing with unread bytes would
  // reset the connection and could destroy the answer in flight. So read on (bounded in bytes and
  // time) until the client is done.
  void drainThenClose() {
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    drained_ = 0;
    stream_.expires_after(server_.limits.requestTimeout);
    drainSome();
  }

  void drainSome() {
    stream_.async_read_some(net::buffer(drain_), [self = shared_from_this()](error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > kDrainLimit) return self->close();
      self->drainSome();
    });
  }

  boost::beast::tcp_stream stream_;
  AppServer::State& server_;
  std::list<Session*>::iterator listed_;
  bool waiting_ = false;
  boost::beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  static constexpr std::size_t kDrainLimit = 1 << 20;
  std::array<char, 16 * 1024> drain_{};
  std::size_t drained_ = 0;
};

}  // namespace

bool AppServer::State::evictIdle() {
  for (Session* s : sessions) {
    if (s->waitingForRequest()) {
      s->close();  // its pending read ends with an error and releases it
      return true;
    }
  }
  return false;
}

void AppServer::State::admit(tcp::socket socket) {
  keepFromChildren(socket);
  error_code ignored;
  // At the cap the oldest idle connection gives way, so a flood of silent connections can
  // neither exhaust the descriptors nor keep a real request waiting in the backlog.
  if (sessions.size() >= limits.maxConnections && !evictIdle()) {
    socket.close(ignored);
    return;
  }
  socket.set_option(tcp::no_delay(true), ignored);
  std::make_shared<Session>(std::move(socket), *this)->start();
}

void AppServer::State::accept() {
  acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors or a similar passing shortage: try again shortly instead of spinning.
      retry.expires_after(std::chrono::milliseconds(10));
      retry.async_wait([this](error_code waitError) {
        if (!waitError) accept();
      });
      return;
    }
    admit(std::move(socket));
    // Under a flood, take what already waits in the queue before the next turn of the loop (the
    // listener does not block), but few enough that a request read in between is never evicted
    // by connections accepted after it in the same turn.
    for (int i = 0; i < kAcceptBatch; ++i) {
      tcp::socket next(io);
      acceptor.accept(next, ec);
      if (ec) break;
      admit(std::move(next));
    }
    accept();
  });
}

AppServer::AppServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<AppServer> AppServer::listen(const EmbeddedTree& root, ServerLimits limits) {
  auto state = std::make_unique<State>();
  state->root = root;
  state->limits = limits;
  error_code ec;
  const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), 0);
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec) keepFromChildren(state->acceptor);
  if (!ec) state->acceptor.bind(endpoint, ec);
  if (!ec) state->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (!ec) state->acceptor.non_blocking(true, ec);
  if (ec) return nullptr;
  state->port = state->acceptor.local_endpoint(ec).port();
  if (ec) return nullptr;
  return std::unique_ptr<AppServer>(new AppServer(std::move(state)));
}

AppServer::~AppServer() {
  state_->io.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

std::uint16_t AppServer::port() const {
  error_code ec;
  return state_->acceptor.local_endpoint(ec).port();
}

void AppServer::start() {
  if (state_->thread.joinable()) return;
  state_->accept();
  state_->thread = std::thread([state = state_.get()] {
    // A handler that throws (out of memory) loses its connection, never the server.
    while (true) {
      try {
        state->io.run();
        return;
      } catch (const std::exception&) {
      }
    }
  });
}

}  // namespace lodrin::launcher
