#include "core/engine/signals.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/engine/signal_families.h"
#include "core/indicators/percent.h"

namespace lodrin {
namespace {

bool finite(double x) { return std::isfinite(x); }

// Crossings of a over b between bar i − 1 and bar i (both comparisons always made: no branch).
template <class A, class B>
bool crossUp(const A& a, const B& b, std::size_t i) {
  return (a[i - 1] <= b[i - 1]) & (a[i] > b[i]);
}
template <class A, class B>
bool crossDown(const A& a, const B& b, std::size_t i) {
  return (a[i - 1] >= b[i - 1]) & (a[i] < b[i]);
}

// Whether every value is finite: x − x is 0 for a finite x and NaN for an infinite or NaN one.
template <class... X>
bool allFinite(X... x) {
  return ((x - x) + ...) == 0;
}

// The close column read as an array, so price and indicator crossings share one helper.
struct Closes {
  std::span<const Bar> bars;
  double operator[](std::size_t i) const { return bars[i].c; }
};

using namespace setup_bits;

// Branch-free: all ones or none of `bits`.
SetupBits when(bool condition, SetupBits bits) { return static_cast<SetupBits>(-static_cast<unsigned>(condition) & bits); }

constexpr SetupBits kBothSides = kLongOk | kShortOk;

// The sides a state agrees with.
SetupBits sides(bool longSide, bool shortSide) { return when(longSide, kLongOk) | when(shortSide, kShortOk); }

// Trigger bits of a family that fired long and/or short.
SetupBits fired(RegimeGroup group, bool longSide, bool shortSide) {
  const SetupBits longGroup =
      group == RegimeGroup::Trend ? kTrendLong : group == RegimeGroup::Reversion ? kReversionLong : 0;
  const SetupBits shortGroup =
      group == RegimeGroup::Trend ? kTrendShort : group == RegimeGroup::Reversion ? kReversionShort : 0;
  return when(longSide, kLongTrigger | longGroup) | when(shortSide, kShortTrigger | shortGroup);
}

// The bars of one block [from, to) and their bits out[0 .. to − from). Once the gates have run,
// `survivors` lists the bars that may still give a setup, so the families' passes skip the rest
// without touching them; a block where every bar survives is walked directly.
class Block {
 public:
  static constexpr std::size_t kSize = 512;
  Block(std::size_t from, std::size_t to, SetupBits* out) : from_(from), to_(to), out_(out) {}

  // One rule over the bars that may still give a setup: `rule(i)` returns bits to add. A family
  // that rules a bar out sets kNoSetup, and the later passes add nothing to such a bar. The rules
  // run on every listed bar without a branch around them (they are pure and read inside the
  // series), so a pass is one straight loop.
  template <class Rule>
  void addBits(Rule rule) {
    each([&](std::size_t i, SetupBits& b) { b |= rule(i) & open(b); });
  }
  // One gate, before the survivors are listed: `admits(i)` returns which of kLongOk / kShortOk
  // stay. A bar already ruled out stays so, whatever its other bits.
  template <class Gate>
  void keepBits(Gate admits) {
    for (std::size_t i = from_; i < to_; ++i)
      out_[i - from_] &= static_cast<SetupBits>(~(kLongOk | kShortOk) | admits(i));
  }
  // A gate that rules whole bars out (`rule(i)` returns kNoSetup or 0), before the survivors.
  template <class Rule>
  void gateBits(Rule rule) {
    for (std::size_t i = from_; i < to_; ++i) out_[i - from_] |= rule(i);
  }
  // After the gates: a bar no side is admitted on gives no setup; the others are listed.
  void listSurvivors() {
    survivors_ = 0;
    for (std::size_t i = from_; i < to_; ++i) {
      SetupBits& b = out_[i - from_];
      b = (b & (kLongOk | kShortOk)) ? b : kNoSetup;
      live_[survivors_] = static_cast<std::uint16_t>(i - from_);
      survivors_ += !(b & kNoSetup);
    }
    dense_ = survivors_ == to_ - from_;
  }
  // State agreement on the listed bars: `keep(i)` returns which of kLongOk / kShortOk stay. A bar
  // left without a side (or ruled out) leaves the list, so each agreement pass and every trigger
  // after them visit fewer bars.
  template <class Keep>
  void agree(Keep keep) {
    std::size_t kept = 0;
    each([&](std::size_t i, SetupBits& b) {
      b &= static_cast<SetupBits>(~kBothSides | keep(i));
      live_[kept] = static_cast<std::uint16_t>(i - from_);
      kept += !(b & kNoSetup) && (b & kBothSides);
    });
    dense_ = dense_ && kept == survivors_;
    survivors_ = kept;
  }
  // The crossing rule of the EMA cross and the MACD: `up` where a crosses above b between bar i − 1
  // and bar i, `down` where it crosses below, kNoSetup where any of the four values is not finite.
  // Walking a dense block, a bar's values and comparisons carry over to the next bar, so each value
  // is read and tested once.
  void addCrossBits(const double* a, const double* b, SetupBits up, SetupBits down) {
    if (!dense_) {
      addBits([a, b, up, down](std::size_t i) {
        if (!allFinite(a[i - 1], a[i], b[i - 1], b[i])) return kNoSetup;
        return static_cast<SetupBits>(when(crossUp(a, b, i), up) | when(crossDown(a, b, i), down));
      });
      return;
    }
    bool wasFinite = allFinite(a[from_ - 1], b[from_ - 1]);
    bool wasAtOrBelow = a[from_ - 1] <= b[from_ - 1], wasAtOrAbove = a[from_ - 1] >= b[from_ - 1];
    for (std::size_t i = from_; i < to_; ++i) {
      const double x = a[i], y = b[i];
      const bool isFinite = allFinite(x, y);
      const SetupBits crossed = (wasFinite & isFinite) ? static_cast<SetupBits>(when(wasAtOrBelow & (x > y), up) |
                                                                                when(wasAtOrAbove & (x < y), down))
                                                       : kNoSetup;
      SetupBits& bits = out_[i - from_];
      bits |= crossed & open(bits);
      wasFinite = isFinite;
      wasAtOrBelow = x <= y;
      wasAtOrAbove = x >= y;
    }
  }
  template <class Visit>
  void each(Visit visit) {
    if (dense_) {
      for (std::size_t i = from_; i < to_; ++i) visit(i, out_[i - from_]);
    } else {
      for (std::size_t k = 0; k < survivors_; ++k) {
        const std::size_t j = live_[k];
        visit(from_ + j, out_[j]);
      }
    }
  }
  SetupBits at(std::size_t i) const { return out_[i - from_]; }

  // All ones for a bar that may still give a setup, 0 for one ruled out.
  static SetupBits open(SetupBits b) { return static_cast<SetupBits>((b & kNoSetup) - 1u); }

 private:
  std::size_t from_, to_;
  SetupBits* out_;
  std::uint16_t live_[kSize];
  std::size_t survivors_ = 0;
  bool dense_ = true;
};

// A Fibonacci retracement touch on bar i for the levels of one side.
bool fibTouch(const Bar& b, double low, double range, double tolerance, std::span<const double> levels,
              bool longSide) {
  for (double level : levels) {
    const double price = low + level * range;
    if (longSide) {
      if (b.l <= price + tolerance && b.h >= price - tolerance && b.c >= price - tolerance && b.c > b.o)
        return true;
    } else {
      if (b.h >= price - tolerance && b.l <= price + tolerance && b.c <= price + tolerance && b.c < b.o)
        return true;
    }
  }
  return false;
}

bool paCodeCounts(const StrategyConfig& c, int code) {
  return (code == 1 && c.paQm) || (code == 2 && c.paFake) || (code == 3 && c.paFlip);
}

}  // namespace

EntryMode entryModeOf(const std::string& id) {
  if (id == "next_open") return EntryMode::NextOpen;
  if (id == "ema_touch") return EntryMode::EmaTouch;
  if (id == "ema_close") return EntryMode::EmaClose;
  return EntryMode::Unknown;
}

namespace {

// An opposite-exit rule that is a plain crossing of a over b: `up` where a crosses above b, `down`
// where it crosses below. Over a run of bars each bar's comparison carries over to the next.
struct CrossExit {
  const double* a;
  const double* b;
  SetupBits up, down;
  SetupBits operator()(std::size_t i) const {
    return static_cast<SetupBits>(when(crossUp(a, b, i), up) | when(crossDown(a, b, i), down));
  }
  // Adds the rule of the bars [from, to) (from ≥ 1) into out[0 .. to − from).
  void addTo(std::size_t from, std::size_t to, SetupBits* out) const {
    bool wasAtOrBelow = a[from - 1] <= b[from - 1], wasAtOrAbove = a[from - 1] >= b[from - 1];
    for (std::size_t i = from; i < to; ++i) {
      const double x = a[i], y = b[i];
      out[i - from] |= static_cast<SetupBits>(when(wasAtOrBelow & (x > y), up) | when(wasAtOrAbove & (x < y), down));
      wasAtOrBelow = x <= y;
      wasAtOrAbove = x >= y;
    }
  }
};

// Every switched-on family's opposite-exit rule, handed to `visit(rule)` in a fixed order: rule(i)
// (i ≥ 1) holds kExitLong when the family reports against a held long on bar i, kExitShort against
// a held short. The bar loop reads them from the block passes, oppositeSignal one bar at a time.
template <class Visit>
void forEachExitRule(const SignalInputs& in, Visit visit) {
  const StrategyConfig& c = in.cfg;
  const PreparedSeries& s = in.series;
  const std::span<const Bar> bars = in.bars;
  const Closes close{bars};
  // `exits(longExit, shortExit)`: the rule of each held side.
  auto exits = [](bool longExit, bool shortExit) { return when(longExit, kExitLong) | when(shortExit, kExitShort); };

  // A cross below reports against a held long, one above against a held short.
  const auto crossExit = [](const std::vector<double>& a, const std::vector<double>& b) {
    return CrossExit{a.data(), b.data(), kExitShort, kExitLong};
  };
  if (c.useEma) visit(crossExit(s.emaFast, s.emaSlow));
  if (c.useMacd) visit(crossExit(s.macdLine, s.macdSignal));
  if (c.useRsi) visit([&](std::size_t i) { return exits(s.rsi[i] >= 50, s.rsi[i] <= 50); });
  if (c.useDonchian)
    visit([&](std::size_t i) {
      const double mid = (s.donchianUpper[i] + s.donchianLower[i]) / 2;
      return exits(bars[i].c < mid, bars[i].c > mid);
    });
  if (c.useVwap)
    visit([&](std::size_t i) {
      return when(finite(s.vwap[i - 1]) && finite(s.vwap[i]),
                  exits(crossDown(close, s.vwap, i), crossUp(close, s.vwap, i)));
    });
  if (c.useCvd) visit(crossExit(s.cvd, s.cvdEma));
  if (c.useVp)
    visit([&](std::size_t i) {
      return when(finite(s.vpPoc[i]), exits(bars[i].c < s.vpPoc[i], bars[i].c > s.vpPoc[i]));
    });
  if (c.useFib)
    visit([&](std::size_t i) {
      return when(finite(s.fibEma[i - 1]) && finite(s.fibEma[i]),
                  exits(crossDown(close, s.fibEma, i), crossUp(close, s.fibEma, i)));
    });
  if (c.usePa)
    visit([&](std::size_t i) {
      const double now = bars[i].c;
      return exits((finite(s.paIqml[i]) && s.paIqml[i] > now) || s.paShort[i] != 0,
                   (finite(s.paQml[i]) && s.paQml[i] < now) || s.paLong[i] != 0);
    });
  if (c.useSt) visit([&](std::size_t i) { return exits(s.stDir[i] < 0, s.stDir[i] > 0); });
  if (c.usePriceEma) {
    const double buffer = c.emaExitPct > 0 ? c.emaExitPct / 100 : 0;
    visit([&, buffer](std::size_t i) {
      const double e = s.priceEma[i], now = bars[i].c;
      return when(finite(e), exits(now < e * (1 - buffer), now > e * (1 + buffer)));
    });
  }
  if (c.useEnsemble)
    visit([&](std::size_t i) {
      return exits(s.ensemble[i] < c.ensExit && s.ensemble[i - 1] >= c.ensExit,
                   s.ensemble[i] > c.ensEnter && s.ensemble[i - 1] <= c.ensEnter);
    });
  if (c.useWt) visit(crossExit(s.wt1, s.wt2));
  if (c.useObv) visit(crossExit(s.obv, s.obvEma));
  if (c.useBos || c.useChoch)
    visit([&](std::size_t i) { return exits(s.bos[i] < 0 || s.choch[i] < 0, s.bos[i] > 0 || s.choch[i] > 0); });
}

// setupBits of one block (at most Block::kSize bars, from ≥ 1).
void setupBlock(const SignalInputs& in, std::size_t from, std::size_t to, SetupBits* out) {
  const StrategyConfig& c = in.cfg;
  const PreparedSeries& s = in.series;
  const std::span<const Bar> bars = in.bars;
  const Closes close{bars};
  const SetupBits start = in.families == 0 ? kNoSetup : when(c.allowLong, kLongOk) | when(c.allowShort, kShortOk);
  std::fill(out, out + (to - from), start);
  Block block(from, to, out);

  // Gates: ADX, trend side and slope, VWAP side, funding, higher-timeframe bias.
  if (c.useAdx && c.adxMin > 0)
    block.gateBits([&](std::size_t i) { return when(!(finite(s.adx[i]) && s.adx[i] >= c.adxMin), kNoSetup); });
  if (c.useTrend)
    block.keepBits([bar = bars.data(), trend = s.emaTrend.data()](std::size_t i) {
      return when(bar[i].c > trend[i], kLongOk) | when(bar[i].c < trend[i], kShortOk);
    });
  if (c.shortNeedsDownSlope) {
    const double lb = c.slopeLookback;
    // A lookback that is no whole number of bars reads no earlier value: the slope is unknown.
    const bool wholeBars = lb >= 0 && lb == std::floor(lb);
    block.keepBits([&](std::size_t i) {
      double slope = 0;
      if (c.useTrend && static_cast<double>(i) >= lb)
        slope = wholeBars ? s.emaTrend[i] - s.emaTrend[i - static_cast<std::size_t>(lb)] : std::nan("");
      return kLongOk | when(slope < 0, kShortOk);
    });
  }
  if (c.useVwap)
    block.keepBits([&](std::size_t i) -> SetupBits {
      if (!finite(s.vwap[i])) return kLongOk | kShortOk;
      return when(bars[i].c > s.vwap[i], kLongOk) | when(bars[i].c < s.vwap[i], kShortOk);
    });
  if (c.useFundingFilter)
    block.keepBits([&](std::size_t i) {
      return when(!(std::abs(bars[i].f) * 100 > c.fundingMax), kLongOk) | kShortOk;
    });
  if (c.useHtfBias)
    block.keepBits([&](std::size_t i) { return when(s.htf[i] > 0, kLongOk) | when(s.htf[i] < 0, kShortOk); });
  block.listSurvivors();

  // EMA cross and MACD without finite values rule the bar out; the HA candle arms and disarms.
  const auto emaPass = [&] {
    const SetupBits up = when(c.emaCrossUp, fired(RegimeGroup::Trend, true, false));
    const SetupBits down = when(c.emaCrossDown, fired(RegimeGroup::Trend, false, true));
    block.addCrossBits(s.emaFast.data(), s.emaSlow.data(), up, down);
  };
  const auto macdPass = [&] {
    block.addCrossBits(s.macdLine.data(), s.macdSignal.data(), fired(RegimeGroup::Trend, true, false),
                       fired(RegimeGroup::Trend, false, true));
  };
  const auto haPass = [&] {
    block.addBits([&](std::size_t i) -> SetupBits {
      if (!finite(s.haSignalEma[i])) return 0;
      const double o = s.haO[i], h = s.haH[i], l = s.haL[i], hc = s.haC[i], e = s.haSignalEma[i];
      const double size = std::max(h - l, std::abs(hc) * 0.00000001);
      const bool anyBeyondRule = c.haCloseBeyond || c.haFullBody;
      const bool longValid = hc > o && (!c.haNoWickOpen || (o - l) / size <= 0.02) && anyBeyondRule &&
                             (!c.haCloseBeyond || hc > e) && (!c.haFullBody || l >= e);
      const bool shortValid = hc < o && (!c.haNoWickOpen || (h - o) / size <= 0.02) && anyBeyondRule &&
                              (!c.haCloseBeyond || hc < e) && (!c.haFullBody || h <= e);
      return when(longValid, kHaLong) | when(shortValid, kHaShort);
    });
  };
  // With break-first arming, a valid HA candle disarms its side on every bar the gates leave, even
  // where no setup can follow; so these passes see all of them, and exactly the bars they rule out.
  const bool armingOnEveryBar = c.useHa && c.haBreakFirst;
  if (armingOnEveryBar) {
    if (c.useEma) emaPass();
    if (c.useMacd) macdPass();
    haPass();
  }

  // State confirmation: with several families on, each one's state must agree with the side. It
  // vetoes sides like a gate, so the triggers below only run on the bars that keep a side.
  if (in.families > 1) {
    if (c.useEma)
      block.agree([fast = s.emaFast.data(), slow = s.emaSlow.data()](std::size_t i) {
        return sides(fast[i] > slow[i], fast[i] < slow[i]);
      });
    if (c.useMacd) block.agree([&](std::size_t i) { return sides(s.macdLine[i] > s.macdSignal[i], s.macdLine[i] < s.macdSignal[i]); });
    if (c.useRsi) block.agree([&](std::size_t i) { return sides(s.rsi[i] < 50, s.rsi[i] > 50); });
    if (c.useDonchian)
      block.agree([&](std::size_t i) {
        const double mid = (s.donchianUpper[i] + s.donchianLower[i]) / 2;
        return sides(bars[i].c > mid, bars[i].c < mid);
      });
    if (c.useHa) block.agree([&](std::size_t i) { return sides(s.haC[i] > s.haO[i], s.haC[i] < s.haO[i]); });
    if (c.useVwap)
      block.agree([&](std::size_t i) {
        return finite(s.vwap[i]) ? sides(bars[i].c > s.vwap[i], bars[i].c < s.vwap[i]) : kBothSides;
      });
    if (c.useCvd)
      block.agree([&](std::size_t i) {
        return finite(s.cvd[i]) && finite(s.cvdEma[i]) ? sides(s.cvd[i] > s.cvdEma[i], s.cvd[i] < s.cvdEma[i])
                                                       : kBothSides;
      });
    if (c.useVp)
      block.agree([&](std::size_t i) {
        return finite(s.vpPoc[i]) ? sides(bars[i].c > s.vpPoc[i], bars[i].c < s.vpPoc[i]) : kBothSides;
      });
    if (c.useFib)
      block.agree([&](std::size_t i) {
        return finite(s.fibEma[i]) ? sides(bars[i].c > s.fibEma[i], bars[i].c < s.fibEma[i]) : kBothSides;
      });
    if (c.usePa)
      block.agree([&](std::size_t i) {
        const double now = bars[i].c;
        return sides(!finite(s.paIqml[i]) || s.paIqml[i] < now, !finite(s.paQml[i]) || s.paQml[i] > now);
      });
    if (c.useSt) block.agree([&](std::size_t i) { return sides(s.stDir[i] > 0, s.stDir[i] < 0); });
    if (c.useBb) block.agree([&](std::size_t i) { return sides(bars[i].c < s.bbMid[i], bars[i].c > s.bbMid[i]); });
    if (c.usePriceEma)
      block.agree([&](std::size_t i) {
        return finite(s.priceEma[i]) ? sides(bars[i].c > s.priceEma[i], bars[i].c < s.priceEma[i]) : kBothSides;
      });
    if (c.useEnsemble)
      block.agree([&](std::size_t i) { return sides(s.ensemble[i] >= c.ensEnter, s.ensemble[i] <= c.ensExit); });
    if (c.useObv)
      block.agree([&](std::size_t i) {
        return finite(s.obv[i]) && finite(s.obvEma[i]) ? sides(s.obv[i] > s.obvEma[i], s.obv[i] < s.obvEma[i])
                                                       : kBothSides;
      });
    // A bearish break vetoes a long under either structure switch; a bullish one vetoes a short
    // only under useBos.
    if (c.useBos || c.useChoch)
      block.agree([&](std::size_t i) { return sides(!(s.bos[i] < 0), !(c.useBos && s.bos[i] > 0)); });
  }

  // Triggers, family by family.
  if (c.useEma && !armingOnEveryBar) emaPass();
  if (c.useRsi)
    block.addBits([&](std::size_t i) {
      return fired(RegimeGroup::Reversion, s.rsi[i] <= c.rsiOversold && s.rsi[i - 1] > c.rsiOversold,
                   s.rsi[i] >= c.rsiOverbought && s.rsi[i - 1] < c.rsiOverbought);
    });
  if (c.useDonchian)
    block.addBits([&](std::size_t i) {
      const double up = s.donchianUpper[i - 1], lo = s.donchianLower[i - 1];
      return fired(RegimeGroup::Trend, finite(up) && bars[i].c > up, finite(lo) && bars[i].c < lo);
    });
  if (c.useMacd && !armingOnEveryBar) macdPass();
  if (c.useHa && !armingOnEveryBar) haPass();
  if (c.useVwap)
    block.addBits([&](std::size_t i) {
      SetupBits b = 0;
      if (allFinite(s.vwap[i - 1], s.vwap[i], bars[i - 1].c, bars[i].c))
        b |= fired(RegimeGroup::None, crossUp(close, s.vwap, i), crossDown(close, s.vwap, i));
      // An ADX that just reached the gate opens the side the close holds against the VWAP.
      if (c.useAdx && c.adxMin > 0 && allFinite(s.adx[i - 1], s.adx[i], s.vwap[i]) && s.adx[i - 1] < c.adxMin &&
          s.adx[i] >= c.adxMin)
        b |= fired(RegimeGroup::None, bars[i].c > s.vwap[i], bars[i].c < s.vwap[i]);
      return b;
    });
  if (c.useCvd)
    block.addBits([&](std::size_t i) {
      return when(allFinite(s.cvd[i - 1], s.cvd[i], s.cvdEma[i - 1], s.cvdEma[i]),
                  fired(RegimeGroup::None, crossUp(s.cvd, s.cvdEma, i), crossDown(s.cvd, s.cvdEma, i)));
    });
  if (c.useVp)
    block.addBits([&](std::size_t i) -> SetupBits {
      const double vah = s.vpVah[i - 1], val = s.vpVal[i - 1];
      if (!finite(vah) || !finite(val)) return 0;
      const double now = bars[i].c, before = bars[i - 1].c;
      return fired(RegimeGroup::None, now > vah && before <= vah, now < val && before >= val);
    });
  if (c.useFib) {
    const double buy = pctOrFraction(c.fibBuy, 0.618);
    const double sell = pctOrFraction(c.fibSell, 0.382);
    const double wideLong[] = {0.786, buy, 0.5};
    const double wideShort[] = {0.5, sell, 0.236};
    const std::span<const double> longLevels = c.fibWide ? std::span<const double>(wideLong)
                                                         : std::span<const double>(&buy, 1);
    const std::span<const double> shortLevels = c.fibWide ? std::span<const double>(wideShort)
                                                          : std::span<const double>(&sell, 1);
    const double tolShare = pctOrFraction(c.fibTol, 0.04);
    block.addBits([&](std::size_t i) -> SetupBits {
      const double lo = s.swingLow[i], hi = s.swingHigh[i], e = s.fibEma[i];
      if (!allFinite(lo, hi, e) || !(hi > lo)) return 0;
      const double range = hi - lo;
      const double tolerance = std::max(range * tolShare, range * 0.01);
      const Bar& b = bars[i];
      return fired(RegimeGroup::None, b.c > e && fibTouch(b, lo, range, tolerance, longLevels, true),
                   b.c < e && fibTouch(b, lo, range, tolerance, shortLevels, false));
    });
  }
  if (c.usePa)
    block.addBits([&](std::size_t i) {
      return fired(RegimeGroup::None, paCodeCounts(c, s.paLong[i]), paCodeCounts(c, s.paShort[i]));
    });
  if (c.useBb)
    block.addBits([&](std::size_t i) {
      const Bar& b = bars[i];
      const double before = bars[i - 1].c;
      return fired(RegimeGroup::Reversion,
                   finite(s.bbLower[i - 1]) && before <= s.bbLower[i - 1] && b.c > b.o && b.c > s.bbLower[i],
                   before >= s.bbUpper[i - 1] && b.c < b.o && b.c < s.bbUpper[i]);
    });
  if (c.useSt)
    block.addBits([&](std::size_t i) {
      return fired(RegimeGroup::Trend, s.stDir[i - 1] <= 0 && s.stDir[i] > 0, s.stDir[i - 1] >= 0 && s.stDir[i] < 0);
    });
  if (c.useCci)
    block.addBits([&](std::size_t i) {
      return fired(RegimeGroup::Reversion, s.cci[i - 1] >= c.cciBuy && s.cci[i] < c.cciBuy,
                   s.cci[i - 1] <= c.cciSell && s.cci[i] > c.cciSell);
    });
  if (c.useStoch)
    block.addBits([&](std::size_t i) {
      return fired(RegimeGroup::Reversion, s.stochK[i - 1] <= c.stochOs && s.stochK[i] > c.stochOs,
                   s.stochK[i - 1] >= c.stochOb && s.stochK[i] < c.stochOb);
    });
  if (c.useWt)
    block.addBits([&](std::size_t i) {
      return when(allFinite(s.wt1[i - 1], s.wt1[i], s.wt2[i - 1], s.wt2[i]),
                  fired(RegimeGroup::Reversion, crossUp(s.wt1, s.wt2, i) && s.wt1[i] < 0,
                        crossDown(s.wt1, s.wt2, i) && s.wt1[i] > 0));
    });
  if (c.usePriceEma)
    block.addBits([&](std::size_t i) {
      return when(finite(s.priceEma[i - 1]) && finite(s.priceEma[i]),
                  fired(RegimeGroup::None, crossUp(close, s.priceEma, i), crossDown(close, s.priceEma, i)));
    });
  if (c.useEnsemble)
    block.addBits([&](std::size_t i) {
      return fired(RegimeGroup::None, s.ensemble[i - 1] <= c.ensEnter && s.ensemble[i] > c.ensEnter,
                   s.ensemble[i - 1] >= c.ensExit && s.ensemble[i] < c.ensExit);
    });
  if (c.usePullback) {
    const double line = c.rsiOversold > 0 ? c.rsiOversold : 50;
    block.addBits([&](std::size_t i) {
      const Bar& b = bars[i];
      return fired(RegimeGroup::None,
                   s.rsi[i] < line && s.rsi[i] > s.rsi[i - 1] && s.macdLine[i] > s.macdSignal[i] && b.c > b.o,
                   s.rsi[i] > 100 - line && s.rsi[i] < s.rsi[i - 1] && s.macdLine[i] < s.macdSignal[i] && b.c < b.o);
    });
  }
  if (c.useAtrBreak)
    block.addBits([&](std::size_t i) -> SetupBits {
      if (!(finite(s.atr[i - 1]) && s.atr[i - 1] > 0)) return 0;
      const double change = bars[i].c - bars[i - 1].c;
      return fired(RegimeGroup::Trend, change > s.atr[i - 1] * c.atrBreakMult, -change > s.atr[i - 1] * c.atrBreakMult);
    });
  if (c.useObv)
    block.addBits([&](std::size_t i) {
      return when(allFinite(s.obv[i - 1], s.obv[i], s.obvEma[i - 1], s.obvEma[i]),
                  fired(RegimeGroup::None, crossUp(s.obv, s.obvEma, i), crossDown(s.obv, s.obvEma, i)));
    });
  if (c.useBos)
    block.addBits([&](std::size_t i) { return fired(RegimeGroup::Trend, s.bos[i] > 0, s.bos[i] < 0); });
  if (c.useChoch)
    block.addBits([&](std::size_t i) { return fired(RegimeGroup::Trend, s.choch[i] > 0, s.choch[i] < 0); });
  if (c.useFvg)
    block.addBits([&](std::size_t i) { return fired(RegimeGroup::None, s.fvgL[i] != 0, s.fvgS[i] != 0); });
  if (c.useBreaker)
    block.addBits([&](std::size_t i) { return fired(RegimeGroup::None, s.brL[i] != 0, s.brS[i] != 0); });
  if (c.useDiv)
    block.addBits([&](std::size_t i) { return fired(RegimeGroup::None, s.divL[i] != 0, s.divS[i] != 0); });
  if (c.useSweep)
    block.addBits([&](std::size_t i) {
      return fired(RegimeGroup::None, s.sweepLong[i] != 0, s.sweepShort[i] != 0);
    });
  if (c.useRvol)
    block.each([&](std::size_t i, SetupBits& b) {
      if (b & kNoSetup) return;
      if (s.rvol[i] >= c.rvolMin)
        b |= fired(RegimeGroup::None, bars[i].c > bars[i - 1].h, bars[i].c < bars[i - 1].l);
      else
        b &= static_cast<SetupBits>(~(kLongOk | kShortOk));  // thin volume vetoes every family on this bar
    });

  // Regime switch: in a trend, reversion-only triggers are cancelled; in a range, trend-only ones.
  if (c.useRegime)
    block.addBits([&](std::size_t i) -> SetupBits {
      if (!finite(s.adx[i])) return 0;
      const bool trending = s.adx[i] >= c.regimeAdx;
      const SetupBits b = block.at(i);
      auto cancelled = [trending](bool trend, bool reversion) {
        return trending ? (reversion && !trend) : (trend && !reversion);
      };
      return when(cancelled(b & kTrendLong, b & kReversionLong), kLongCancel) |
             when(cancelled(b & kTrendShort, b & kReversionShort), kShortCancel);
    });

}

}  // namespace

void setupBits(const SignalInputs& in, std::size_t from, std::size_t to, SetupBits* out) {
  const std::size_t first = from;
  SetupBits* const bits = out;
  if (from == 0 && to > 0) {
    *out++ = kNoSetup;  // bar 0 has no previous bar and never gives a setup
    from = 1;
  }
  while (from < to) {
    const std::size_t end = std::min(to, from + Block::kSize);
    setupBlock(in, from, end, out);
    out += end - from;
    from = end;
  }
  // A setup fills at the next bar and sizes its stop from that bar's ATR. On long series that
  // column has left the cache by the time the bar loop gets there (the series are prepared before
  // the run, or kept from an earlier one), so those values are fetched while the loop walks on.
  // Four bars' bits are tested at once: most bars fire nothing. (Written out here: GCC drops a
  // call to a function that only prefetches.)
  constexpr std::uint64_t kAnyOfFour = std::uint64_t{kMayFire} * 0x0001000100010001u;
  const std::span<const double> atr = in.series.atr;
  const std::size_t count = to - first;
  for (std::size_t k = 0; k < count; k += 4) {
    std::uint64_t four = kAnyOfFour;
    if (k + 4 <= count) std::memcpy(&four, bits + k, sizeof four);
    if (!(four & kAnyOfFour)) continue;
    for (std::size_t j = k; j < std::min(k + 4, count); ++j)
      if ((bits[j] & kMayFire) && first + j + 1 < atr.size()) __builtin_prefetch(&atr[first + j + 1]);
  }
}

void exitBits(const SignalInputs& in, std::size_t from, std::size_t to, SetupBits* out) {
  std::fill(out, out + (to - from), SetupBits{0});
  if (from == 0 && to > 0) {
    ++out;  // bar 0 has no previous bar: no exit
    from = 1;
  }
  if (!in.cfg.oppositeExit || from >= to) return;
  forEachExitRule(in, [&](auto rule) {
    if constexpr (std::is_same_v<decltype(rule), CrossExit>)
      rule.addTo(from, to, out);
    else
      for (std::size_t i = from; i < to; ++i) out[i - from] |= rule(i);
  });
}

std::optional<Setup> setupFromBits(const SignalInputs& in, std::size_t i, SetupBits bits, HaArming& arming) {
  if (bits & kNoSetup) return std::nullopt;
  const StrategyConfig& c = in.cfg;
  const PreparedSeries& s = in.series;
  bool haLong = bits & kHaLong, haShort = bits & kHaShort;
  if (c.haBreakFirst) {
    haLong = haLong && arming.longArmed;
    haShort = haShort && arming.shortArmed;
    if (haLong) arming.longArmed = false;
    if (haShort) arming.shortArmed = false;
  }
  const bool longTrigger = ((bits & kLongTrigger) || haLong) && !(bits & kLongCancel);
  const bool shortTrigger = ((bits & kShortTrigger) || haShort) && !(bits & kShortCancel);
  // kLongOk / kShortOk already hold the gates and, with several families, their states' agreement.
  const bool longCandidate = longTrigger && (bits & kLongOk);
  const bool shortCandidate = shortTrigger && (bits & kShortOk);

  if (!longCandidate && !shortCandidate) return std::nullopt;
  Setup setup;
  setup.side = longCandidate ? Side::Long : Side::Short;
  setup.stopAtr = c.stopAtr;
  setup.riskMult = setup.side == Side::Long ? c.longRiskMult : c.shortRiskMult;
  setup.setupI = i;
  const bool haCounted = setup.side == Side::Long ? haLong : haShort;
  setup.mode = haCounted ? entryModeOf(c.haEntryMode) : EntryMode::NextOpen;
  if (haCounted && !s.haStopEma.empty() && finite(s.haStopEma[i])) setup.stopPx = s.haStopEma[i];
  return setup;
}

std::optional<Setup> evaluateSetup(const SignalInputs& in, std::size_t i, HaArming& arming) {
  SetupBits bits;
  setupBits(in, i, i + 1, &bits);
  return setupFromBits(in, i, bits, arming);
}

void armHeikinAshi(const SignalInputs& in, std::size_t t, HaArming& arming) {
  const auto& e = in.series.haSignalEma;
  const Closes close{in.bars};
  if (finite(e[t - 1]) && finite(e[t])) {
    if (crossUp(close, e, t)) {
      arming.longArmed = true;
      arming.shortArmed = false;
    } else if (crossDown(close, e, t)) {
      arming.shortArmed = true;
      arming.longArmed = false;
    }
  }
  if (finite(e[t])) {
    if (arming.longArmed && close[t] < e[t]) arming.longArmed = false;
    if (arming.shortArmed && close[t] > e[t]) arming.shortArmed = false;
  }
}

bool oppositeSignal(const SignalInputs& in, std::size_t i, Side side) {
  if (!in.cfg.oppositeExit || i < 1) return false;
  const SetupBits held = side == Side::Long ? kExitLong : kExitShort;
  SetupBits bits = 0;
  // Families after the first that reports are not read, as a single bar's question needs no more.
  forEachExitRule(in, [&](auto rule) {
    if (!(bits & held)) bits |= rule(i);
  });
  return bits & held;
}

}  // namespace lodrin
