// The launcher's request handling after the HTTP parser: raw bytes parsed as a request, the Host
// check and the router. Every answer must be a well-formed status with a body from the tree or a
// fixed text, never memory outside it.
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/beast/http.hpp>

#include "launcher/app_routes.h"

namespace {

namespace http = boost::beast::http;

// The tree holds views, as the embedded files are: every content lives as long as the program.
const lodrin::launcher::EmbeddedTree& tree() {
  static const std::string candles(300, '\x1f');
  static const lodrin::launcher::EmbeddedTree t({{"index.html", "<!doctype html>"},
                                                 {"favicon.svg", "<svg/>"},
                                                 {"assets/index-1.js", "export {}"},
                                                 {"data/btcusdt-5m.bin.gz", candles}});
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  http::request_parser<http::string_body> parser;
  parser.header_limit(16 * 1024);
  parser.body_limit(64 * 1024);
  parser.eager(true);
  boost::system::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  if (ec || !parser.is_done()) return 0;
  const auto& req = parser.get();
  const auto host = req[http::field::host];
  if (!lodrin::launcher::isOwnHost(std::string_view(host.data(), host.size()), 43210)) return 0;
  lodrin::launcher::FileRequest request;
  request.method = std::string_view(req.method_string().data(), req.method_string().size());
  request.target = std::string_view(req.target().data(), req.target().size());
  if (const auto it = req.find(http::field::range); it != req.end())
    request.range = std::string_view(it->value().data(), it->value().size());
  request.hasIfRange = req.find(http::field::if_range) != req.end();
  const auto answer = lodrin::launcher::answerRequest(tree(), request);
  if (answer.status < 200 || answer.status > 599) __builtin_trap();
  // Touch every byte of the body: a view past the tree shows up under AddressSanitizer.
  volatile char sink = 0;
  for (char c : answer.body) sink = sink ^ c;
  return 0;
}
