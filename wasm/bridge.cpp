// JSON-in/JSON-out surface of the core for the web app. Every request is one JSON object with an
// "op" and its arguments; every answer is {"ok": value} or {"error": "German message"}. The
// operations live with their domain (wasm/<domain>_ops.cpp, listed in ops.h); this file holds the
// dispatcher, the module's one series registry and its bar handles. In the engine worker the
// registry is the page's; the main thread's instance only uses the configuration rules and the
// built-in 4-hour span.
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "core/data/builtin_dataset.h"
#include "core/data/v5m1.h"
#include "core/engine/result.h"
#include "core/json/json_errors.h"
#include "wasm/ops.h"

namespace lodrin::bridge {
namespace {

// Series handed to the main thread by handle; research calls name bars they were given. Only the
// most recent handles are kept: a handle older than that belongs to a superseded run.
class Handles {
 public:
  int add(SharedSeries s, std::string timeframe) {
    const int id = next_++;
    entries_[id] = {std::move(s), std::move(timeframe)};
    while (entries_.size() > kKeep) entries_.erase(entries_.begin());
    return id;
  }
  SharedSeries get(int id) const {
    const auto it = entries_.find(id);
    if (it == entries_.end()) throw std::runtime_error("Die Kerzen dieses Laufs sind nicht mehr vorhanden.");
    return it->second.bars;
  }

 private:
  static constexpr std::size_t kKeep = 16;
  struct Entry {
    SharedSeries bars;
    std::string timeframe;
  };
  std::map<int, Entry> entries_;
  int next_ = 1;
};

struct State {
  SeriesRegistry registry{[] { return base4h(); }, intradayFileEnds()};
  Handles handles;
};

State& state() {
  static State s;  // the module instance's one registry, alive as long as the page
  return s;
}

const Operations& operations() {
  static const Operations all = [] {
    Operations joined;
    for (const auto domain : kDomains) joined.merge(domain());
    return joined;
  }();
  return all;
}

json dispatch(const json& req) {
  const std::string op = req.at("op").get<std::string>();
  const auto it = operations().find(op);
  if (it == operations().end()) throw std::invalid_argument("Unbekannte Engine-Operation: " + op);
  return it->second(req);
}

std::string answer;  // the last answer; valid until the next call

const char* reply(const std::function<json()>& work) {
  try {
    answer = json{{"ok", work()}}.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const json::exception& e) {
    answer = json{{"error", germanJsonError(e)}}.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception& e) {
    answer = json{{"error", std::string(e.what())}}.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (...) {
    answer = R"({"error":""})";
  }
  return answer.c_str();
}

}  // namespace

SeriesRegistry& registry() { return state().registry; }

json barsInfo(const SharedSeries& s, const std::string& timeframe) {
  const SeriesSpan span = barsSpan(*s);
  return {{"handle", state().handles.add(s, timeframe)},
          {"length", s->size()},
          {"first", span.start},
          {"last", span.end},
          {"timeframe", timeframe}};
}

SharedSeries handleBars(const json& handle) { return state().handles.get(handle.get<int>()); }

std::int64_t tradeFromArg(const json& req) {
  const auto it = req.find("from");
  if (it == req.end() || it->is_null()) return RunOptions{}.tradeFrom;
  if (!it->is_number_integer()) throw std::invalid_argument("Fensterbeginn „from“ muss eine ganze Zahl Sekunden sein.");
  return it->get<std::int64_t>();
}

BaseSeries baseArg(const json& req) {
  const auto base = parseBaseSeries(req.at("base").get<std::string>());
  if (!base) throw std::invalid_argument("Unbekannte Basisreihe: " + req.at("base").dump());
  return *base;
}

}  // namespace lodrin::bridge

extern "C" {

// One JSON request (UTF-8, NUL-terminated); returns the JSON answer.
const char* lodrin_call(const char* request) {
  return lodrin::bridge::reply([&] { return lodrin::bridge::dispatch(lodrin::bridge::json::parse(request)); });
}

// Decodes a V5M1 file from `size` bytes at `bytes` into base series 1 (5m) or 2 (1m).
const char* lodrin_decode_v5m1(int base, const std::uint8_t* bytes, int size) {
  return lodrin::bridge::reply([&]() -> lodrin::bridge::json {
    const auto which = base == 2 ? lodrin::BaseSeries::M1 : lodrin::BaseSeries::M5;
    auto s = lodrin::bridge::registry().install(
        which, lodrin::readV5M1(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size))));
    return {{"length", s->size()}};
  });
}

}
