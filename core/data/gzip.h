#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lodrin {

// True when the bytes start with the gzip magic 31, 139.
bool isGzip(std::span<const std::uint8_t> bytes);

// Both need zlib; a build without it (WebAssembly, where the browser unpacks) throws instead.

// The most a bar file may unpack to: 512 MiB hold a V5M1 file of 22 million bars (40 years of
// minutes) or a CSV of several million rows. More is a damaged file or a decompression bomb.
constexpr std::size_t kMaxUnpackedBytes = std::size_t{512} << 20;

// Decompresses gzip data (one member or several concatenated ones), at most `limit` bytes of it.
// Throws std::runtime_error with a German message for corrupt or truncated data and as soon as the
// output would exceed the limit (memory stays bounded by the limit, whatever the size trailer says).
std::vector<std::uint8_t> gunzipBytes(std::span<const std::uint8_t> compressed,
                                      std::size_t limit = kMaxUnpackedBytes);

// One gzip member at the given level, without file name and with modification time 0, so equal
// input gives equal bytes.
std::vector<std::uint8_t> gzipBytes(std::span<const std::uint8_t> raw, int level = 9);

}  // namespace lodrin
