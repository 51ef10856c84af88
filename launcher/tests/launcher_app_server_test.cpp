/*
 * End-to-end tests that run a real AppServer on a loopback port and talk to it through Boost.Asio
 * sockets and Beast's HTTP parser. AppServerOverSockets starts one server per test, holding an
 * index page and an 8 MiB binary. It offers exchange, which sends raw bytes and reads until the
 * server closes, and get, which returns a parsed HTTP/1.1 response. The tests cover malformed
 * input, method refusal, ranges, keep-alive, Host checks and the headers added to every answer.
 * AppServerUnderLoad starts a server with chosen ServerLimits so request time-outs and the
 * connection cap show within seconds.
 */
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <thread>

#include "launcher/app_server.h"

namespace lodrin::launcher {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

// The only page these servers hold. The routing fallback serves it for any unknown path, which
// several tests rely on.
constexpr std::string_view kStart = "<!doctype html><html lang=\"de\"><div id=\"root\"></div>";

class AppServerOverSockets : public ::testing::Test {
 protected:
  void SetUp() override {
    // A large binary file, so a download spans many socket writes.
    big_.resize(8 * 1024 * 1024);
    // Mixing i*131 with i/7 makes neighbouring ranges differ, so an offset that is off by one
    // shows up as a body mismatch.
    for (std::size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    server_ = AppServer::listen(EmbeddedTree({{"index.html", kStart}, {"data/big.bin.gz", big_}}));
    // Stops SetUp before start() could be called on a null server.
    ASSERT_NE(server_, nullptr);
    // The port is bound by listen and answering begins here, both before any test connects.
    server_->start();
  }

  // The Host header of a request the server answers.
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n"; }

  // Blocking connect to the server's IPv4 loopback address. io_ is never run because only blocking
  // calls are used.
  tcp::socket connect() {
    tcp::socket socket(io_);
    socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), server_->port()));
    return socket;
  }

  // Sends raw bytes, ends the sending side and reads until the server closes the connection.
  std::string exchange(std::string_view raw) {
    tcp::socket socket = connect();
    // The server may answer and close before all bytes are written: no error here is a failure.
    boost::system::error_code ec;
    net::write(socket, net::buffer(raw.data(), raw.size()), ec);
    // Signals that no more bytes follow, so a truncated request ends in end of stream instead of
    // waiting out a time-out.
    socket.shutdown(tcp::socket::shutdown_send, ec);
    std::string reply;
    // Reads to end of stream. The final eof error is expected and ignored, so a connection dropped
    // without an answer yields an empty string.
    net::read(socket, net::dynamic_buffer(reply), ec);
    return reply;
  }

  // Builds a minimal request with a valid Host line; extraHeaders must end each header with CRLF,
  // and the blank line closes the block. The body limit is raised well above the 8 MiB file so
  // Beast's parser cannot cut the download short.
  http::response<http::string_body> get(const std::string& target, const std::string& extraHeaders = "") {
    tcp::socket socket = connect();
    const std::string request = "GET " + target + " HTTP/1.1\r\n" + host() + extraHeaders + "\r\n";
    net::write(socket, net::buffer(request));
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    http::read(socket, buffer, parser);
    return parser.release();
  }

  // Serves only as the executor for the client sockets.
  net::io_context io_;
  std::string big_;
  std::unique_ptr<AppServer> server_;
};

// A port of 0 would mean none was assigned. An empty Content-Encoding means the page is sent as
// stored.
TEST_F(AppServerOverSockets, ListensOnLoopbackWithAnAssignedPort) {
  EXPECT_NE(server_->port(), 0);
  const auto res = get("/");
  EXPECT_EQ(res.result_int(), 200u);
  EXPECT_EQ(res.body(), kStart);
  EXPECT_EQ(res[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(res[http::field::content_encoding], "");
}

// Each request uses a fresh connection and must draw a 400 before the server closes. They cover a
// missing request line, binary bytes, a header without a colon, a bad or oversized Content-Length,
// a bad escape or a space in the target, a 40000-byte header and an invalid chunk size. The last
// get proves the server still answers afterwards.
TEST_F(AppServerOverSockets, MalformedRequestsGetBadRequestAndTheServerGoesOn) {
  const std::vector<std::string> requests = {
      "GARBAGE\r\n\r\n",
      "GET\r\n\r\n",
      std::string("\x00\x01\x02\x03\r\n\r\n", 8),
      "GET / HTTP/1.1\r\nHost: x\r\nNo colon here\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
      "GET /%zz HTTP/1.1\r\n" + host() + "\r\n",
      "GET /a b HTTP/1.1\r\n" + host() + "\r\n",
      "GET / HTTP/1.1\r\nX-Huge: " + std::string(40000, 'a') + "\r\n\r\n",
      "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
  };
  for (const std::string& request : requests) {
    const std::string reply = exchange(request);
    // Only the first 40 bytes are printed on failure, to keep the message short.
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 400 ")) << reply.substr(0, 40);
  }
  // Connections that end early or send nothing are dropped quietly.
  EXPECT_EQ(exchange(""), "");
  // This request stops inside a header, so the server meets end of stream mid-request and closes
  // without replying.
  EXPECT_EQ(exchange("GET / HTTP/1.1\r\nHost:"), "");
  EXPECT_EQ(get("/").result_int(), 200u);
}

// The two-byte body completes the request, and Connection: close lets exchange read to end of
// stream. The 405 must also name the allowed methods.
TEST_F(AppServerOverSockets, OtherMethodsAreRefused) {
  const std::string reply = exchange("POST / HTTP/1.1\r\n" + host() + "Content-Length: 2\r\nConnection: close\r\n\r\nab");
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 405 ")) << reply;
  EXPECT_NE(reply.find("Allow: GET, HEAD\r\n"), std::string::npos);
}

// bytes=1000-1999 is inclusive, so 1000 bytes come back. bytes=-10 gives the last ten. Two ranges
// fall back to the whole 8 MiB with 200. A start past the end gets 416 with the full size.
TEST_F(AppServerOverSockets, ByteRanges) {
  const auto part = get("/data/big.bin.gz", "Range: bytes=1000-1999\r\n");
  EXPECT_EQ(part.result_int(), 206u);
  EXPECT_EQ(part[http::field::content_range], "bytes 1000-1999/" + std::to_string(big_.size()));
  EXPECT_EQ(part.body(), big_.substr(1000, 1000));

  const auto tail = get("/data/big.bin.gz", "Range: bytes=-10\r\n");
  EXPECT_EQ(tail.result_int(), 206u);
  EXPECT_EQ(tail.body(), big_.substr(big_.size() - 10));

  const auto several = get("/data/big.bin.gz", "Range: bytes=0-1,5-6\r\n");
  EXPECT_EQ(several.result_int(), 200u);
  EXPECT_EQ(several.body().size(), big_.size());

  const auto outside = get("/data/big.bin.gz", "Range: bytes=99999999-\r\n");
  EXPECT_EQ(outside.result_int(), 416u);
  EXPECT_EQ(outside[http::field::content_range], "bytes */" + std::to_string(big_.size()));
}

// Accept-Encoding: gzip must not make the server add a Content-Encoding; the .gz file goes out
// byte for byte. EXPECT_TRUE on == avoids printing 8 MiB when it fails.
TEST_F(AppServerOverSockets, SendsStoredBytesUnchanged) {
  const auto whole = get("/data/big.bin.gz", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(whole.result_int(), 200u);
  EXPECT_EQ(whole[http::field::content_type], "application/gzip");
  EXPECT_EQ(whole[http::field::content_encoding], "");
  EXPECT_EQ(whole[http::field::accept_ranges], "bytes");
  EXPECT_TRUE(whole.body() == big_);
}

// The reply must end right after the header block: Content-Length states the full size, but no
// body bytes follow.
TEST_F(AppServerOverSockets, HeadAnnouncesTheLengthWithoutTheBody) {
  const std::string reply = exchange("HEAD /data/big.bin.gz HTTP/1.1\r\n" + host() + "Connection: close\r\n\r\n");
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 "));
  EXPECT_NE(reply.find("Content-Length: " + std::to_string(big_.size()) + "\r\n"), std::string::npos);
  EXPECT_TRUE(reply.ends_with("\r\n\r\n")) << reply.size();
}

// Three requests are pipelined in one write and read back in order on one connection, so the
// server must keep it open and answer them one after another. /data redirects to /data/, /data/
// gets the start page, and /index.html redirects to /.
TEST_F(AppServerOverSockets, KeepsConnectionsAliveForSeveralRequests) {
  tcp::socket socket = connect();
  const std::string requests = "GET /data HTTP/1.1\r\n" + host() + "\r\nGET /data/ HTTP/1.1\r\n" + host() +
                               "\r\nGET /index.html HTTP/1.1\r\n" + host() + "\r\n";
  net::write(socket, net::buffer(requests));
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> first;
  http::response<http::string_body> second;
  http::response<http::string_body> third;
  http::read(socket, buffer, first);
  http::read(socket, buffer, second);
  http::read(socket, buffer, third);
  EXPECT_EQ(first.result_int(), 301u);
  EXPECT_EQ(first[http::field::location], "/data/");
  EXPECT_EQ(second.result_int(), 200u);
  EXPECT_EQ(second.body(), kStart);
  EXPECT_EQ(third.result_int(), 301u);
  EXPECT_EQ(third[http::field::location], "/");
}

TEST_F(AppServerOverSockets, ASlowDownloadDoesNotHoldUpOthers) {
  // This client asks for the big file and reads nothing; the server must still answer the next one.
  tcp::socket stalled = connect();
  net::write(stalled, net::buffer("GET /data/big.bin.gz HTTP/1.1\r\n" + host() + "\r\n"));
  // Closed straight after its request, with the whole 8 MiB answer still pending.
  tcp::socket abandoned = connect();
  net::write(abandoned, net::buffer("GET /data/big.bin.gz HTTP/1.1\r\n" + host() + "\r\n"));
  abandoned.close();
  // /favicon.svg is absent from this tree, so the fallback start page comes back. The one-byte
  // range then shows a new download of the same file still proceeds.
  EXPECT_EQ(get("/favicon.svg").body(), kStart);
  EXPECT_EQ(get("/data/big.bin.gz", "Range: bytes=0-0\r\n").body(), big_.substr(0, 1));
}

TEST_F(AppServerOverSockets, AnswersOnlyRequestsAddressedToItself) {
  const std::string port = std::to_string(server_->port());
  struct Row {
    std::string hostLine;
    unsigned status;
  };
  const std::vector<Row> rows = {
      {"Host: 127.0.0.1:" + port + "\r\n", 200},
      {"Host: localhost:" + port + "\r\n", 200},
      {"Host: LocalHost:" + port + "\r\n", 200},
      {"Host: rebound.example:" + port + "\r\n", 403},  // DNS rebinding: another site's name
      {"Host: 127.0.0.1\r\n", 403},
      {"Host: localhost:1\r\n", 403},
      {"Host: 127.0.0.1:" + port + ".example\r\n", 403},
      {"Host: [::1]:" + port + "\r\n", 403},
      {"", 403},
  };
  for (const Row& r : rows) {
    const std::string reply = exchange("GET /data/big.bin.gz HTTP/1.1\r\n" + r.hostLine + "Connection: close\r\n\r\n");
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + std::to_string(r.status) + " ")) << r.hostLine << reply.substr(0, 40);
    if (r.status == 403) {
      // For refused rows, the first 64 bytes of the file must appear nowhere in the reply.
      EXPECT_EQ(reply.find(big_.substr(0, 64)), std::string::npos) << r.hostLine;
    }
  }
}

// Checked on a page, a one-byte range and a redirect, and below on a 403 for a foreign Host, so
// these headers come with every status.
TEST_F(AppServerOverSockets, EveryAnswerCarriesTheProtectiveAndIsolationHeaders) {
  for (const auto& res : {get("/"), get("/data/big.bin.gz", "Range: bytes=0-0\r\n"), get("/assets")}) {
    EXPECT_EQ(res["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(res["Content-Security-Policy"], "frame-ancestors 'none'");
    EXPECT_EQ(res["Referrer-Policy"], "no-referrer");
    EXPECT_EQ(res["Cross-Origin-Opener-Policy"], "same-origin");
    EXPECT_EQ(res["Cross-Origin-Embedder-Policy"], "require-corp");
  }
  const std::string refused = exchange("GET / HTTP/1.1\r\nHost: evil:1\r\n\r\n");
  EXPECT_NE(refused.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
  EXPECT_NE(refused.find("Cross-Origin-Embedder-Policy: require-corp\r\n"), std::string::npos);
}

// A server of its own with short limits, so time-outs and the cap show within a test.
class AppServerUnderLoad : public ::testing::Test {
 protected:
  // Each test calls this itself with its own time-out and cap before connecting.
  void start(std::chrono::milliseconds requestTimeout, std::size_t maxConnections) {
    ServerLimits limits;
    limits.requestTimeout = requestTimeout;
    limits.maxConnections = maxConnections;
    server_ = AppServer::listen(EmbeddedTree({{"index.html", kStart}}), limits);
    ASSERT_NE(server_, nullptr);
    server_->start();
  }
  tcp::socket connect() {
    tcp::socket socket(io_);
    socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), server_->port()));
    return socket;
  }
  // True when the server closes the connection within `within` (end of stream or a reset).
  static bool closedByServer(tcp::socket& socket, std::chrono::milliseconds within = std::chrono::seconds(3)) {
    // Polls in non-blocking mode every 5 ms. would_block means the connection is still open; any
    // other outcome ends the poll, and only eof or a reset count as closed. Data arriving instead
    // also returns false.
    socket.non_blocking(true);
    const auto until = std::chrono::steady_clock::now() + within;
    char byte;
    boost::system::error_code ec;
    do {
      socket.read_some(net::buffer(&byte, 1), ec);
      if (ec != net::error::would_block) return ec == net::error::eof || ec == net::error::connection_reset;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  // Sends one request on an existing socket and returns the body, leaving the connection open.
  std::string get(tcp::socket& socket) {
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n\r\n";
    net::write(socket, net::buffer(request));
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    return res.body();
  }
  net::io_context io_;
  std::unique_ptr<AppServer> server_;
};

// The time-out is 300 ms. silent never sends, trickling sends a header line every 120 ms, and kept
// sits idle after one answered request. Three writes spread over about 360 ms keep trickling
// active past 300 ms, so its closure shows the limit covers the whole request, not the gap between
// bytes. The final check keeps the test within five seconds.
TEST_F(AppServerUnderLoad, SilentAndTricklingClientsAreDroppedAfterTheRequestTimeout) {
  start(std::chrono::milliseconds(300), 64);
  tcp::socket silent = connect();
  tcp::socket trickling = connect();
  net::write(trickling, net::buffer(std::string("GET / HTTP/1.1\r\n")));
  tcp::socket kept = connect();
  EXPECT_EQ(get(kept), kStart);  // idle between requests counts too
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    boost::system::error_code ec;
    // Errors are ignored because the server may already have closed this connection.
    net::write(trickling, net::buffer(std::string("X-A: b\r\n")), ec);
  }
  EXPECT_TRUE(closedByServer(silent));
  EXPECT_TRUE(closedByServer(trickling));
  EXPECT_TRUE(closedByServer(kept));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// With a cap of 8, forty idle connections are opened before one real request, so the server has to
// close idle ones to make room.
TEST_F(AppServerUnderLoad, IdleConnectionsBeyondTheCapGiveWayToARealRequest) {
  start(std::chrono::seconds(60), 8);  // no time-out helps here: only the cap
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 40; ++i) idle.push_back(connect());
  tcp::socket real = connect();
  EXPECT_EQ(get(real), kStart);
  // All but the newest few idle connections were closed to stay within the cap of 8.
  int closed = 0;
  // The first 30 idle connections, the oldest, must all be closed.
  for (int i = 0; i < 30; ++i) closed += closedByServer(idle[i], std::chrono::milliseconds(500)) ? 1 : 0;
  EXPECT_EQ(closed, 30);
  // 50 ms is enough to see an already closed socket without waiting long on one that stays open.
  EXPECT_FALSE(closedByServer(idle.back(), std::chrono::milliseconds(50)));
}

}  // namespace
}  // namespace lodrin::launcher
