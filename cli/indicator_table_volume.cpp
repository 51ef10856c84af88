// The volume, level and structure indicators of the `indicator` command, with their parameters
// and defaults. Signal arrays are printed as numbers; text labels have no entry.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/indicator_table.h"
#include "core/indicators/fibonacci.h"
#include "core/indicators/liquidity_sweep.h"
#include "core/indicators/market_structure.h"
#include "core/indicators/oscillators.h"
#include "core/indicators/price_action.h"
#include "core/indicators/swings.h"
#include "core/indicators/volume.h"
#include "core/indicators/volume_profile.h"

namespace lodrin::cli {
namespace {

using Vec = std::vector<double>;


// Each int8_t signal value becomes the same number as a double, one to one, so the value prints as
// a number.
Vec numbers(const std::vector<std::int8_t>& signal) { return Vec(signal.begin(), signal.end()); }

// A profile yields three members that each hold a single value rather than a per-bar series.
IndicatorOutput levels(const ProfileLevels& p) {
  return {{{"poc", {p.poc}}, {"vah", {p.vah}}, {"val", {p.val}}}};
}

// A whole number of bars from a finite parameter, kept inside the range of std::int64_t.
std::int64_t clampedIndex(double x) {
  // 9e18 lies below the int64 maximum of about 9.22e18, so the clamped cast cannot overflow: 1e20
  // becomes 9e18. Fractions truncate toward zero, so 3.7 gives 3 and -2.5 gives -2.
  constexpr double limit = 9e18;
  return static_cast<std::int64_t>(x < -limit ? -limit : x > limit ? limit : x);
}

// A bar index parameter; without it the last bar.
std::int64_t barIndex(const Columns& k, const IndicatorParams& p, const std::string& key) {
  // An absent or empty value means the last bar, which is size minus 1, or -1 when there are no
  // bars. A given index is not checked against the bar count here.
  if (p.text(key, "").empty()) return k.lastIndex();
  return clampedIndex(p.number(key, 0));
}

// The MACD histogram named by the parameter `hist`: "none" or "macd" (12, 26, 9).
Vec histogram(const Columns& k, const IndicatorParams& p) {
  // The default "none" yields an empty vector, which is what marketStructure receives when no
  // histogram is wanted. "macd" always uses close with fixed lengths 12, 26 and 9.
  const std::string name = p.text("hist", "none");
  if (name == "none") return {};
  if (name == "macd") return macd(k.c, 12, 26, 9).hist;
  throw std::runtime_error("Parameter hist: \u201e" + name + "\u201c ist weder none noch macd.");
}

void addVolume(IndicatorTable& table) {
  table["utcDay"] = [](const Series& bars, const IndicatorParams&) {
    Vec days;
    // Reads the bars directly, without building Columns, and converts each bar's utcDay(b.t)
    // result to a double.
    for (const Bar& b : bars) days.push_back(static_cast<double>(utcDay(b.t)));
    return IndicatorOutput{{{"utcDay", std::move(days)}}};
  };
  table["vwap"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // The window defaults to 0 and is passed on unchanged. Whatever 0 means is decided inside
    // vwap.
    return IndicatorOutput{{{"vwap", vwap(k.t, k.h, k.l, k.c, k.v, p.number("window", 0))}}};
  };
  // Without `index` the delta of every bar.
  table["barDelta"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    Vec out;
    // Without "index" it returns one delta per bar. With it, exactly one value comes out: NaN when
    // the index lies outside [0, size). The range test runs on the double before the cast, so
    // negative or huge values never reach size_t. With 3 bars, 2.9 truncates to bar 2.
    if (p.text("index", "").empty()) {
      for (std::size_t i = 0; i < k.c.size(); ++i) out.push_back(barDelta(k.o, k.h, k.l, k.c, k.v, i));
    } else {
      const double i = p.number("index", 0);
      const bool inside = i >= 0 && i < static_cast<double>(k.c.size());
      out.push_back(inside ? barDelta(k.o, k.h, k.l, k.c, k.v, static_cast<std::size_t>(i)) : NAN);
    }
    return IndicatorOutput{{{"barDelta", std::move(out)}}};
  };
  table["cvd"] = [](const Series& bars, const IndicatorParams&) {
    const Columns k(bars);
    CvdSeries r = cvd(k.o, k.h, k.l, k.c, k.v);
    return IndicatorOutput{{{"cvd", std::move(r.cvd)}, {"delta", std::move(r.delta)}}};
  };
  table["relativeVolume"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    return IndicatorOutput{{{"relativeVolume", relativeVolume(k.v, p.number("length", 20))}}};
  };
}

void addProfiles(IndicatorTable& table) {
  table["volumeProfile"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // The defaults are first 0 and last the final bar, so without parameters the profile spans the
    // whole series; share defaults to 0.7. Both indices are only clamped into int64 here.
    const std::int64_t first = clampedIndex(p.number("first", 0));
    const std::int64_t last = barIndex(k, p, "last");
    return levels(volumeProfile(k.h, k.l, k.c, k.v, first, last, p.number("share", 0.7)));
  };
  table["volumeProfileSeries"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // lookback defaults to 0 and share to 0.7, and both are passed on as doubles.
    ProfileSeries r = volumeProfileSeries(k.t, k.h, k.l, k.c, k.v, p.number("lookback", 0),
                                          p.number("share", 0.7));
    return IndicatorOutput{
        {{"poc", std::move(r.poc)}, {"vah", std::move(r.vah)}, {"val", std::move(r.val)}}};
  };
  table["volumeProfileAt"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // Without "index", the profile is taken at the last bar.
    const std::int64_t index = barIndex(k, p, "index");
    return levels(volumeProfileAt(k.t, k.h, k.l, k.c, k.v, index, p.number("lookback", 0),
                                  p.number("share", 0.7)));
  };
}

void addStructure(IndicatorTable& table) {
  table["swings"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    SwingSeries s = swings(k.h, k.l, p.number("strength", 5));
    return IndicatorOutput{{{"swingLow", std::move(s.swingLow)}, {"swingHigh", std::move(s.swingHigh)}}};
  };
  // The close's position in the last confirmed swing range and the nearest Fibonacci level.
  table["fibPosition"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // Swings are computed once over all bars. Each close is then placed against the same bar's
    // swingLow and swingHigh.
    const SwingSeries s = swings(k.h, k.l, p.number("strength", 5));
    Vec position, level;
    for (std::size_t i = 0; i < k.c.size(); ++i) {
      position.push_back(fibPosition(k.c[i], s.swingLow[i], s.swingHigh[i]));
      // nearestFibLevel receives the position scaled by 100, so a position of 0.5 passes 50.
      level.push_back(nearestFibLevel(position.back() * 100));
    }
    return IndicatorOutput{{{"fibPosition", std::move(position)}, {"nearestFibLevel", std::move(level)}}};
  };
  table["priceAction"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // The defaults are strength 5 and tolerance 0.4. qml, iqml and compress are moved as they are,
    // while the int8_t signals go through numbers().
    PriceActionSignals r =
        priceAction(k.o, k.h, k.l, k.c, p.number("strength", 5), p.number("tolerance", 0.4));
    return IndicatorOutput{{{"qml", std::move(r.qml)},
                            {"iqml", std::move(r.iqml)},
                            {"longSig", numbers(r.longSig)},
                            {"shortSig", numbers(r.shortSig)},
                            {"compress", std::move(r.compress)},
                            {"tag", numbers(r.tag)}}};
  };
  // `rsi` is the RSI length of the divergences (0: none); `hist` is none or macd.
  table["marketStructure"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // The default 0, or any value not above 0, leaves the oscillator empty, so no RSI divergences
    // are computed. A positive value takes the RSI of close with that length.
    const double rsiLength = p.number("rsi", 0);
    const Vec osc = rsiLength > 0 ? rsi(k.c, rsiLength) : Vec{};
    const Vec hist = histogram(k, p);
    StructureSignals r = marketStructure(k.o, k.h, k.l, k.c, osc, hist, p.number("strength", 5));
    return IndicatorOutput{{{"bos", numbers(r.bos)},
                            {"choch", numbers(r.choch)},
                            {"fvgL", numbers(r.fvgL)},
                            {"fvgS", numbers(r.fvgS)},
                            {"brL", numbers(r.brL)},
                            {"brS", numbers(r.brS)},
                            {"divL", numbers(r.divL)},
                            {"divS", numbers(r.divS)}}};
  };
  table["liquiditySweep"] = [](const Series& bars, const IndicatorParams& p) {
    const Columns k(bars);
    // The tolerance defaults to 0.15. The members long_ and short_ are published as "long" and
    // "short".
    SweepSignals r = liquiditySweep(k.h, k.l, k.c, p.number("tolerance", 0.15));
    return IndicatorOutput{{{"long", numbers(r.long_)}, {"short", numbers(r.short_)}}};
  };
}

}  // namespace

void addVolumeIndicators(IndicatorTable& table) {
  // Each adder assigns through table[...], so a name set twice would keep the later function. The
  // names across these three adders are all distinct.
  addVolume(table);
  addProfiles(table);
  addStructure(table);
}

}  // namespace lodrin::cli
