/*
 * Parses a JSON array of bar objects into a Series and writes a Series back as such an array. Each
 * element must be an object whose time t and fields o, h, l and c are numbers, while v and f read
 * as 0 when absent or null. Any fault throws std::runtime_error whose message begins with
 * barLabel(i). checkBars runs on the whole series only after every bar has been read.
 */
#include "core/json/bars_json.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/data/bar_check.h"

namespace lodrin {
namespace {

using nlohmann::json;

[[noreturn]] void fail(std::size_t i, const std::string& what) {
  throw std::runtime_error(barLabel(i) + ": " + what);
}

double field(const json& b, std::size_t i, const char* key, bool required) {
  const auto it = b.find(key);
  if (it == b.end() || it->is_null()) {
    if (required) fail(i, std::string("Feld „") + key + "“ fehlt");
    return 0;
  }
  if (!it->is_number()) fail(i, std::string("Feld „") + key + "“ ist keine Zahl");
  return it->get<double>();
}

std::int64_t openTime(const json& b, std::size_t i) {
  const auto it = b.find("t");
  if (it == b.end() || !it->is_number()) fail(i, "Zeit fehlt oder ist keine Zahl");
  // An unsigned value is compared with kLastBarTime before the signed cast, so a value above the
  // int64 range cannot wrap negative.
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    // The value becomes a double only to build the message.
    if (u > static_cast<std::uint64_t>(kLastBarTime)) fail(i, *barTimeFault(static_cast<double>(u)));
    return static_cast<std::int64_t>(u);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  // A float: checked as a number before it is ever converted, so no value can overflow the cast.
  const double t = it->get<double>();
  if (auto f = barTimeFault(t)) fail(i, *f);
  // Whole seconds only: 1700000000.0 passes, 1.5 throws.
  if (t != std::trunc(t)) fail(i, "Zeit " + it->dump() + " ist keine ganze Zahl von Sekunden");
  return static_cast<std::int64_t>(t);
}

Bar barFromJson(const json& b, std::size_t i) {
  if (!b.is_object()) fail(i, "keine Kerze (Objekt mit t, o, h, l, c erwartet)");
  return Bar{openTime(b, i), field(b, i, "o", true), field(b, i, "h", true), field(b, i, "l", true),
             field(b, i, "c", true), field(b, i, "v", false), field(b, i, "f", false)};
}

}  // namespace

Series barsFromJson(const json& bars) {
  if (!bars.is_array()) throw std::runtime_error("Kerzen müssen als Liste übergeben werden");
  Series out;
  out.reserve(bars.size());
  for (std::size_t i = 0; i < bars.size(); ++i) out.push_back(barFromJson(bars[i], i));
  checkBars(out, barLabel);
  return out;
}

json barsToJson(const Series& bars) {
  json arr = json::array();
  for (const Bar& b : bars) arr.push_back({{"t", b.t}, {"o", b.o}, {"h", b.h}, {"l", b.l}, {"c", b.c}, {"v", b.v}, {"f", b.f}});
  return arr;
}

}  // namespace lodrin
