#include "launcher/app_routes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "launcher/content_type.h"

namespace lodrin::launcher {
namespace {

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

FileAnswer textAnswer(unsigned status, std::string_view text) {
  FileAnswer a;
  a.status = status;
  a.contentType = std::string(kPlainText);
  a.body = text;
  return a;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each %XX becomes one byte and every other byte, '+' included, is kept; a '%' not followed by two
// hex digits refuses the whole path. "%2F" yields '/', so the decoded path can hold separators the
// raw target did not show.
std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hexValue(s[i + 1]);
    const int lo = hexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Escapes a decoded path for a Location header; "/" and the unreserved and sub-delimiter
// characters stay as they are.
std::string percentEncodePath(std::string_view path) {
  static constexpr std::string_view kKeep = "-._~!$&'()*+,;=:@/";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // The c < 0x80 test limits this to ASCII letters and digits; every byte from 0x80 up is
    // escaped, so UTF-8 "ä" (0xC3 0xA4) becomes "%C3%A4".
    if (std::isalnum(c) != 0 && c < 0x80) {
      out.push_back(ch);
    } else if (kKeep.find(ch) != std::string_view::npos) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

FileAnswer redirect(std::string_view decodedPath, const std::string& rawQuery) {
  FileAnswer a;
  a.status = 301;
  a.location = percentEncodePath(decodedPath);
  // The query was never decoded, so it is passed on raw rather than escaped again.
  if (!rawQuery.empty()) a.location += "?" + rawQuery;
  return a;
}

std::optional<std::uint64_t> parseCount(std::string_view s) {
  // The digit test rejects signs, spaces and empty text; from_chars still catches values above
  // 2^64 − 1, which return nothing.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

// One byte range of a Range header. `unsatisfiable` means a well-formed single range that lies
// wholly outside the file; empty with `unsatisfiable` false means: send the whole file
// (several ranges, another unit, or a header that does not parse).
struct RangeChoice {
  std::optional<ByteRange> range;
  bool unsatisfiable = false;
};

// Worked with a 1000-byte file: "bytes=-200" gives 800–999, "bytes=500-" gives 500–999,
// "bytes=500-5000" is clipped to 500–999, "bytes=1000-" and "bytes=-0" are unsatisfiable, and
// "bytes=5-2" sends the whole file.
RangeChoice chooseRange(std::string_view header, std::uint64_t size) {
  header = trimmed(header);
  if (!header.starts_with("bytes=")) return {};
  const std::string_view ranges = trimmed(header.substr(6));
  if (ranges.find(',') != std::string_view::npos) return {};
  const std::size_t dash = ranges.find('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view from = trimmed(ranges.substr(0, dash));
  const std::string_view to = trimmed(ranges.substr(dash + 1));
  if (from.empty()) {
    const auto suffix = parseCount(to);
    if (!suffix) return {};
    // For an empty file no suffix range can be met, so it is refused instead of producing last =
    // size − 1, which would underflow.
    if (*suffix == 0 || size == 0) return {std::nullopt, true};
    const std::uint64_t length = std::min(*suffix, size);
    return {ByteRange{size - length, size - 1}, false};
  }
  const auto first = parseCount(from);
  if (!first) return {};
  // With size 0, last stays 0, but the first >= size test below refuses every start anyway.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!to.empty()) {
    const auto parsedLast = parseCount(to);
    if (!parsedLast || *parsedLast < *first) return {};
    last = std::min(*parsedLast, last);
  }
  if (*first >= size) return {std::nullopt, true};
  return {ByteRange{*first, last}, false};
}

FileAnswer serveContent(std::string_view name, std::string_view bytes, const FileRequest& request) {
  FileAnswer a;
  a.contentType = std::string(contentTypeFor(name, bytes));
  a.acceptRanges = true;
  a.body = bytes;
  // Embedded files carry no validator, so an If-Range condition can never hold: whole file.
  if (!request.range || request.hasIfRange) return a;
  const RangeChoice choice = chooseRange(*request.range, bytes.size());
  if (choice.unsatisfiable) {
    FileAnswer refused = textAnswer(416, "Der angefragte Bereich liegt außerhalb der Datei.\n");
    refused.contentRange = "bytes */" + std::to_string(bytes.size());
    return refused;
  }
  if (!choice.range) return a;
  a.status = 206;
  a.contentRange = "bytes " + std::to_string(choice.range->first) + "-" + std::to_string(choice.range->last) + "/" +
                   std::to_string(bytes.size());
  // The length is inclusive of both ends: 800–999 gives 200 bytes.
  a.body = bytes.substr(choice.range->first, choice.range->last - choice.range->first + 1);
  return a;
}

// The static-file server: `path` is a decoded path starting with "/".
FileAnswer serveFile(const EmbeddedTree& root, std::string_view path, const std::string& rawQuery,
                     const FileRequest& request) {
  static constexpr std::string_view kIndex = "index.html";
  // "/docs/index.html" redirects to "/docs/" and "/index.html" to "/": cutting the ten characters
  // of kIndex keeps the slash before it.
  if (path.ends_with("/index.html")) return redirect(path.substr(0, path.size() - kIndex.size()), rawQuery);

  // The root maps to "."; its index is then the bare "index.html" rather than "./index.html".
  const std::string_view name = path == "/" ? std::string_view(".") : path.substr(1);
  if (root.isFolder(name)) {
    // Without the trailing slash, relative links in the folder's index would resolve against the
    // parent folder.
    if (!path.ends_with('/')) return redirect(std::string(path) + "/", rawQuery);
    const std::string index = name == "." ? std::string(kIndex) : std::string(name) + "/" + std::string(kIndex);
    if (const auto bytes = root.file(index)) return serveContent(index, *bytes, request);
    // Folders are never listed.
    return textAnswer(404, "Nicht gefunden.\n");
  }
  if (const auto bytes = root.file(name)) return serveContent(name, *bytes, request);
  return textAnswer(404, "Nicht gefunden.\n");
}

}  // namespace

std::optional<RequestTarget> parseTarget(std::string_view target) {
  std::string_view rest = target;
  // Absolute form (proxies and some clients): drop scheme and authority.
  const auto schemeEnd = rest.find("://");
  if (!rest.starts_with('/') && schemeEnd != std::string_view::npos) {
    const std::string_view scheme = rest.substr(0, schemeEnd);
    if (scheme.empty() || !std::all_of(scheme.begin(), scheme.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
        })) {
      return std::nullopt;
    }
    rest.remove_prefix(schemeEnd + 3);
    const std::size_t pathStart = rest.find_first_of("/?");
    rest = pathStart == std::string_view::npos ? std::string_view("/") : rest.substr(pathStart);
    if (rest.starts_with('?')) {
      RequestTarget t{"/", std::string(rest.substr(1))};
      return t;
    }
  }
  if (!rest.starts_with('/')) return std::nullopt;
  const std::size_t question = rest.find('?');
  RequestTarget result;
  if (question != std::string_view::npos) result.rawQuery = std::string(rest.substr(question + 1));
  auto decoded = percentDecode(rest.substr(0, question));
  if (!decoded) return std::nullopt;
  result.path = std::move(*decoded);
  return result;
}

FileAnswer badRequestAnswer() { return textAnswer(400, "Ungültige Anfrage.\n"); }

bool isOwnHost(std::string_view host, std::uint16_t port) {
  const std::string suffix = ":" + std::to_string(port);
  // The port must match exactly, and port 0 never matches; "[::1]:<port>" and names without a port
  // are refused.
  if (port == 0 || !host.ends_with(suffix)) return false;
  const std::string_view name = host.substr(0, host.size() - suffix.size());
  if (name == "127.0.0.1") return true;
  static constexpr std::string_view kLocalhost = "localhost";
  return name.size() == kLocalhost.size() &&
         std::equal(name.begin(), name.end(), kLocalhost.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

FileAnswer foreignHostAnswer() { return textAnswer(403, "Nur für 127.0.0.1 und localhost.\n"); }

FileAnswer answerRequest(const EmbeddedTree& root, const FileRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") {
    FileAnswer a = textAnswer(405, "Nur GET und HEAD werden beantwortet.\n");
    a.allowGetHead = true;
    return a;
  }
  const auto target = parseTarget(request.target);
  if (!target) return badRequestAnswer();
  const std::string& path = target->path;
  // The root is handled here because path.substr(1) would leave an empty name for the existence
  // test.
  if (path == "/") return serveFile(root, path, target->rawQuery, request);

  // The start-page fallback: the existence test uses "/" for "\", the file server sees the path unchanged.
  std::string name = path.substr(1);
  // Only the existence test sees "\" as "/"; serveFile still receives the decoded path unchanged.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (root.exists(name)) return serveFile(root, path, target->rawQuery, request);
  // A path that names nothing is answered as "/" would be, with the original query kept.
  return serveFile(root, "/", target->rawQuery, request);
}

}  // namespace lodrin::launcher
