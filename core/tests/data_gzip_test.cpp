/*
 * Tests gzipBytes and gunzipBytes. It checks round trips of empty, short, repetitive and
 * hard-to-compress data, and that equal input gives byte-identical output. It also checks decoding
 * of concatenated members and the error text for damaged or non-gzip input. errorOf returns the
 * thrown runtime_error's text, or an empty string when decoding succeeds.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/gzip.h"

namespace lodrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A linear congruential step from a fixed seed, keeping the top byte of each state, gives the same
// hard-to-compress bytes on every run.
Bytes pseudoRandom(std::size_t n) {
  Bytes b(n);
  std::uint32_t x = 12345;
  for (auto& c : b) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<std::uint8_t>(x >> 24);
  }
  return b;
}

std::string errorOf(const Bytes& b) {
  try {
    gunzipBytes(b);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(Gzip, RoundTrips) {
  std::string repetitive;
  for (int i = 0; i < 100000; ++i) repetitive += "t,o,h,l,c,v\n";
  const std::vector<Bytes> payloads = {Bytes{}, text("V5M1"), text(repetitive), pseudoRandom(300000)};
  for (const auto& p : payloads) {
    const Bytes z = gzipBytes(p);
    EXPECT_TRUE(isGzip(z));
    EXPECT_EQ(gunzipBytes(z), p) << p.size();
  }
}

// Byte 3 is the gzip flag byte and bytes 4 to 7 are the modification time. Zero in both means the
// output depends on the input alone.
TEST(Gzip, DeterministicHeader) {
  const Bytes z = gzipBytes(text("same input"));
  EXPECT_EQ(z, gzipBytes(text("same input")));
  ASSERT_GE(z.size(), 10u);
  EXPECT_EQ(z[3], 0);  // no name or other optional fields
  EXPECT_EQ((Bytes{z.begin() + 4, z.begin() + 8}), (Bytes{0, 0, 0, 0}));  // modification time 0
}

TEST(Gzip, ConcatenatedMembers) {
  Bytes both = gzipBytes(text("first,"));
  const Bytes second = gzipBytes(text("second"));
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(gunzipBytes(both), text("first,second"));
}

TEST(Gzip, DamagedInput) {
  const Bytes good = gzipBytes(pseudoRandom(5000));
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x5A;
  Bytes badCrc = good;
  // The trailer holds the CRC-32 in its first four bytes and the length in its last four, so size
  // - 6 falls inside the CRC.
  badCrc[good.size() - 6] ^= 0x01;
  Bytes trailing = good;
  trailing.push_back('x');
  trailing.push_back('y');
  struct Case {
    std::string name;
    Bytes bytes;
    std::string fragment;
  };
  // Every cut, even one right after the 10-byte header, shares one fragment. Damage that still
  // reads to the end shares another fragment, and this includes stray bytes after the member,
  // which are not taken as a further member.
  const std::vector<Case> cases = {
      {"truncated in the data", Bytes(good.begin(), good.begin() + good.size() / 2), "abgeschnitten"},
      {"truncated in the trailer", Bytes(good.begin(), good.end() - 3), "abgeschnitten"},
      {"header only", Bytes(good.begin(), good.begin() + 10), "abgeschnitten"},
      {"flipped byte", flipped, "Beschädigte gzip-Daten"},
      {"wrong checksum", badCrc, "Beschädigte gzip-Daten"},
      {"garbage after the member", trailing, "Beschädigte gzip-Daten"},
      {"not gzip", text("t,o,h,l,c,v"), "Keine gzip-Daten"},
  };
  for (const auto& c : cases) {
    const std::string msg = errorOf(c.bytes);
    EXPECT_NE(msg.find(c.fragment), std::string::npos) << c.name << ": '" << msg << "'";
  }
}

}  // namespace
}  // namespace lodrin
