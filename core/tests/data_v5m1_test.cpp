/*
 * Tests the V5M1 reader and writer against files built field by field. A file holds a four-byte
 * magic, then a little-endian 32-bit bar count and that many 32-bit times. Next come five float
 * columns in open, high, low, close, volume order. Last is a count of funding entries, each a bar
 * index and a float rate. The tests cover layout and exact writer output, funding mapping, float
 * widening, round trips and stored precision. They also cover the errors for a wrong magic, a cut
 * file and times outside the format.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/v5m1.h"

namespace lodrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The lowest byte is written first. putF32 copies the float's bits into a uint32, so the float is
// stored bit for bit.
void putU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putF32(Bytes& b, float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  putU32(b, v);
}

// A file assembled field by field, independently of the writer.
Bytes handBuilt(const std::vector<std::uint32_t>& t, const std::vector<std::vector<float>>& cols,
                const std::vector<std::pair<std::uint32_t, float>>& funding, const char* magic = "V5M1") {
  Bytes b(magic, magic + 4);
  putU32(b, static_cast<std::uint32_t>(t.size()));
  for (auto x : t) putU32(b, x);
  for (const auto& col : cols)
    for (auto x : col) putF32(b, x);
  putU32(b, static_cast<std::uint32_t>(funding.size()));
  for (const auto& [i, r] : funding) {
    putU32(b, i);
    putF32(b, r);
  }
  return b;
}

const std::vector<std::uint32_t> kTimes = {1700000000, 1700000300, 1700000600};
const std::vector<std::vector<float>> kCols = {
    {100.5f, 101.f, 102.25f},  // open
    {102.f, 103.5f, 104.f},    // high
    {99.f, 100.f, 101.5f},     // low
    {101.f, 102.25f, 103.f},   // close
    {12.5f, 0.f, 7.125f},      // volume
};

std::string errorOf(const Bytes& b) {
  try {
    readV5M1(b);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(V5M1, ReadsTheColumnLayout) {
  // Three bars with one funding entry take 4 + 4 + 12 + 60 + 4 + 8 = 92 bytes, which v5m1Size(3,
  // 1) must match.
  const Bytes file = handBuilt(kTimes, kCols, {{1, 0.0001f}});
  ASSERT_EQ(file.size(), v5m1Size(3, 1));
  const Series expected = {
      Bar{1700000000, 100.5, 102, 99, 101, 12.5, 0},
      Bar{1700000300, 101, 103.5, 100, 102.25, 0, static_cast<double>(0.0001f)},
      Bar{1700000600, 102.25, 104, 101.5, 103, 7.125, 0},
  };
  EXPECT_EQ(readV5M1(file), expected);
  // The writer produces exactly these bytes.
  EXPECT_EQ(writeV5M1(expected), file);
}

// An index at or beyond the bar count is skipped rather than failing the read. A later entry for
// the same bar overwrites an earlier one.
TEST(V5M1, FundingEntries) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::uint32_t, float>> entries;
    std::vector<double> funding;
  };
  const std::vector<Case> cases = {
      {"none", {}, {0, 0, 0}},
      {"sparse", {{0, 0.0003f}, {2, -0.003f}}, {0.0003f, 0, -0.003f}},
      {"index equal to n is ignored", {{3, 0.0001f}}, {0, 0, 0}},
      {"index far out is ignored", {{0xFFFFFFFFu, 0.0001f}, {1, 0.0002f}}, {0, 0.0002f, 0}},
      {"a later entry for the same bar wins", {{1, 0.0001f}, {1, 0.0005f}}, {0, 0.0005f, 0}},
  };
  for (const auto& c : cases) {
    const Series bars = readV5M1(handBuilt(kTimes, kCols, c.entries));
    ASSERT_EQ(bars.size(), 3u) << c.name;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(bars[i].f, c.funding[i]) << c.name << " bar " << i;
  }
}

// 0.1f widened to double differs from 0.1. Equality with the cast value shows the reader keeps the
// float's exact value.
TEST(V5M1, FloatsAreWidenedNotRounded) {
  const Series bars = readV5M1(handBuilt({60}, {{0.1f}, {0.1f}, {0.1f}, {0.1f}, {0.1f}}, {{0, 0.0001f}}));
  EXPECT_EQ(bars[0].o, static_cast<double>(0.1f));
  EXPECT_NE(bars[0].o, 0.1);
  EXPECT_EQ(bars[0].f, static_cast<double>(0.0001f));
}

TEST(V5M1, RoundTrips) {
  const std::vector<Series> series = {
      {},
      {Bar{0, 1, 1, 1, 1, 0, 0}},
      {Bar{4294967295ll, 126208.5, 126210, 126000, 126100.5, 1234.5, -0.003}},
      {Bar{1672531200, 16500.5, 16510, 16488, 16505, 496.75, 0.0001}, Bar{1672531500, 16505, 16506, 16500, 16502.5, 300, 0},
       Bar{1672531800, 16502.5, 16503, 16499, 16499.5, 0, 0}},
  };
  for (const auto& s : series) {
    // Values representable as float come back exactly; funding only where it is non-zero.
    Series expected = s;
    // Funding is stored as float, so the expected rate passes through float. All prices here are
    // exact floats.
    for (auto& b : expected) b.f = static_cast<float>(b.f);
    const Bytes file = writeV5M1(s);
    std::uint64_t m = 0;
    // m counts the bars with non-zero funding, since only those get an entry. The size check
    // depends on this count.
    for (const auto& b : s) m += b.f != 0;
    EXPECT_EQ(file.size(), v5m1Size(s.size(), m));
    EXPECT_EQ(readV5M1(file), expected);
  }
}

TEST(V5M1, PrecisionIsWhatTheFileHolds) {
  // Values that are not floats: every field must come back rounded to float, none kept as double.
  Series bars;
  for (int i = 0; i < 40; ++i) {
    const double x = 0.1 * (i + 1);
    bars.push_back(Bar{1700000000 + 300 * i, 16500 + x, 16510 + x, 16490 + x, 16505 + x, 496 + x, i % 3 ? 0 : x / 1000});
  }
  // v5m1Precision must return exactly what writing and reading back returns.
  const Series stored = v5m1Precision(bars);
  EXPECT_EQ(stored, readV5M1(writeV5M1(bars)));
  for (std::size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(stored[i].v, static_cast<double>(static_cast<float>(bars[i].v))) << i;
    EXPECT_EQ(stored[i].f, static_cast<double>(static_cast<float>(bars[i].f))) << i;
  }
  EXPECT_NE(stored[0].v, bars[0].v);  // 496.1 is no float, so the rounding is visible
}

TEST(V5M1, WrongMagic) {
  const std::vector<Bytes> files = {
      handBuilt(kTimes, kCols, {}, "V5M2"),
      handBuilt(kTimes, kCols, {}, "v5m1"),
      Bytes{'t', ',', 'o', ',', 'h', '\n'},
      Bytes{'V', '5'},
      Bytes{},
  };
  // The magic check is case-sensitive. Files shorter than four bytes, even empty ones, get this
  // message rather than a truncation message.
  for (const auto& f : files) EXPECT_EQ(errorOf(f), "Ungültiges Intraday-Datenformat");
}

TEST(V5M1, TruncatedFileFailsWithoutPartialSeries) {
  const Bytes file = handBuilt(kTimes, kCols, {{0, 0.0001f}, {2, 0.0002f}});
  // Cut inside the count, the times, the columns, the funding count and the last funding entry.
  for (std::size_t keep : {5ul, 8ul, 10ul, 20ul, 60ul, 79ul, 80ul, 83ul, 84ul, 90ul, file.size() - 1}) {
    const Bytes cut(file.begin(), file.begin() + keep);
    const std::string msg = errorOf(cut);
    EXPECT_NE(msg.find("abgeschnitten"), std::string::npos) << keep << ": " << msg;
  }
  // A count larger than the data is a truncated file too, even when it would overflow 32 bits.
  Bytes huge = file;
  // A count of 0xFFFFFFFF at 24 bytes per bar needs more bytes than 32 bits can express, yet the
  // read must still report truncation.
  huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
  EXPECT_NE(errorOf(huge).find("abgeschnitten"), std::string::npos);
}

TEST(V5M1, WriterRejectsTimesOutsideTheFormat) {
  // -1 lies one below the unsigned 32-bit time range and 4294967296 one above it. The round trip
  // test stores 4294967295.
  for (std::int64_t t : {-1ll, 4294967296ll}) {
    const Series s = {Bar{t, 1, 1, 1, 1, 1, 0}};
    EXPECT_THROW(writeV5M1(s), std::runtime_error) << t;
  }
}

}  // namespace
}  // namespace lodrin
