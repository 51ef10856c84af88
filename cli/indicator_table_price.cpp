// The price and momentum indicators of the `indicator` command, with their parameters and defaults.
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/indicator_table.h"
#include "core/indicators/extremes.h"
#include "core/indicators/heikin_ashi.h"
#include "core/indicators/moving_average.h"
#include "core/indicators/on_balance_volume.h"
#include "core/indicators/oscillators.h"
#include "core/indicators/trend.h"
#include "core/indicators/volatility.h"

namespace lodrin::cli {
namespace {

using Vec = std::vector<double>;


// The column named by the parameter `source` (open, high, low, close, volume).
Vec source(const Columns& k, const IndicatorParams& p, const std::string& fallback) {
  // Each branch returns a copy of the chosen column and leaves k untouched. The comparison is
  // exact, so a name such as "Close" or " close" is not accepted and throws the German error
  // below.
  const std::string name = p.text("source", fallback);
  if (name == "open") return k.o;
  if (name == "high") return k.h;
  if (name == "low") return k.l;
  if (name == "close") return k.c;
  if (name == "volume") return k.v;
  throw std::runtime_error("Parameter source: \u201e" + name +
                           "\u201c ist keine Spalte (open, high, low, close, volume).");
}

// A list of numbers separated by commas or semicolons; empty text is an empty list.
Vec numberList(const IndicatorParams& p, const std::string& key, const std::string& fallback) {
  // The separator is chosen once for the whole text. If any semicolon appears, commas are not
  // separators, so "1,5;2" splits into "1,5" and "2", and number() sees "1,5" whole. Without a
  // semicolon, "400,600" splits at the comma.
  const std::string text = p.text(key, fallback);
  Vec out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, text.find(';') != std::string::npos ? ';' : ',')) {
    // Empty or all-space items are skipped, so "400,,600" and a trailing comma still give two
    // numbers.
    if (item.find_first_not_of(' ') == std::string::npos) continue;
    // Each item is parsed through a throwaway IndicatorParams, so it gets the same checks and
    // error as a single parameter. The fallback 0 is never used because the key is always set.
    IndicatorParams one;
    one.values[key] = item;
    out.push_back(one.number(key, 0));
  }
  return out;
}

// Wraps one series as an output with a single member. Every caller here passes the same name as
// its table key.
IndicatorOutput one(const std::string& name, Vec series) {
  return {{{name, std::move(series)}}};
}

// An indicator of one column and one length.
template <class Fn>
IndicatorFn singleSeries(const std::string& name, const std::string& defaultSource,
                         double defaultLength, Fn fn) {
  // name, defaultSource, defaultLength and fn are captured by copy because the lambda outlives
  // this call. It reads the parameters "source" and "length".
  return [=](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    const Vec values = source(k, p, defaultSource);
    // The length reaches fn as a double, unrounded, so any rounding of a value such as 14.5
    // happens inside the indicator function.
    return one(name, fn(values, p.number("length", defaultLength)));
  };
}

}  // namespace

void addPriceIndicators(IndicatorTable& table) {
  // Defaults differ: rma and rsi use length 14, the others 20. highest reads the high column and
  // lowest the low column by default; all the others read close.
  table["ema"] = singleSeries("ema", "close", 20, [](const Vec& v, double n) { return ema(v, n); });
  table["rma"] = singleSeries("rma", "close", 14, [](const Vec& v, double n) { return rma(v, n); });
  table["sma"] = singleSeries("sma", "close", 20, [](const Vec& v, double n) { return sma(v, n); });
  table["stdev"] =
      singleSeries("stdev", "close", 20, [](const Vec& v, double n) { return stdev(v, n); });
  table["highest"] =
      singleSeries("highest", "high", 20, [](const Vec& v, double n) { return highest(v, n); });
  table["lowest"] =
      singleSeries("lowest", "low", 20, [](const Vec& v, double n) { return lowest(v, n); });
  table["rsi"] = singleSeries("rsi", "close", 14, [](const Vec& v, double n) { return rsi(v, n); });

  // trueRange, heikinAshi, waveTrend and obv read no parameter at all.
  table["trueRange"] = [](const Series& bars, const IndicatorParams&) {
    const Columns k(bars);
    return one("trueRange", trueRange(k.h, k.l, k.c));
  };
  table["atr"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    return one("atr", atr(k.h, k.l, k.c, p.number("length", 14)));
  };
  // Returns all three adxDmi series. The "adx" entry below yields only the adx line, with the same
  // length default of 14.
  table["adxDmi"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    AdxDmi r = adxDmi(k.h, k.l, k.c, p.number("length", 14));
    return IndicatorOutput{
        {{"adx", std::move(r.adx)}, {"plusDi", std::move(r.plusDi)}, {"minusDi", std::move(r.minusDi)}}};
  };
  table["adx"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    return one("adx", adx(k.h, k.l, k.c, p.number("length", 14)));
  };
  table["macd"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // Reads fast, slow and signal with defaults 12, 26 and 9, always on close, because macd has no
    // source parameter.
    Macd m = macd(k.c, p.number("fast", 12), p.number("slow", 26), p.number("signal", 9));
    return IndicatorOutput{
        {{"line", std::move(m.line)}, {"signal", std::move(m.signal)}, {"hist", std::move(m.hist)}}};
  };
  table["heikinAshi"] = [](const Series& bars, const IndicatorParams&) {
    const Columns k(bars);
    HeikinAshi ha = heikinAshi(k.o, k.h, k.l, k.c);
    return IndicatorOutput{{{"o", std::move(ha.o)},
                            {"h", std::move(ha.h)},
                            {"l", std::move(ha.l)},
                            {"c", std::move(ha.c)}}};
  };
  table["bollinger"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // Of the multi-member indicators here, only bollinger honours "source" (default close). Its
    // defaults are length 20 and multiplier 2.
    Bollinger b =
        bollinger(source(k, p, "close"), p.number("length", 20), p.number("multiplier", 2));
    return IndicatorOutput{
        {{"mid", std::move(b.mid)}, {"upper", std::move(b.upper)}, {"lower", std::move(b.lower)}}};
  };
  table["supertrend"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // Its length parameter is named "period" rather than "length", with default 10 and multiplier
    // 3.
    Supertrend st =
        supertrend(k.h, k.l, k.c, p.number("period", 10), p.number("multiplier", 3));
    // dir is copied element by element into a double vector so it can sit beside the other double
    // members.
    return IndicatorOutput{{{"line", std::move(st.line)}, {"dir", Vec(st.dir.begin(), st.dir.end())}}};
  };
  table["cci"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    return one("cci", cci(k.h, k.l, k.c, p.number("length", 20)));
  };
  table["stochastic"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    Stochastic s = stochastic(k.h, k.l, k.c, p.number("length", 14));
    return IndicatorOutput{{{"k", std::move(s.k)}, {"d", std::move(s.d)}}};
  };
  table["waveTrend"] = [](const Series& bars, const IndicatorParams&) {
    const Columns k(bars);
    WaveTrend w = waveTrend(k.h, k.l, k.c);
    return IndicatorOutput{{{"wt1", std::move(w.wt1)}, {"wt2", std::move(w.wt2)}}};
  };
  table["obv"] = [](const Series& bars, const IndicatorParams&) {
    const Columns k(bars);
    return one("obv", obv(k.c, k.v));
  };
  table["emaEnsembleShare"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    return one("emaEnsembleShare",
               emaEnsembleShare(k.c, numberList(p, "lengths", "400,600,800,1000,1200")));
  };
}

}  // namespace lodrin::cli
