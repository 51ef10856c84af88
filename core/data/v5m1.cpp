/*
 * Reads and writes the V5M1 bar format as raw 4-byte fields: magic and bar count n, six columns of
 * n values each (times, then open, high, low, close, volume), the funding count m, then m 8-byte
 * funding entries. readV5M1 checks the size in stages, so that every load stays inside the buffer,
 * before filling a Series column by column and then checking the bars. writeV5M1 counts funding
 * bars first, so it can allocate the exact size and write the same layout in one pass.
 */
#include "core/data/v5m1.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/data/bar_check.h"
#include "core/data/series.h"

namespace lodrin {

// The loads and stores copy bytes as they lie in memory, so the file's little-endian order is only
// right on a little-endian host.
static_assert(std::endian::native == std::endian::little, "V5M1 decoding assumes a little-endian machine");

namespace {

constexpr char kMagic[4] = {'V', '5', 'M', '1'};

std::uint32_t loadU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

float loadF32(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

void storeU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
void storeF32(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

[[noreturn]] void truncated(std::uint64_t need, std::size_t have) {
  throw std::runtime_error("Intraday-Datei ist abgeschnitten: " + std::to_string(need) + " Bytes erwartet, " +
                           std::to_string(have) + " vorhanden");
}

}  // namespace

Series readV5M1(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  if (size < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) throw std::runtime_error("Ungültiges Intraday-Datenformat");
  // A file shorter than the count field reports 12 bytes needed, the size of an empty file (n = 0,
  // m = 0).
  if (size < 8) truncated(12, size);
  const std::uint64_t n = loadU32(bytes.data() + 4);
  // This must come before the next load: 12 + 24n bytes reach just past the funding count at
  // offset 8 + 24n.
  if (size < v5m1Size(n, 0)) truncated(v5m1Size(n, 0), size);
  const std::uint8_t* base = bytes.data();
  const std::uint64_t m = loadU32(base + 8 + 24 * n);
  if (size < v5m1Size(n, m)) truncated(v5m1Size(n, m), size);
  // The size must match exactly; for example, n = 2 and m = 1 require 12 + 48 + 8 = 68 bytes.
  if (size > v5m1Size(n, m))
    throw std::runtime_error("Intraday-Datei hat " + std::to_string(size - v5m1Size(n, m)) +
                             " Bytes nach dem Ende der Daten (" + std::to_string(v5m1Size(n, m)) + " erwartet)");

  Series out(n);
  const std::uint8_t* times = base + 8;
  const std::uint8_t* open = times + 4 * n;
  const std::uint8_t* high = open + 4 * n;
  const std::uint8_t* low = high + 4 * n;
  const std::uint8_t* close = low + 4 * n;
  const std::uint8_t* volume = close + 4 * n;
  for (std::uint64_t i = 0; i < n; ++i) {
    Bar& b = out[i];
    b.t = loadU32(times + 4 * i);
    b.o = loadF32(open + 4 * i);
    b.h = loadF32(high + 4 * i);
    b.l = loadF32(low + 4 * i);
    b.c = loadF32(close + 4 * i);
    b.v = loadF32(volume + 4 * i);
  }
  // Funding entries start after the four-byte count that follows the six columns.
  const std::uint8_t* funding = base + 12 + 24 * n;
  for (std::uint64_t k = 0; k < m; ++k) {
    const std::uint32_t index = loadU32(funding + 8 * k);
    // Indices outside the series are skipped, and a later entry for the same bar overwrites an
    // earlier one.
    if (index < n) out[index].f = loadF32(funding + 8 * k + 4);
  }
  checkBars(out, barLabel);
  return out;
}

// Rounding through float makes in-memory bars compare equal to what a written and re-read file
// holds.
Series v5m1Precision(Series bars) {
  for (Bar& b : bars) {
    b.o = static_cast<float>(b.o);
    b.h = static_cast<float>(b.h);
    b.l = static_cast<float>(b.l);
    b.c = static_cast<float>(b.c);
    b.v = static_cast<float>(b.v);
    b.f = static_cast<float>(b.f);
  }
  return bars;
}

std::vector<std::uint8_t> writeV5M1(std::span<const Bar> bars) {
  const std::uint64_t n = bars.size();
  if (n > 0xFFFFFFFFull) throw std::runtime_error("Zu viele Kerzen für eine Intraday-Datei");
  std::uint64_t m = 0;
  for (const Bar& b : bars) {
    if (b.t < 0 || b.t > 0xFFFFFFFFll)
      throw std::runtime_error("Kerzenzeit " + std::to_string(b.t) + " passt nicht in eine Intraday-Datei");
    if (hasFunding(b.f)) ++m;
  }
  std::vector<std::uint8_t> out(v5m1Size(n, m));
  std::uint8_t* p = out.data();
  std::memcpy(p, kMagic, 4);
  storeU32(p + 4, static_cast<std::uint32_t>(n));
  std::uint8_t* times = p + 8;
  for (std::uint64_t i = 0; i < n; ++i) {
    const Bar& b = bars[i];
    storeU32(times + 4 * i, static_cast<std::uint32_t>(b.t));
    // The open column begins 4n bytes after `times`, and the later columns each follow 4n bytes
    // further on.
    storeF32(times + 4 * (n + i), static_cast<float>(b.o));
    storeF32(times + 4 * (2 * n + i), static_cast<float>(b.h));
    storeF32(times + 4 * (3 * n + i), static_cast<float>(b.l));
    storeF32(times + 4 * (4 * n + i), static_cast<float>(b.c));
    storeF32(times + 4 * (5 * n + i), static_cast<float>(b.v));
  }
  storeU32(p + 8 + 24 * n, static_cast<std::uint32_t>(m));
  std::uint8_t* entry = p + 12 + 24 * n;
  // Entries are written in bar order, and m was counted with the same test, so `entry` ends
  // exactly at the buffer's end.
  for (std::uint64_t i = 0; i < n; ++i) {
    if (!hasFunding(bars[i].f)) continue;
    storeU32(entry, static_cast<std::uint32_t>(i));
    storeF32(entry + 4, static_cast<float>(bars[i].f));
    entry += 8;
  }
  return out;
}

}  // namespace lodrin
