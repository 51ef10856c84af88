/*
 * Maps a file name to a content type through a fixed table keyed by the lowercased extension. When
 * the name has no known extension, the type is sniffed from the first bytes instead. Sniffing
 * checks, in turn, a prefix signature table, a WEBP container test, leading markup tags, an XML
 * declaration, and finally a scan for control bytes that separates plain text from octet streams.
 * Every returned view points into static string literals, so it stays valid after the call.
 */
#include "launcher/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace lodrin::launcher {
namespace {

// One row of the extension table; the extension includes its leading dot and is lowercase,
// matching what contentTypeFor compares against.
struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

// Text types carry their charset: the web build writes UTF-8 and the German texts must not be
// decoded any other way.
constexpr std::array<ExtensionType, 24> kByExtension{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".wasm", "application/wasm"},
    {".gz", "application/gzip"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".txt", "text/plain; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".xml", "text/xml; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/vnd.microsoft.icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
}};

// Lowercases each byte with std::tolower; taking the byte as unsigned char keeps negative char
// values out of that call.
std::string asciiLower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// A leading byte pattern and the type it implies; the string_view length sets the pattern length,
// so patterns that start with a zero byte are built with an explicit size.
struct Signature {
  std::string_view prefix;
  std::string_view type;
};

// Binary signatures, checked against the very first bytes.
constexpr std::array<Signature, 17> kSignatures{{
    {"%PDF-", "application/pdf"},
    {"%!PS-Adobe-", "application/postscript"},
    {"\xFE\xFF", "text/plain; charset=utf-16be"},
    {"\xFF\xFE", "text/plain; charset=utf-16le"},
    {"\xEF\xBB\xBF", "text/plain; charset=utf-8"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"\x89PNG\x0D\x0A\x1A\x0A", "image/png"},
    {"\xFF\xD8\xFF", "image/jpeg"},
    {"BM", "image/bmp"},
    {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
    {"\x1F\x8B\x08", "application/x-gzip"},
    {"PK\x03\x04", "application/zip"},
    {std::string_view("\x00" "asm", 4), "application/wasm"},
    {"wOFF", "font/woff"},
    {"wOF2", "font/woff2"},
    {"OggS", "application/ogg"},
}};

// Markup openings recognised after leading white space, case-insensitively, when followed
// by a space or ">".
constexpr std::array<std::string_view, 18> kHtmlTags{
    "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
    "<a", "<style", "<title", "<b", "<body", "<br", "<p", "<!--", "<svg"};

// Control bytes that count as binary; tab, line feed, form feed, carriage return, escape and every
// byte from 0x20 up do not count.
bool isBinaryByte(unsigned char c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

// The five white-space bytes skipped before a markup tag; vertical tab is not among them.
bool isWhiteSpace(unsigned char c) { return c == '\t' || c == '\n' || c == '\x0C' || c == '\r' || c == ' '; }

}  // namespace

std::string_view sniffContentType(std::string_view bytes) {
  // Only the first 512 bytes are examined, for signatures and for the binary scan alike; a shorter
  // input is taken whole.
  const std::string_view head = bytes.substr(0, 512);
  // Signatures are tried in table order and the first matching prefix wins; an empty input matches
  // none of them.
  for (const Signature& s : kSignatures) {
    if (head.starts_with(s.prefix)) return s.type;
  }
  // Bytes 8 to 11 are compared, so an input shorter than 12 bytes skips this test.
  if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") return "image/webp";

  std::size_t start = 0;
  while (start < head.size() && isWhiteSpace(static_cast<unsigned char>(head[start]))) ++start;
  // Lowercasing a copy of the rest makes the tag comparison case-insensitive.
  const std::string lowered = asciiLower(head.substr(start));
  for (std::string_view tag : kHtmlTags) {
    // The strict > leaves room for the character after the tag, so "<b" alone is not markup while
    // "<b>" and "<B class" are; "<body>" fails the "<b" entry on its third character but matches
    // "<body".
    if (lowered.size() > tag.size() && lowered.starts_with(tag)) {
      const char next = lowered[tag.size()];
      if (next == ' ' || next == '>') return tag == "<svg" ? "image/svg+xml" : "text/html; charset=utf-8";
    }
  }
  // An XML declaration is matched without the following-character test that tags need.
  if (lowered.starts_with("<?xml")) return "text/xml; charset=utf-8";

  // Reached only when nothing above matched: one binary byte anywhere in the head makes the result
  // an octet stream, and an empty input is plain text.
  const bool binary = std::any_of(head.begin(), head.end(), [](char c) { return isBinaryByte(static_cast<unsigned char>(c)); });
  return binary ? "application/octet-stream" : "text/plain; charset=utf-8";
}

// Only the last path element is searched for a dot, so a dot in a folder name is ignored;
// "docs/notes.tar.GZ" takes ".gz" and gives application/gzip, while "README" or an unknown ".bin"
// falls through to sniffing.
std::string_view contentTypeFor(std::string_view name, std::string_view bytes) {
  const std::size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string extension = asciiLower(base.substr(dot));
    for (const ExtensionType& e : kByExtension) {
      if (e.extension == extension) return e.type;
    }
  }
  return sniffContentType(bytes);
}

}  // namespace lodrin::launcher
