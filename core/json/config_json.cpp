#include "core/json/config_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/data/timeframe.h"
#include "core/engine/config.h"
#include "core/json/json_number.h"

namespace lodrin {
namespace {

using nlohmann::json;

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

template <class T>
bool hasExpectedType(const json& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value.is_boolean();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value.is_string();
  } else {
    return value.is_number();  // double and the optional legacy number
  }
}

template <class T>
using MemberType = std::remove_cvref_t<T>;

// Lays every field of `record` that has the expected type over `cfg`; others leave it unchanged.
void overlayFields(StrategyConfig& cfg, const json& record) {
  forEachField([&](const char* name, auto member) {
    using T = MemberType<decltype(cfg.*member)>;
    const auto it = record.find(name);
    if (it == record.end()) return;
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      if (it->is_number()) cfg.*member = it->template get<double>();
    } else {
      if (hasExpectedType<T>(*it)) cfg.*member = it->template get<T>();
    }
  });
}

// Switches of a legacy record (one whose useEma is not a boolean), derived from its kind.
void applyLegacyMapping(StrategyConfig& c) {
  const std::string kind = c.kind.empty() ? "ema_cross" : c.kind;
  c.useEma = kind == "ema_cross";
  c.useRsi = kind == "rsi_reversion";
  c.useDonchian = kind == "donchian";
  c.useMacd = kind == "macd";
  c.useVwap = kind == "vwap_adx";
  c.useCvd = kind == "vp_cvd";
  c.useVp = kind == "vp_cvd";
  c.useFib = kind == "fib_ema";
  c.usePa = kind == "pa_qm";
  c.useTrend = kind != "vwap_adx" && kind != "vp_cvd";
  c.useAdx = c.adxMin > 0 || kind == "vwap_adx";  // a missing adxMin (NaN) is not > 0
  c.useAtr = true;
}

bool isLegacyRecord(const json& record) {
  const auto it = record.find("useEma");
  return it == record.end() || !it->is_boolean();
}

const char* germanTypeName(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "ein Wahrheitswert";
    case json::value_t::string: return "ein Text";
    case json::value_t::array: return "eine Liste";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "eine Zahl";
    default: return "kein JSON-Objekt";
  }
}

}  // namespace

json configToJson(const StrategyConfig& cfg) {
  json out = json::object();
  forEachField([&](const char* name, auto member) {
    using T = MemberType<decltype(cfg.*member)>;
    const T& value = cfg.*member;
    if constexpr (std::is_same_v<T, double>) {
      out[name] = jsonNumber(value);
    } else if constexpr (std::is_same_v<T, std::optional<double>>) {
      if (value) out[name] = jsonNumber(*value);
    } else {
      out[name] = value;
    }
  });
  return out;
}

void appendConfigJson(std::string& out, const StrategyConfig& cfg) {
  const auto appendNumber = [&](double value) {
    const json v = jsonNumber(value);
    if (v.is_number_integer()) {
      char buf[24];
      const auto end = std::to_chars(buf, buf + sizeof buf, v.get<std::int64_t>()).ptr;
      out.append(buf, end);
    } else {
      out += v.dump();  // null, or the shortest round-trip form of a fraction
    }
  };
  out += '{';
  bool first = true;
  forEachField([&](const char* name, auto member) {
    using T = MemberType<decltype(cfg.*member)>;
    const T& value = cfg.*member;
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      if (!value) return;
    }
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;
    out += "\":";
    if constexpr (std::is_same_v<T, double>) {
      appendNumber(value);
    } else if constexpr (std::is_same_v<T, std::optional<double>>) {
      appendNumber(*value);
    } else if constexpr (std::is_same_v<T, bool>) {
      out += value ? "true" : "false";
    } else {
      out += json(value).dump(-1, ' ', false, json::error_handler_t::replace);
    }
  });
  out += '}';
}

void checkConfigRecord(const json& record) {
  if (!record.is_object()) {
    throw std::runtime_error(std::string("Ungültige Strategie-Konfiguration: erwartet ein JSON-Objekt, erhalten ") +
                             germanTypeName(record) + ".");
  }
  if (record.empty()) return;
  int known = 0;
  int fitting = 0;
  int wrong = 0;
  forEachField([&](const char* name, auto member) {
    using T = MemberType<decltype(std::declval<StrategyConfig&>().*member)>;
    const auto it = record.find(name);
    if (it == record.end()) return;
    ++known;
    if (hasExpectedType<T>(*it)) {
      ++fitting;
    } else if (!it->is_null()) {
      ++wrong;
    }
  });
  if (known == 0) {
    throw std::runtime_error("Ungültige Strategie-Konfiguration: keines ihrer Felder ist vorhanden.");
  }
  if (fitting == 0 && wrong > 0) {
    throw std::runtime_error("Ungültige Strategie-Konfiguration: kein Feld hat einen gültigen Wert.");
  }
}

StrategyConfig normalizeConfig(const json& record) {
  checkConfigRecord(record);
  // Numbers start as missing (NaN) so that each field's rule sees what the record holds; the
  // higher timeframe starts empty so that it follows the record's timeframe.
  StrategyConfig c = baseConfig();
  forEachField([&](const char*, auto member) {
    using T = MemberType<decltype(c.*member)>;
    if constexpr (std::is_same_v<T, double>) c.*member = kMissing;
  });
  c.htfTimeframe.clear();
  c.feeBps.reset();
  overlayFields(c, record);

  if (std::isnan(c.feePct)) c.feePct = feePercent(c);
  if (isLegacyRecord(record)) applyLegacyMapping(c);
  c = applyFieldRules(c);

  // Fields without a rule pass unchanged; missing ones are completed from the base record.
  const StrategyConfig base = baseConfig();
  forEachField([&](const char*, auto member) {
    using T = MemberType<decltype(c.*member)>;
    if constexpr (std::is_same_v<T, double>) {
      if (std::isnan(c.*member)) c.*member = base.*member;
    }
  });
  return clampStop(c);
}

StrategyConfig completeConfig(const json& record) {
  checkConfigRecord(record);
  StrategyConfig c = baseConfig();
  c.feeBps.reset();
  overlayFields(c, record);

  // Fee rule on the stored values: a feePct that is not a number does not count.
  StrategyConfig fee = c;
  const auto stored = record.find("feePct");
  fee.feePct = stored != record.end() && stored->is_number() ? stored->get<double>() : 0;
  c.feePct = feePercent(fee);

  // Old stored strategies name their family only by kind; without the mapping they would load as
  // the base EMA cross. Switches the record does store keep their value here, so a partial record
  // (a hand-written file with "useAtr": false but no useEma) is not silently turned into ATR stops.
  if (isLegacyRecord(record)) {
    applyLegacyMapping(c);
    overlayFields(c, record);
  }

  const std::string fallbackHtf = defaultHtf(c.timeframe);
  if (c.htfTimeframe.empty()) c.htfTimeframe = fallbackHtf;
  if (c.useHtfBias) {
    bool longer = false;
    for (const auto& tf : higherTimeframes(c.timeframe)) longer = longer || tf == c.htfTimeframe;
    if (!longer) c.htfTimeframe = fallbackHtf;
  }

  c = clampStop(c);
  // Locks: the overlay already keeps them closed unless stored exactly false.
  return c;
}

StrategyConfig completeConfigText(std::string_view text) {
  json record = json::parse(text.begin(), text.end(), nullptr, false);
  if (record.is_discarded()) {
    throw std::runtime_error("Ungültige Strategie-Konfiguration: der Text ist kein gültiges JSON.");
  }
  return completeConfig(record);
}

}  // namespace lodrin
