#include "launcher/app_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <chrono>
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

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const EmbeddedTree& root) : socket_(std::move(socket)), root_(root) {}

  void start() { readRequest(); }

 private:
  void readRequest() {
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    parser_->body_limit(64 * 1024);
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](error_code ec, std::size_t) { self->onRequest(ec); });
  }

  void onRequest(error_code ec) {
    if (ec) {
      if (isMalformedRequest(ec)) send(badRequestAnswer(), false, 11, false);
      else close();
      return;
    }
    const auto& req = parser_->get();
    FileRequest request;
    request.method = std::string_view(req.method_string().data(), req.method_string().size());
    request.target = std::string_view(req.target().data(), req.target().size());
    if (const auto it = req.find(http::field::range); it != req.end()) {
      request.range = std::string_view(it->value().data(), it->value().size());
    }
    request.hasIfRange = req.find(http::field::if_range) != req.end();
    FileAnswer answer;
    try {
      answer = answerRequest(root_, request);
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
    if (answer.status == 400) keepAlive = false;
    res->keep_alive(keepAlive);
    // A HEAD answer announces the length of the body it leaves out.
    if (!headOnly) res->body() = http::span_body<const char>::value_type(answer.body.data(), answer.body.size());
    res->content_length(answer.body.size());
    const bool rejected = answer.status == 400;
    http::async_write(socket_, *res, [self = shared_from_this(), res, keepAlive, rejected](error_code ec, std::size_t) {
      if (ec) return self->close();
      if (rejected) return self->drainThenClose();
      if (!keepAlive) return self->close();
      self->readRequest();
    });
  }

  // After a rejected request the client may still be sending; closing with unread bytes would
  // reset the connection and could destroy the answer in flight. So read on (bounded) until the
  // client is done.
  void drainThenClose() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    drained_ = 0;
    drainSome();
  }

  void drainSome() {
    socket_.async_read_some(net::buffer(drain_), [self = shared_from_this()](error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > kDrainLimit) return self->close();
      self->drainSome();
    });
  }

  void close() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    socket_.close(ignored);
  }

  tcp::socket socket_;
  const EmbeddedTree& root_;
  boost::beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  static constexpr std::size_t kDrainLimit = 1 << 20;
  std::array<char, 16 * 1024> drain_{};
  std::size_t drained_ = 0;
};

}  // namespace

struct AppServer::State {
  EmbeddedTree root;
  net::io_context io{1};
  tcp::acceptor acceptor{io};
  net::steady_timer retry{io};
  std::thread thread;

  void accept() {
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
      error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      keepFromChildren(socket);
      std::make_shared<Session>(std::move(socket), root)->start();
      accept();
    });
  }
};

AppServer::AppServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<AppServer> AppServer::listen(const EmbeddedTree& root) {
  auto state = std::make_unique<State>();
  state->root = root;
  error_code ec;
  const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), 0);
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec) keepFromChildren(state->acceptor);
  if (!ec) state->acceptor.bind(endpoint, ec);
  if (!ec) state->acceptor.listen(net::socket_base::max_listen_connections, ec);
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
