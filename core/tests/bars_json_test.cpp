/*
 * Tests that barsFromJson reads a JSON list of bar objects into a Series and refuses bad input
 * with a std::runtime_error whose message starts with the bar's position. kGood holds two valid
 * bars, and withSecond replaces only the second, so every refusal is reported for bar 2 while the
 * first stays a valid predecessor for the time-order check. errorOf turns a refusal into its
 * message text.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/json/bars_json.h"

namespace lodrin {
namespace {

using nlohmann::json;

const json kGood = json::parse(R"([
  {"t": 1704067200, "o": 10, "h": 12, "l": 9, "c": 11, "v": 5, "f": 0.0001},
  {"t": 1704067500, "o": 11, "h": 13, "l": 10, "c": 12}
])");

// Returns the empty string when the list is accepted; only std::runtime_error is caught, so any
// other exception leaves the test.
std::string errorOf(const json& bars) {
  try {
    barsFromJson(bars);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// The second bar replaced by `bar`.
json withSecond(const char* bar) {
  json bars = kGood;
  bars[1] = json::parse(bar);
  return bars;
}

TEST(BarsJson, ReadsRecordsWithOptionalVolumeAndFunding) {
  const Series bars = barsFromJson(kGood);
  ASSERT_EQ(bars.size(), 2u);
  // The second record has no "v" or "f", so volume and funding read as 0, and the round trip
  // through barsToJson gives back the same Series.
  EXPECT_EQ(bars[0], (Bar{1704067200, 10, 12, 9, 11, 5, 0.0001}));
  EXPECT_EQ(bars[1], (Bar{1704067500, 11, 13, 10, 12, 0, 0}));
  EXPECT_EQ(barsFromJson(barsToJson(bars)), bars);
}

TEST(BarsJson, EveryBadBarIsRefusedWithItsNumber) {
  struct Row {
    const char* bar;
    std::string message;
  };
  // The row with time 1704067200 repeats the first bar's time, so times must strictly increase,
  // not merely not fall.
  const std::vector<Row> rows = {
      {R"({"t": 1704067500.5, "o": 11, "h": 13, "l": 10, "c": 12})", "Kerze 2: Zeit 1704067500.5 ist keine ganze Zahl von Sekunden"},
      {R"({"t": 1704067500000, "o": 11, "h": 13, "l": 10, "c": 12})", "Kerze 2: Zeiten sehen nach Millisekunden aus — erwartet werden Sekunden"},
      {R"({"t": 1e300, "o": 11, "h": 13, "l": 10, "c": 12})", "Kerze 2: Zeit 1e+300 liegt außerhalb von 1970 bis 2106 (Sekunden seit 1970)"},
      {R"({"t": 18446744073709551615, "o": 11, "h": 13, "l": 10, "c": 12})", "Kerze 2: Zeit 1.844674407e+19 liegt außerhalb"},
      {R"({"t": -60, "o": 11, "h": 13, "l": 10, "c": 12})", "Kerze 2: Zeit -60 liegt außerhalb von 1970 bis 2106"},
      {R"({"t": "1704067500", "o": 11, "h": 13, "l": 10, "c": 12})", "Kerze 2: Zeit fehlt oder ist keine Zahl"},
      {R"({"t": 1704067500, "h": 13, "l": 10, "c": 12})", "Kerze 2: Feld „o“ fehlt"},
      {R"({"t": 1704067500, "o": "11", "h": 13, "l": 10, "c": 12})", "Kerze 2: Feld „o“ ist keine Zahl"},
      {R"({"t": 1704067500, "o": 11, "h": 13, "l": 10, "c": 12, "v": -5})", "Kerze 2: Volumen -5 ist negativ"},
      {R"({"t": 1704067200, "o": 11, "h": 13, "l": 10, "c": 12})", "Kerze 2: Zeit 1704067200 liegt nicht nach der Zeit der vorigen Kerze (1704067200)"},
      {R"({"t": 1704067500, "o": 11, "h": 9, "l": 10, "c": 12})", "Kerze 2: Hoch 9 liegt unter Tief 10"},
      {R"([1704067500, 11, 13, 10, 12])", "Kerze 2: keine Kerze (Objekt mit t, o, h, l, c erwartet)"},
  };
  for (const Row& r : rows) {
    const std::string msg = errorOf(withSecond(r.bar));
    // rfind at position 0 is a prefix test, so a row may give only the start of the message, as
    // the row for the largest unsigned time does.
    EXPECT_EQ(msg.rfind(r.message, 0), 0u) << r.bar << " → " << msg;
  }
  // A top-level object is refused before any bar is read, so this message carries no bar number.
  EXPECT_EQ(errorOf(json::object()), "Kerzen müssen als Liste übergeben werden");
}

}  // namespace
}  // namespace lodrin
