#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "core/config/strategy_config.h"
#include "core/data/bar.h"
#include "core/engine/prepared_series.h"
#include "core/engine/signal_families.h"

namespace lodrin {

enum class Side { Long, Short };
enum class EntryMode { NextOpen, EmaTouch, EmaClose, Unknown };

EntryMode entryModeOf(const std::string& id);

// The pending entry produced by one bar's close.
struct Setup {
  Side side = Side::Long;
  double stopAtr = 0;                 // stop distance in ATR units
  double riskMult = 1;                // side factor on the risk
  EntryMode mode = EntryMode::NextOpen;
  std::size_t setupI = 0;             // bar whose close produced it
  std::optional<double> stopPx;       // fixed stop (HA stop EMA at the setup bar)
};

// Heikin-Ashi "break first" arming, one flag per side; both start disarmed.
struct HaArming {
  bool longArmed = false;
  bool shortArmed = false;
};

// What the signal rules read: the run's bars, its normalised configuration and prepared series.
struct SignalInputs {
  SignalInputs(std::span<const Bar> b, const StrategyConfig& c, const PreparedSeries& s)
      : bars(b), cfg(c), series(s), families(activeSignalFamilies(c)) {}
  std::span<const Bar> bars;
  const StrategyConfig& cfg;
  const PreparedSeries& series;
  int families;  // counted once per run
};

// The setup that bar i's close produces, if any. With haBreakFirst a counted HA setup disarms its
// side in `arming` even when a later rule drops the setup.
std::optional<Setup> evaluateSetup(const SignalInputs& in, std::size_t i, HaArming& arming);

// What a bar's close says before the position state and the HA arming come in: the gates, which
// families fired, the regime switch's cancellations and the opposite exits, one bit each.
using SetupBits = std::uint16_t;
namespace setup_bits {
inline constexpr SetupBits kNoSetup = 1u << 0;        // no setup, and the HA arming is left alone
inline constexpr SetupBits kLongTrigger = 1u << 1;    // a family other than HA fired long
inline constexpr SetupBits kShortTrigger = 1u << 2;
inline constexpr SetupBits kHaLong = 1u << 3;         // a valid HA candle, before the break-first arming
inline constexpr SetupBits kHaShort = 1u << 4;
inline constexpr SetupBits kLongOk = 1u << 5;         // the gates, relative volume and the states admit a long
inline constexpr SetupBits kShortOk = 1u << 6;
inline constexpr SetupBits kTrendLong = 1u << 7;      // the regime switch's trend group fired long
inline constexpr SetupBits kTrendShort = 1u << 8;
inline constexpr SetupBits kReversionLong = 1u << 9;  // its reversion group fired long
inline constexpr SetupBits kReversionShort = 1u << 10;
inline constexpr SetupBits kLongCancel = 1u << 11;    // the regime switch cancels the long trigger
inline constexpr SetupBits kShortCancel = 1u << 12;
inline constexpr SetupBits kExitLong = 1u << 13;      // with oppositeExit: a family reports against a held long
inline constexpr SetupBits kExitShort = 1u << 14;     // … against a held short
// A bar whose bits hold none of these gives no setup and leaves the arming as it is.
inline constexpr SetupBits kMayFire = kLongTrigger | kShortTrigger | kHaLong | kHaShort;
}  // namespace setup_bits

// Setup bits of the bars [from, to) into out[0 .. to − from), each family in its own pass over the
// bars (the switches are read once per pass, not once per bar); the triggers only on the bars the
// gates leave. No exit bits.
void setupBits(const SignalInputs& in, std::size_t from, std::size_t to, SetupBits* out);

// Exit bits (kExitLong, kExitShort) of the bars [from, to) into out[0 .. to − from), each family's
// rule in its own pass; all 0 with oppositeExit off.
void exitBits(const SignalInputs& in, std::size_t from, std::size_t to, SetupBits* out);

// evaluateSetup of bar i from its setup bits.
std::optional<Setup> setupFromBits(const SignalInputs& in, std::size_t i, SetupBits bits, HaArming& arming);

// The bits of the bar loop's bars, computed a block at a time without an array as long as the
// bars. Flat bars ask for setups, bars in a position for exits, so each kind has its own block:
// it starts short where the loop jumps and doubles while the loop keeps asking for the bars that
// follow, so the bars computed ahead and never asked for stay few. Each kind's bars are asked for
// in ascending order.
class SetupStream {
 public:
  explicit SetupStream(const SignalInputs& in) : in_(in) {}
  SetupBits at(std::size_t t) { return setups_.at(in_, t, setupBits); }
  SetupBits exitAt(std::size_t t) { return exits_.at(in_, t, exitBits); }

 private:
  class Window {
   public:
    template <class Compute>
    SetupBits at(const SignalInputs& in, std::size_t t, Compute compute) {
      if (t < begin_ || t >= end_) {
        length_ = t == end_ ? std::min(2 * length_, kLongest) : kShortest;
        begin_ = t;
        end_ = std::min(in.bars.size(), t + length_);
        compute(in, begin_, end_, bits_);
      }
      return bits_[t - begin_];
    }

   private:
    static constexpr std::size_t kShortest = 16, kLongest = 512;
    std::size_t begin_ = 0, end_ = 0, length_ = kShortest;
    SetupBits bits_[kLongest];
  };
  const SignalInputs& in_;
  Window setups_, exits_;
};

// Arms or disarms the HA sides on bar t (t ≥ 1) from the close against the HA signal EMA.
void armHeikinAshi(const SignalInputs& in, std::size_t t, HaArming& arming);

// True when an active family reports against `side` on bar i (only with oppositeExit on).
bool oppositeSignal(const SignalInputs& in, std::size_t i, Side side);

}  // namespace lodrin
