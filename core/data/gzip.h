#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace lodrin {

// True when the bytes start with the gzip magic 31, 139.
bool isGzip(std::span<const std::uint8_t> bytes);

// Both need zlib; a build without it (WebAssembly, where the browser unpacks) throws instead.

// Decompresses gzip data (one member or several concatenated ones). Throws std::runtime_error with
// a German message for corrupt or truncated data.
std::vector<std::uint8_t> gunzipBytes(std::span<const std::uint8_t> compressed);

// One gzip member at the given level, without file name and with modification time 0, so equal
// input gives equal bytes.
std::vector<std::uint8_t> gzipBytes(std::span<const std::uint8_t> raw, int level = 9);

}  // namespace lodrin
