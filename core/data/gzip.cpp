#include "core/data/gzip.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace lodrin {

bool isGzip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 31 && bytes[1] == 139;
}

}  // namespace lodrin

#if !__has_include(<zlib.h>)

// The WebAssembly build has no zlib: there the browser's decompression stream unpacks the files
// before they reach the library, so these are never called on a working path.
namespace lodrin {

std::vector<std::uint8_t> gunzipBytes(std::span<const std::uint8_t>, std::size_t) {
  throw std::runtime_error("gzip-Entpacken ist in diesem Build nicht verfügbar");
}

std::vector<std::uint8_t> gzipBytes(std::span<const std::uint8_t>, int) {
  throw std::runtime_error("gzip-Packen ist in diesem Build nicht verfügbar");
}

}  // namespace lodrin

#else

#include <zlib.h>

namespace lodrin {

namespace {

// zlib counts in 32-bit units; larger buffers are fed in slices.
constexpr std::size_t kSlice = std::numeric_limits<uInt>::max() / 2;

std::string zlibMessage(const z_stream& zs, int rc) {
  if (zs.msg != nullptr) return zs.msg;
  return "Fehlercode " + std::to_string(rc);
}

[[noreturn]] void tooLarge(std::size_t limit) {
  throw std::runtime_error("gzip-Daten entpacken zu mehr als " + std::to_string(limit >> 20) +
                           " MiB — mehr, als eine Kerzendatei enthalten kann; abgebrochen");
}

}  // namespace

std::vector<std::uint8_t> gunzipBytes(std::span<const std::uint8_t> compressed, std::size_t limit) {
  if (!isGzip(compressed)) throw std::runtime_error("Keine gzip-Daten (Kennung 31, 139 fehlt)");
  std::vector<std::uint8_t> out;
  // The trailer of the last member holds the size modulo 2^32: a good first guess for an honest
  // file, but only a guess. Deflate packs at most 1032:1, so a larger claim is a lie and the
  // reserve never exceeds what the data can really unpack to, nor the limit.
  if (compressed.size() >= 18) {
    const auto* e = compressed.data() + compressed.size() - 4;
    const std::size_t hint = e[0] | (e[1] << 8) | (e[2] << 16) | (static_cast<std::size_t>(e[3]) << 24);
    out.reserve(std::min({std::max(hint, compressed.size()), compressed.size() * 1032, limit}) + 1);
  }

  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("gzip-Entpacker konnte nicht starten");
  struct End {
    z_stream& zs;
    ~End() { inflateEnd(&zs); }
  } end{zs};
  std::size_t inPos = 0;
  std::size_t outLen = 0;
  for (;;) {
    if (outLen == out.size()) {
      if (outLen > limit) tooLarge(limit);
      // Doubling up to the limit plus one byte: reaching that byte proves the data too large.
      out.resize(std::min(std::max<std::size_t>(out.size() * 2, 1 << 16), limit + 1));
    }
    if (zs.avail_in == 0 && inPos < compressed.size()) {
      const std::size_t n = std::min(kSlice, compressed.size() - inPos);
      zs.next_in = const_cast<Bytef*>(compressed.data() + inPos);
      zs.avail_in = static_cast<uInt>(n);
      inPos += n;
    }
    const std::size_t room = std::min(kSlice, out.size() - outLen);
    zs.next_out = out.data() + outLen;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    outLen += room - zs.avail_out;
    if (rc == Z_STREAM_END) {
      const std::size_t rest = zs.avail_in + (compressed.size() - inPos);
      if (rest == 0) break;
      // Another member follows; anything else after a member is damage.
      if (!isGzip(compressed.subspan(compressed.size() - rest)))
        throw std::runtime_error("Beschädigte gzip-Daten: unerwartete Bytes nach dem Datenstrom");
      inflateReset(&zs);
      continue;
    }
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inPos == compressed.size())
      throw std::runtime_error("gzip-Daten sind abgeschnitten (Datei unvollständig)");
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("Beschädigte gzip-Daten: " + zlibMessage(zs, rc));
  }
  if (outLen > limit) tooLarge(limit);
  out.resize(outLen);
  out.shrink_to_fit();
  return out;
}

std::vector<std::uint8_t> gzipBytes(std::span<const std::uint8_t> raw, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip-Packer konnte nicht starten");
  gz_header header{};
  header.os = 3;  // Unix, whatever machine builds the file
  deflateSetHeader(&zs, &header);
  std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(raw.size())) + 64);
  std::size_t inPos = 0;
  std::size_t outLen = 0;
  for (;;) {
    if (zs.avail_in == 0 && inPos < raw.size()) {
      const std::size_t n = std::min(kSlice, raw.size() - inPos);
      zs.next_in = const_cast<Bytef*>(raw.data() + inPos);
      zs.avail_in = static_cast<uInt>(n);
      inPos += n;
    }
    if (outLen == out.size()) out.resize(out.size() * 2);
    const std::size_t room = std::min(kSlice, out.size() - outLen);
    zs.next_out = out.data() + outLen;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&zs, inPos == raw.size() ? Z_FINISH : Z_NO_FLUSH);
    outLen += room - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      deflateEnd(&zs);
      throw std::runtime_error("gzip-Packen fehlgeschlagen");
    }
  }
  deflateEnd(&zs);
  out.resize(outLen);
  return out;
}

}  // namespace lodrin

#endif
