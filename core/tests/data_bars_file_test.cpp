/*
 * Tests readBarsFile and gunzipBytes by writing byte strings into a fresh directory per test and
 * reading them back. Each file is either compared with the expected Series or, through errorOf,
 * checked for a German error message that starts with the file's path. Format detection is
 * expected to go by content alone, so CSV, gzip CSV, V5M1 and gzip V5M1 must all decode to the
 * same bars. SetUp must create the directory before write is used, and TearDown deletes it with
 * everything in it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/bars_file.h"
#include "core/data/gzip.h"
#include "core/data/v5m1.h"

namespace lodrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters of s byte for byte with no terminator, so an empty string gives empty
// Bytes.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class BarsFile : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // The directory is named after the running test, so tests never share files; for example,
    // EveryFormatGivesTheSameBars gets "lodrin-bars-file-EveryFormatGivesTheSameBars" under the
    // gtest temp directory.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("lodrin-bars-file-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const Bytes& bytes) {
    const auto path = (dir / name).string();
    // Binary mode keeps CR LF pairs and gzip bytes unchanged. The temporary stream is closed at
    // the end of this statement, so the whole content is on disk before the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // Returns the message of a std::runtime_error thrown by readBarsFile, or an empty string if the
  // read succeeds; any other exception type escapes and fails the test.
  std::string errorOf(const std::string& path) {
    try {
      readBarsFile(path);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  }
};

// Three bars 300 seconds apart in the column order t, o, h, l, c, v, f; only the second bar has
// funding, and it also has zero volume.
const Series kBars = {
    Bar{1700000000, 100.5, 102, 99, 101, 12.5, 0},
    Bar{1700000300, 101, 103.5, 100, 102.25, 0, 0.0001},
    Bar{1700000600, 102.25, 104, 101.5, 103, 7.125, 0},
};
const std::string kCsv7 =
    "t,o,h,l,c,v,f\n1700000000,100.5,102,99,101,12.5,0\n1700000300,101,103.5,100,102.25,0,0.0001\n"
    "1700000600,102.25,104,101.5,103,7.125,0\n";

TEST_F(BarsFile, EveryFormatGivesTheSameBars) {
  // A CSV without an f column is expected to read as funding 0 on every bar.
  Series noFunding = kBars;
  for (auto& b : noFunding) b.f = 0;
  // The V5M1 cases expect the funding rate rounded through float, so exact equality still holds
  // after a V5M1 round trip.
  Series floatFunding = kBars;
  floatFunding[1].f = static_cast<float>(0.0001);
  struct Case {
    std::string name;
    Bytes bytes;
    Series expected;
  };
  const std::string csv6 =
      "t,o,h,l,c,v\n1700000000,100.5,102,99,101,12.5\n1700000300,101,103.5,100,102.25,0\n"
      "1700000600,102.25,104,101.5,103,7.125\n";
  // Mixes a BOM, spaces after commas, a blank CR LF line, exponent notation and no final newline;
  // 1e-4 parses to the same double as 0.0001, so this input must still equal kBars.
  const std::string crlf =
      "\xEF\xBB\xBFt, o, h, l, c, v, f\r\n\r\n1700000000,100.5,102,99,101,12.5,0\r\n"
      "1700000300,101,103.5,100,102.25,0,1e-4\r\n1700000600, 102.25, 104, 101.5, 103, 7.125, 0";
  const std::vector<Case> cases = {
      {"csv with funding", text(kCsv7), kBars},
      {"csv without funding", text(csv6), noFunding},
      {"csv with BOM, CR LF, spaces, blank line, no final newline", text(crlf), kBars},
      {"gzip csv", gzipBytes(text(kCsv7)), kBars},
      {"v5m1", writeV5M1(kBars), floatFunding},
      {"gzip v5m1", gzipBytes(writeV5M1(kBars)), floatFunding},
      {"header only", text("t,o,h,l,c,v\n"), Series{}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Names deliberately say nothing: the content decides.
    const std::string path = write("bars" + std::to_string(i) + ".dat", cases[i].bytes);
    // The case name is streamed into the failure so a mismatch shows which input broke.
    EXPECT_EQ(readBarsFile(path), cases[i].expected) << cases[i].name;
  }
}

// Each case checks two things: the message contains the expected fragment, and it begins with the
// path of the file.
TEST_F(BarsFile, MalformedInputGetsAGermanMessage) {
  const Bytes gz = gzipBytes(text(kCsv7));
  const Bytes v5 = writeV5M1(kBars);
  struct Case {
    std::string name;
    Bytes bytes;
    std::string fragment;
  };
  // Row numbers count the header as row 1 and also count blank lines: in "duplicate time" the
  // blank line is row 3, so the repeated row is reported as row 4. "truncated v5m1 in gzip" keeps
  // the gzip stream whole but packs only the first 30 bytes of a V5M1 file.
  const std::vector<Case> cases = {
      {"empty file", Bytes{}, "CSV-Datei ist leer"},
      {"wrong header", text("time,open,high,low,close,volume\n1,2,3,4,5,6\n"), "CSV-Kopfzeile muss"},
      {"too few fields", text("t,o,h,l,c,v\n1700000000,1,2,0.5,1\n"), "CSV-Zeile 2: 6 Werte erwartet, 5 gefunden"},
      {"too many fields", text("t,o,h,l,c,v\n1700000000,1,2,0.5,1,3,4\n"), "CSV-Zeile 2: 6 Werte erwartet, 7 gefunden"},
      {"not a number", text("t,o,h,l,c,v\n1700000000,1,2,abc,1,3\n"), "CSV-Zeile 2: Spalte l: „abc“ ist keine gültige Zahl"},
      {"empty field", text("t,o,h,l,c,v\n1700000000,1,2,,1,3\n"), "Spalte l: „“ ist keine gültige Zahl"},
      {"not finite", text("t,o,h,l,c,v\n1700000000,1,2,0.5,nan,3\n"), "Spalte c: „nan“ ist keine gültige Zahl"},
      {"fractional time", text("t,o,h,l,c,v\n1700000000.5,1,2,0.5,1,3\n"), "CSV-Zeile 2: Zeit „1700000000.5“ ist keine ganze Zahl"},
      {"descending time", text("t,o,h,l,c,v\n1700000300,1,2,0.5,1,3\n1700000000,1,2,0.5,1,3\n"),
       "CSV-Zeile 3: Zeit 1700000000 liegt nicht nach"},
      {"duplicate time", text("t,o,h,l,c,v\n1700000300,1,2,0.5,1,3\n\n1700000300,1,2,0.5,1,3\n"), "CSV-Zeile 4"},
      {"truncated gzip", Bytes(gz.begin(), gz.end() - 5), "gzip-Daten sind abgeschnitten"},
      {"truncated v5m1", Bytes(v5.begin(), v5.end() - 1), "Intraday-Datei ist abgeschnitten"},
      {"truncated v5m1 in gzip", gzipBytes(Bytes(v5.begin(), v5.begin() + 30)), "Intraday-Datei ist abgeschnitten"},
      {"binary garbage", Bytes{0x00, 0x01, 0x02, 0x03, 0x04}, "Unbekanntes Dateiformat"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = write("bad" + std::to_string(i), cases[i].bytes);
    const std::string msg = errorOf(path);
    EXPECT_NE(msg.find(cases[i].fragment), std::string::npos) << cases[i].name << ": '" << msg << "'";
    // rfind(path, 0) returns 0 only when msg starts with path.
    EXPECT_EQ(msg.rfind(path, 0), 0u) << cases[i].name << " names the file: '" << msg << "'";
  }
}

// A CSV of the bars exactly as they are (17 significant digits).
std::string csvOf(const Series& bars) {
  std::string out = "t,o,h,l,c,v,f\n";
  char row[256];
  for (const Bar& b : bars) {
    // %.17g prints enough digits for every double to read back to the same value, so the reader
    // sees exactly the spoiled numbers. NaN and infinity would print as text that the CSV parser
    // refuses earlier, which is why those cases set csv to false.
    std::snprintf(row, sizeof row, "%lld,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", static_cast<long long>(b.t), b.o,
                  b.h, b.l, b.c, b.v, b.f);
    out += row;
  }
  return out;
}

// Each case spoils one bar of kBars and writes it in every format that can hold the value. It then
// expects "path: location: fragment", where the location is CSV row bar+2 (the header is row 1) or
// Kerze bar+1; for bar 2 that gives "CSV-Zeile 4: " and "Kerze 3: ".
TEST_F(BarsFile, EveryFormatRefusesBarsThatBreakTheContract) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    std::size_t bar;  // index of the faulty bar
    std::function<void(Bar&)> spoil;
    std::string fragment;
    bool csv = true;   // a CSV can hold the value (it refuses NaN and ∞ as text already)
    bool v5m1 = true;  // a V5M1 file can hold it (times are u32 there)
  };
  // The last three time cases fit only in a CSV: 1700000600000, -300 and 9e18 cannot be stored as
  // a u32 time.
  const std::vector<Case> cases = {
      {"negative volume", 2, [](Bar& b) { b.v = -5; }, "Volumen -5 ist negativ"},
      {"NaN volume", 1, [](Bar& b) { b.v = kNaN; }, "Volumen nan ist keine endliche Zahl", false},
      {"infinite high", 1, [](Bar& b) { b.h = kInf; }, "Hoch inf ist keine endliche Zahl", false},
      {"NaN close", 0, [](Bar& b) { b.c = kNaN; }, "Schluss nan ist keine endliche Zahl", false},
      {"zero open", 1, [](Bar& b) { b.o = 0; }, "Eröffnung 0 ist nicht positiv"},
      {"negative low", 1, [](Bar& b) { b.l = -1; }, "Tief -1 ist nicht positiv"},
      {"high below low", 1, [](Bar& b) { b.h = 90, b.l = 95, b.o = b.c = 92; }, "Hoch 90 liegt unter Tief 95"},
      {"open above high", 2, [](Bar& b) { b.o = 105; }, "Eröffnung 105 liegt außerhalb von Tief 101.5 bis Hoch 104"},
      {"close below low", 0, [](Bar& b) { b.c = 98; }, "Schluss 98 liegt außerhalb von Tief 99 bis Hoch 102"},
      {"infinite funding", 1, [](Bar& b) { b.f = kInf; }, "Funding inf ist keine endliche Zahl", false},
      {"repeated time", 2, [](Bar& b) { b.t = 1700000300; }, "Zeit 1700000300 liegt nicht nach"},
      {"falling time", 1, [](Bar& b) { b.t = 1699999700; }, "Zeit 1699999700 liegt nicht nach"},
      {"milliseconds", 2, [](Bar& b) { b.t = 1700000600000; }, "Zeiten sehen nach Millisekunden aus — erwartet werden Sekunden",
       true, false},
      {"negative time", 0, [](Bar& b) { b.t = -300; }, "Zeit -300 liegt außerhalb von 1970 bis 2106", true, false},
      {"time beyond any unit", 2, [](Bar& b) { b.t = 9000000000000000000; }, "Zeit 9e+18 liegt außerhalb von 1970 bis 2106", true,
       false},
  };
  for (const Case& c : cases) {
    Series bars = kBars;
    // Each case spoils its own copy, so kBars stays intact for the next case.
    c.spoil(bars[c.bar]);
    std::vector<std::pair<std::string, Bytes>> files;
    if (c.csv) {
      files.push_back({"CSV-Zeile " + std::to_string(c.bar + 2) + ": ", text(csvOf(bars))});
      // Wrapping in gzip must not change the reported location.
      files.push_back({"CSV-Zeile " + std::to_string(c.bar + 2) + ": ", gzipBytes(text(csvOf(bars)))});
    }
    if (c.v5m1) {
      files.push_back({"Kerze " + std::to_string(c.bar + 1) + ": ", writeV5M1(bars)});
      files.push_back({"Kerze " + std::to_string(c.bar + 1) + ": ", gzipBytes(writeV5M1(bars))});
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string path = write("bad" + std::to_string(i), files[i].second);
      const std::string msg = errorOf(path);
      EXPECT_NE(msg.find(path + ": " + files[i].first + c.fragment), std::string::npos)
          << c.name << " (file " << i << "): '" << msg << "'";
    }
  }
}

// A single zero byte after the last entry must be refused, and the message counts that 1 extra
// byte.
TEST_F(BarsFile, V5M1WithBytesAfterItsLastEntryIsRefused) {
  Bytes v5 = writeV5M1(kBars);
  v5.push_back(0);
  EXPECT_NE(errorOf(write("trailing", v5)).find("Intraday-Datei hat 1 Bytes nach dem Ende der Daten"), std::string::npos);
}

TEST_F(BarsFile, GzipBombsStopAtTheLimitWithAGermanMessage) {
  // 2 MiB of zeros pack into about 2 KB; with a 1 MiB limit the reader must stop, whatever the
  // size trailer claims (here: honest, then 3 GB).
  Bytes bomb = gzipBytes(Bytes(2 << 20, '0'));
  // 2 << 20 is 2 MiB of data against a 1 << 20 (1 MiB) limit, so decompression must stop partway
  // through.
  try {
    gunzipBytes(bomb, 1 << 20);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "gzip-Daten entpacken zu mehr als 1 MiB — mehr, als eine Kerzendatei enthalten kann; abgebrochen");
  }
  const Bytes small = gzipBytes(text(kCsv7));
  Bytes lying = small;
  const std::uint32_t claim = 3'000'000'000u;
  // Overwrites the last four bytes, the gzip trailer's size field, with a 3 GB claim; the reader
  // must report corruption instead of trusting the claim.
  std::memcpy(lying.data() + lying.size() - 4, &claim, 4);
  EXPECT_NE(errorOf(write("lying", lying)).find("Beschädigte gzip-Daten"), std::string::npos);
}

TEST_F(BarsFile, MissingFileOrDirectory) {
  // A missing path and a directory get different exact messages, each ending with the path.
  EXPECT_EQ(errorOf((dir / "nope.csv").string()), "Datei nicht gefunden: " + (dir / "nope.csv").string());
  EXPECT_EQ(errorOf(dir.string()), "Keine reguläre Datei: " + dir.string());
}

}  // namespace
}  // namespace lodrin
