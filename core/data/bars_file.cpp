/*
 * Reads a bar file fully into memory and decodes it. decodeBars unwraps gzip first, then uses the
 * bytes "V5M1" at the start to pick the binary reader, and otherwise reads the text as CSV.
 * readBarsFile prefixes the path to decoding errors.
 */
#include "core/data/bars_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "core/data/bars_csv.h"
#include "core/data/gzip.h"
#include "core/data/v5m1.h"

namespace lodrin {

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw. A path that cannot be examined fails the exists test
  // below.
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) throw std::runtime_error("Datei nicht gefunden: " + path);
  if (!std::filesystem::is_regular_file(status)) throw std::runtime_error("Keine reguläre Datei: " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Datei kann nicht geöffnet werden: " + path);
  in.seekg(0, std::ios::end);
  // The size comes from seeking to the end, so the buffer is allocated once.
  const std::streamoff size = in.tellg();
  if (size < 0) throw std::runtime_error("Datei kann nicht gelesen werden: " + path);
  in.seekg(0, std::ios::beg);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw std::runtime_error("Datei kann nicht gelesen werden: " + path);
  return bytes;
}

Series decodeBars(std::vector<std::uint8_t> bytes) {
  // Unwrapping comes first, so gzip-compressed V5M1 and CSV files are both read.
  if (isGzip(bytes)) bytes = gunzipBytes(bytes);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "V5M1", 4) == 0) return readV5M1(bytes);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A NUL byte marks the data as binary, and it gets this message instead of a misleading CSV
  // error.
  if (text.find('\0') != std::string_view::npos)
    throw std::runtime_error("Unbekanntes Dateiformat: weder CSV noch V5M1 (gzip-komprimiert oder nicht)");
  return parseBarsCsv(text);
}

Series readBarsFile(const std::string& path) {
  // Called outside the try: its messages already name the path and are not prefixed a second time.
  std::vector<std::uint8_t> bytes = readFileBytes(path);
  try {
    return decodeBars(std::move(bytes));
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace lodrin
