/*
 * Table-driven tests for answerRequest and parseTarget, the routing that turns a method, target,
 * Range and If-Range into a FileAnswer from an EmbeddedTree without any sockets. servedRoot builds
 * a small tree shaped like a web build. Each table row names an input and the status, content
 * type, body, Location or Content-Range it must produce. Together they fix the rules: unknown
 * paths fall back to index.html, folders and /index.html redirect, escapes are decoded before
 * matching, unsafe path elements never match a file, and only one satisfiable byte range gives
 * 206.
 */
#include <gtest/gtest.h>

#include "launcher/app_routes.h"

namespace lodrin::launcher {
namespace {

constexpr std::string_view kStart = "<!doctype html><html lang=\"de\"><title>Lodrin</title><div id=\"root\"></div>";
constexpr std::string_view kIcon = "<svg viewBox=\"0 0 100 100\"></svg>";
constexpr std::string_view kScript = "export const x = 1;";
constexpr std::string_view kStyle = ".bg-bg{}";
// Twelve bytes built with an explicit length because they contain null bytes. The range table
// relies on this size, so offsets 0 to 11 are the valid ones.
const std::string_view kCandles("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x00\xFF", 12);
// The explicit length of 8 is needed because the data begins with a null byte, which a plain
// literal would treat as its end.
const std::string_view kWasm("\x00" "asm\x01\x00\x00\x00", 8);

// A served root shaped like the web build's output.
EmbeddedTree servedRoot() {
  // notes has no extension, so its type has to come from its content. The hashed asset names let
  // rows probe a near miss such as index-000000.js.
  return EmbeddedTree({
      {"index.html", kStart},
      {"favicon.svg", kIcon},
      {"assets/index-3fa9c1.js", kScript},
      {"assets/index-3fa9c1.css", kStyle},
      {"assets/engine.wasm", kWasm},
      {"data/btcusdt-5m.bin.gz", kCandles},
      {"notes", "Nur Text"},
  });
}

// location defaults to empty, so rows without a redirect need not state it. An empty body on a
// non-200 row means the body is not compared.
struct Expected {
  unsigned status;
  std::string_view contentType;
  std::string_view body;
  std::string_view location = "";
};

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";

// The body is compared on every 200 row and on any row that gives one, so error pages can change
// wording without breaking the table.
void expectAnswer(const FileAnswer& a, const Expected& e, std::string_view label) {
  EXPECT_EQ(a.status, e.status) << label;
  EXPECT_EQ(a.contentType, e.contentType) << label;
  if (!e.body.empty() || e.status == 200) {
    EXPECT_EQ(a.body, e.body) << label;
  }
  EXPECT_EQ(a.location, e.location) << label;
}

TEST(AppRoutes, PathsToFilesRedirectsAndTheStartPage) {
  struct Row {
    std::string_view target;
    Expected expected;
  };
  const std::vector<Row> rows = {
      {"/", {200, kHtml, kStart}},
      {"/favicon.svg", {200, "image/svg+xml", kIcon}},
      {"/assets/index-3fa9c1.js", {200, "text/javascript; charset=utf-8", kScript}},
      {"/assets/index-3fa9c1.css", {200, "text/css; charset=utf-8", kStyle}},
      {"/assets/engine.wasm", {200, "application/wasm", kWasm}},
      {"/data/btcusdt-5m.bin.gz", {200, "application/gzip", kCandles}},
      {"/notes", {200, kText, "Nur Text"}},
      // Paths that name nothing show the app, at any depth.
      {"/strategien", {200, kHtml, kStart}},
      {"/a/b/c/d/e/f.js", {200, kHtml, kStart}},
      {"/assets/index-000000.js", {200, kHtml, kStart}},
      {"/data/btcusdt-15m.bin.gz", {200, kHtml, kStart}},
      // Folders: redirected to the slash form, which names nothing and so shows the app.
      {"/assets", {301, "", "", "/assets/"}},
      {"/data", {301, "", "", "/data/"}},
      {"/data?x=1", {301, "", "", "/data/?x=1"}},
      {"/assets/", {200, kHtml, kStart}},
      {"/data/", {200, kHtml, kStart}},
      {"/index.html", {301, "", "", "/"}},
      {"/index.html?reload=1", {301, "", "", "/?reload=1"}},
      // A backslash path passes the existence test but the file server finds no such name.
      {"/assets\\index-3fa9c1.js", {404, kText, ""}},
      {"/data%5Cbtcusdt-5m.bin.gz", {404, kText, ""}},
      {"/data\\missing.gz", {200, kHtml, kStart}},
      // Escapes are decoded before the rules; queries are ignored.
      {"/%66avicon.svg", {200, "image/svg+xml", kIcon}},
      {"/favicon.svg?v=3", {200, "image/svg+xml", kIcon}},
      {"/%61ssets", {301, "", "", "/assets/"}},
      // Names with empty, "." or ".." elements never reach the tree.
      {"/../favicon.svg", {200, kHtml, kStart}},
      {"/assets/../favicon.svg", {200, kHtml, kStart}},
      {"/./favicon.svg", {200, kHtml, kStart}},
      {"//favicon.svg", {200, kHtml, kStart}},
      {"/favicon.svg/", {200, kHtml, kStart}},
      {"/%2e%2e/%2e%2e/etc/passwd", {200, kHtml, kStart}},
      {"/..%5C..%5Cwindows%5Cwin.ini", {200, kHtml, kStart}},
      {"/assets%2F..%2Ffavicon.svg", {200, kHtml, kStart}},
      {"/favicon.svg%00.js", {200, kHtml, kStart}},
      // Absolute form.
      {"http://127.0.0.1:8123/favicon.svg", {200, "image/svg+xml", kIcon}},
      {"http://127.0.0.1:8123", {200, kHtml, kStart}},
      // Malformed targets.
      {"/%zz", {400, kText, ""}},
      {"/abc%4", {400, kText, ""}},
      {"/abc%", {400, kText, ""}},
      {"favicon.svg", {400, kText, ""}},
      {"*", {400, kText, ""}},
      {"", {400, kText, ""}},
  };
  const EmbeddedTree root = servedRoot();
  for (const Row& row : rows) {
    // Only method and target are set; the label printed on a failure is the target itself.
    FileRequest request;
    request.method = "GET";
    request.target = row.target;
    expectAnswer(answerRequest(root, request), row.expected, row.target);
  }
}

// Any method other than exact uppercase GET or HEAD gets 405 with allowGetHead set, and the
// lowercase get shows the match is case-sensitive. A HEAD answer still holds the full body here;
// keeping it off the wire is the server's part.
TEST(AppRoutes, AnswersOnlyGetAndHead) {
  const EmbeddedTree root = servedRoot();
  for (std::string_view method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "CONNECT", "get"}) {
    // Field order is method, target, Range header, and whether If-Range was sent.
    FileRequest request{method, "/", std::nullopt, false};
    const FileAnswer a = answerRequest(root, request);
    EXPECT_EQ(a.status, 405u) << method;
    EXPECT_TRUE(a.allowGetHead) << method;
  }
  const FileAnswer head = answerRequest(root, {"HEAD", "/favicon.svg", std::nullopt, false});
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(head.body.size(), kIcon.size());
}

TEST(AppRoutes, SingleByteRanges) {
  // The size, 12, is spliced into each expected Content-Range.
  const std::string size = std::to_string(kCandles.size());
  struct Row {
    std::string_view range;
    bool ifRange;
    unsigned status;
    std::string contentRange;
    std::string_view body;
  };
  const std::vector<Row> rows = {
      {"bytes=0-3", false, 206, "bytes 0-3/" + size, kCandles.substr(0, 4)},
      {"bytes=4-", false, 206, "bytes 4-11/" + size, kCandles.substr(4)},
      {"bytes=-4", false, 206, "bytes 8-11/" + size, kCandles.substr(8)},
      {"bytes=-100", false, 206, "bytes 0-11/" + size, kCandles},
      {"bytes=10-1000", false, 206, "bytes 10-11/" + size, kCandles.substr(10)},
      {"bytes=11-11", false, 206, "bytes 11-11/" + size, kCandles.substr(11)},
      {" bytes=2-5 ", false, 206, "bytes 2-5/" + size, kCandles.substr(2, 4)},
      // Outside the file: refused with the file's size.
      {"bytes=12-", false, 416, "bytes */" + size, ""},
      {"bytes=50-60", false, 416, "bytes */" + size, ""},
      {"bytes=-0", false, 416, "bytes */" + size, ""},
      // Several ranges, other units, nonsense and conditions that cannot hold: the whole file.
      {"bytes=0-1,4-5", false, 200, "", kCandles},
      {"items=0-3", false, 200, "", kCandles},
      {"bytes=abc", false, 200, "", kCandles},
      {"bytes=5-2", false, 200, "", kCandles},
      {"bytes=-", false, 200, "", kCandles},
      {"bytes=0-3", true, 200, "", kCandles},
  };
  const EmbeddedTree root = servedRoot();
  for (const Row& row : rows) {
    const FileAnswer a = answerRequest(root, {"GET", "/data/btcusdt-5m.bin.gz", row.range, row.ifRange});
    EXPECT_EQ(a.status, row.status) << row.range;
    EXPECT_EQ(a.contentRange, row.contentRange) << row.range;
    // A 416 row checks only status and Content-Range. Every other row, the 200 fallbacks included,
    // must still send the gzip type and advertise byte ranges.
    if (row.status != 416) {
      EXPECT_EQ(a.body, row.body) << row.range;
      EXPECT_EQ(a.contentType, "application/gzip") << row.range;
      EXPECT_TRUE(a.acceptRanges) << row.range;
    }
  }
}

// Without index.html there is no fallback page, so both the root and an unknown path give 404.
TEST(AppRoutes, RootWithoutStartPageIsNotListed) {
  const EmbeddedTree root(std::vector<EmbeddedFile>{{"assets/app.js", kScript}});
  const FileAnswer a = answerRequest(root, {"GET", "/", std::nullopt, false});
  EXPECT_EQ(a.status, 404u);
  EXPECT_EQ(answerRequest(root, {"GET", "/unknown", std::nullopt, false}).status, 404u);
}

// Escapes in the path are decoded, but the query is kept raw: /a%20b?c=d%20e gives path /a b and
// query c=d%20e. Plus and # stay literal, so no form decoding or fragment stripping happens. For
// the absolute form the scheme and host are dropped and an empty path becomes /. A target that
// does not start with / gives nullopt, and so does a bad escape.
TEST(AppRoutes, TargetParsing) {
  struct Row {
    std::string_view target;
    std::optional<std::string> path;
    std::string query;
  };
  const std::vector<Row> rows = {
      {"/", "/", ""},
      {"/a%20b?c=d%20e", "/a b", "c=d%20e"},
      {"/%C3%BC", "/\xC3\xBC", ""},
      {"/a+b", "/a+b", ""},
      {"/a#frag", "/a#frag", ""},
      {"http://host/x?y", "/x", "y"},
      {"http://host?y", "/", "y"},
      {"x/y", std::nullopt, ""},
      {"/%G0", std::nullopt, ""},
  };
  for (const Row& row : rows) {
    const auto parsed = parseTarget(row.target);
    // An ASSERT, so a wrong nullopt ends the test before parsed or row.path is dereferenced.
    ASSERT_EQ(parsed.has_value(), row.path.has_value()) << row.target;
    if (!parsed) continue;
    EXPECT_EQ(parsed->path, *row.path) << row.target;
    EXPECT_EQ(parsed->rawQuery, row.query) << row.target;
  }
}

}  // namespace
}  // namespace lodrin::launcher
