/*
 * Tests contentTypeFor, which picks a Content-Type from a file name and its bytes. A known
 * extension wins whatever the content, matched regardless of letter case. Without a known
 * extension the leading bytes decide: leading whitespace is skipped before markup is recognised,
 * readable text falls back to text/plain, and other binary gets application/octet-stream.
 */
#include <gtest/gtest.h>

#include "launcher/content_type.h"

namespace lodrin::launcher {
namespace {

// Several rows give bytes that contradict the name, such as <html> under a .js name, to show the
// extension is consulted first.
TEST(ContentType, ByExtensionBeforeContent) {
  struct Row {
    std::string_view name;
    std::string_view bytes;
    std::string_view type;
  };
  const std::vector<Row> rows = {
      {"index.html", "x", "text/html; charset=utf-8"},
      {"assets/index-3fa9.js", "<html>", "text/javascript; charset=utf-8"},
      {"worker.mjs", "", "text/javascript; charset=utf-8"},
      {"assets/index-3fa9.css", "", "text/css; charset=utf-8"},
      {"favicon.svg", "", "image/svg+xml"},
      {"assets/engine.wasm", "", "application/wasm"},
      // Sent as stored: the gzip type, never a content encoding.
      {"data/btcusdt-5m.bin.gz", "\x1F\x8B\x08", "application/gzip"},
      {"data/UPPER.JS", "", "text/javascript; charset=utf-8"},
      {"data.json", "", "application/json"},
      {"logo.png", "", "image/png"},
  };
  for (const Row& row : rows) EXPECT_EQ(contentTypeFor(row.name, row.bytes), row.type) << row.name;
}

// Sniffed gzip data is typed application/x-gzip, unlike the .gz extension's application/gzip.
// Empty input counts as text, and <htmlish is not taken as a tag.
TEST(ContentType, SniffsWithoutKnownExtension) {
  struct Row {
    std::string_view bytes;
    std::string_view type;
  };
  const std::vector<Row> rows = {
      {"  <!DOCTYPE html><html>", "text/html; charset=utf-8"},
      {"<html lang=\"de\">", "text/html; charset=utf-8"},
      {"<svg viewBox=\"0 0 1 1\">", "image/svg+xml"},
      {"<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
      {"\x89PNG\x0D\x0A\x1A\x0A....", "image/png"},
      {"\x1F\x8B\x08\x00\x00", "application/x-gzip"},
      {std::string_view("\x00" "asm\x01\x00\x00\x00", 8), "application/wasm"},
      {"%PDF-1.7", "application/pdf"},
      {"Kerzen: 5 Minuten\n", "text/plain; charset=utf-8"},
      {"", "text/plain; charset=utf-8"},
      {std::string_view("V5M1\x00\x01\x02", 7), "application/octet-stream"},
      {"<htmlish", "text/plain; charset=utf-8"},
  };
  for (const Row& row : rows) EXPECT_EQ(contentTypeFor("data/file", row.bytes), row.type) << row.bytes;
}

}  // namespace
}  // namespace lodrin::launcher
