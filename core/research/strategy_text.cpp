/*
 * Turns a free-text chat message into a strategy configuration and a German reply.
 * parseStrategyText takes the patch that readStrategyText produces and lays it over one of two
 * bases: the current configuration, or a fresh one from freshConfig. It then recomputes the family
 * id with deriveKind and lets applyLocked keep the locked fields. The reply joins describeConfig's
 * summary, the items read and the names of the locked fields. normaliseText prepares the text the
 * rule pass matches, and the greeting and example prompts are the chat's fixed texts.
 */
#include "core/research/strategy_text.h"

#include <type_traits>
#include <utility>

#include "core/engine/config.h"
#include "core/text/lower_case.h"
#include "core/text/plain_number.h"
#include "core/text/utf8.h"
#include "core/text/white_space.h"

namespace lodrin {
namespace {

using nlohmann::json;

constexpr const char* kDefaultName = "Rido2Zuzuvadi";

// `base` with every field of the patch laid over it (the rules only write fields of the record
// with values of its type).
StrategyConfig withPatch(StrategyConfig base, const json& patch) {
  // forEachField hands each field's name and member pointer to the lambda, and T is that field's
  // declared type. Fields missing from the patch keep the value they have in `base`. A patch value
  // of another JSON type makes get<T> throw.
  forEachField([&](const char* name, auto member) {
    using T = std::remove_cvref_t<decltype(std::declval<StrategyConfig&>().*member)>;
    const auto it = patch.find(name);
    if (it == patch.end()) return;
    // An optional<double> field is read as a plain double, so a patched optional always ends up
    // holding a value.
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      base.*member = it->template get<double>();
    } else {
      base.*member = it->template get<T>();
    }
  });
  return base;
}

// Counts as an attempt to change a locked field only when the patch holds a number that differs
// from `current`. A missing entry, a non-numeric entry or the same number does not count. For
// example, with capital 5 locked, a patched capital of 5 gives false and one of 10 gives true.
bool patchSetsOther(const json& patch, const char* field, double current) {
  const auto it = patch.find(field);
  return it != patch.end() && it->is_number() && it->get<double>() != current;
}

// Separators go only between items, so an empty vector gives an empty string and a single item
// comes back unchanged.
std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

std::string num(double v) { return formatPlainNumber(v); }

}  // namespace

// Lower-casing runs before the replacements, so an upper-case umlaut is also spelled out. A run of
// white space becomes one space, and only when a kept character follows it. Trailing white space
// is therefore dropped too: "  EMA\t 21 " becomes "ema 21".
std::string normaliseText(std::string_view text) {
  const std::u32string lower = toLowerCase(decodeUtf8(text));
  std::u32string out;
  // The extra eighth only makes room for umlauts and ß, which each grow to two code points. It
  // affects allocation, not the result.
  out.reserve(lower.size() + lower.size() / 8);
  bool pendingSpace = false;
  for (char32_t c : lower) {
    if (isWhiteSpace(c)) {
      pendingSpace = !out.empty();  // leading white space is trimmed
      continue;
    }
    // The one space held back for a white-space run is written here, just before the next kept
    // character.
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    switch (c) {
      case U'ä': out += U"ae"; break;
      case U'ö': out += U"oe"; break;
      case U'ü': out += U"ue"; break;
      case U'ß': out += U"ss"; break;
      // En and em dashes become "-", so that patterns written with [\s-] also match typed dashes.
      case 0x2013:
      case 0x2014: out.push_back('-'); break;
      default: out.push_back(c);
    }
  }
  return encodeUtf8(out);
}

// Account, cost and window settings carry over from `current` when they are set (positive, or a
// non-empty string). Unset ones take the fixed defaults shown, and the sample dates are always
// copied.
StrategyConfig freshConfig(const StrategyConfig& current) {
  StrategyConfig c = emptyConfig();
  c.name = kDefaultName;
  c.timeframe = current.timeframe.empty() ? "4h" : current.timeframe;
  c.sampleWindow = current.sampleWindow.empty() ? "all" : current.sampleWindow;
  c.sampleFrom = current.sampleFrom;
  c.sampleTo = current.sampleTo;
  c.capital = current.capital > 0 ? current.capital : 5;
  c.leverage = current.leverage > 0 ? current.leverage : 5;
  // A capital of at most 100, including an unset 0, forces sizing by leverage. Above that, the
  // current choice is kept.
  c.sizeByLeverage = current.capital <= 100 ? true : current.sizeByLeverage;
  c.feePct = current.feePct > 0 ? current.feePct : 0.0432;
  c.slipBps = current.slipBps > 0 ? current.slipBps : 1;
  c.riskPct = current.riskPct > 0 ? current.riskPct : 1;
  // The rest is a fixed baseline: both directions, an ATR stop of 2.5 over 14 bars, exit on the
  // opposite cross and a trail arm of 1.5. The patch can overwrite any of it.
  c.longRiskMult = 1;
  c.shortRiskMult = 1;
  c.allowLong = true;
  c.allowShort = true;
  c.useAtr = true;
  c.atrLen = 14;
  c.stopAtr = 2.5;
  c.oppositeExit = true;
  c.trailArmAtr = 1.5;
  return c;
}

// The first matching test wins, in this order. With usePa and useFib both on the result is
// "pa_qm". MACD, RSI and Donchian count only while the EMA cross is off, and "ema_cross" is the
// fallback.
std::string deriveKind(const StrategyConfig& c) {
  if (c.usePa) return "pa_qm";
  if (c.useFib) return "fib_ema";
  if (c.useVp && c.useCvd) return "vp_cvd";
  if (c.useVwap) return "vwap_adx";
  if (c.useMacd && !c.useEma) return "macd";
  if (c.useRsi && !c.useEma) return "rsi_reversion";
  if (c.useDonchian && !c.useEma) return "donchian";
  return "ema_cross";
}

// Builds one line per active group in a fixed order and joins them with newlines. The heading
// line, the direction line (when not empty) and the account line are always there.
std::string describeConfig(const StrategyConfig& c) {
  std::vector<std::string> lines;
  lines.push_back((c.name.empty() ? std::string("Strategie") : c.name) + " · " + c.timeframe + " · Zeitraum " + c.sampleWindow);
  if (c.useHa) {
    lines.push_back("Heikin Ashi · Signal-EMA " + num(c.haEmaSignal) + " · Entry-EMA " + num(c.haEmaEntry) + " · " +
                    c.haEntryMode + (c.haNoWickOpen ? " · kein Docht Open" : "") + (c.haFullBody ? " · ganze Kerze" : "") +
                    (c.haBreakFirst ? " · erste nach Bruch" : "") + " · Limit " + num(c.haWaitBars) + " Bars");
    if (c.haStopEma > 1) lines.push_back("Stop-EMA " + num(c.haStopEma) + " (Signal-Kerze)");
  }
  if (c.useEma)
    lines.push_back("EMA Cross " + num(c.emaFast) + "/" + num(c.emaSlow) + (c.emaCrossUp ? " Long" : "") + (c.emaCrossDown ? " Short" : ""));
  if (c.useTrend) lines.push_back("Trend-Filter EMA " + num(c.emaTrend));
  if (c.useHtfBias) {
    const std::string mode = c.htfMode == "ha" ? "Heikin Ashi" : c.htfMode == "structure" ? "BOS/CHOCH" : "EMA " + num(c.htfEma);
    lines.push_back("HTF-Bias " + c.htfTimeframe + " · " + mode + " (nur geschlossene Kerze)");
  }
  if (c.useMacd) lines.push_back("MACD " + num(c.macdFast) + "/" + num(c.macdSlow) + "/" + num(c.macdSignal));
  if (c.useRsi) lines.push_back("RSI " + num(c.rsiLen) + " · OS " + num(c.rsiOversold) + " / OB " + num(c.rsiOverbought));
  if (c.useDonchian) lines.push_back("Donchian " + num(c.donchianLen));
  if (c.useVwap) lines.push_back(c.vwapLen == 0 ? std::string("VWAP Session") : "VWAP Länge " + num(c.vwapLen));
  if (c.useVp) lines.push_back("Volume Profile · VA " + num(c.vpValueArea) + "%");
  if (c.useCvd) lines.push_back("CVD-EMA " + num(c.cvdEma));
  if (c.useFib)
    lines.push_back("Fibonacci " + num(c.fibBuy) + "/" + num(c.fibSell) + " · EMA " + num(c.fibEma) + " · Tol " + num(c.fibTol) +
                    (c.fibExt != 0 ? " · Ext " + num(c.fibExt) : ""));
  if (c.usePa) {
    std::vector<std::string> codes;
    if (c.paQm) codes.push_back("QM");
    if (c.paFake) codes.push_back("Fakeout");
    if (c.paFlip) codes.push_back("S/R-Flip");
    lines.push_back("Price Action · " + joined(codes, ", "));
  }
  if (c.useAdx) lines.push_back("ADX ≥ " + num(c.adxMin) + " (len " + num(c.adxLen) + ")");
  if (c.useAtr) {
    lines.push_back("ATR-Stop " + num(c.stopAtr) + " (len " + num(c.atrLen) + ")");
  } else if (!(c.haStopEma > 1)) {
    lines.push_back("Stop " + num(c.stopAtr) + "%");
  }
  if (c.tpPct > 0) lines.push_back("TP " + num(c.tpPct) + "%");
  if (c.tpAtr > 0) lines.push_back("TP " + num(c.tpAtr) + " ATR");
  if (c.trailAtr > 0) lines.push_back("Trail " + num(c.trailAtr) + " ATR (arm " + num(c.trailArmAtr) + ")");
  // With only allowLong and oppositeExit this gives "Long · Exit Gegenkreuz". With neither side
  // and no opposite exit it is empty, and the line is skipped.
  const std::string direction = std::string(c.allowLong ? "Long" : "") + (c.allowLong && c.allowShort ? " + " : "") +
                                (c.allowShort ? "Short" : "") + (c.oppositeExit ? " · Exit Gegenkreuz" : "");
  if (!direction.empty()) lines.push_back(direction);
  lines.push_back("Kapital " + num(c.capital) + " USDC · Hebel " + num(c.leverage) + "×");
  return joined(lines, "\n");
}

StrategyTextResult parseStrategyText(std::string_view text, const StrategyConfig& current, bool firstMessage) {
  StrategyTextReading reading = readStrategyText(text, current);
  // When nothing is recognised, the current configuration comes back unchanged with hit false and
  // a hint as the reply.
  if (reading.patch.empty()) {
    return {current, false,
            "Nichts erkannt. Nenn Indikatoren und Regeln, z. B. EMA 21/55, Fibonacci 61,8, Quasimodo, ATR-Stop 2, nur "
            "Long, 4h."};
  }
  // A new strategy starts only on the first message or a reset phrase, and only when at least one
  // indicator or rule group was named. For example, a reset saying only "4h" still adjusts the
  // current strategy.
  const bool fresh = (firstMessage || reading.reset) && reading.named >= 1;
  StrategyConfig candidate = withPatch(fresh ? freshConfig(current) : current, reading.patch);
  candidate.kind = deriveKind(candidate);
  // A patch without a name keeps the default name for a new strategy and the current name
  // otherwise.
  if (candidate.name.empty()) candidate.name = fresh ? kDefaultName : current.name;

  // The list only feeds the reply. Keeping the locked values is left to applyLocked below.
  std::vector<std::string> locked;
  const json& patch = reading.patch;
  if (current.lockCapital && patchSetsOther(patch, "capital", current.capital)) locked.push_back("Kapital");
  if (current.lockLeverage && patchSetsOther(patch, "leverage", current.leverage)) locked.push_back("Hebel");
  if (current.lockStop && patchSetsOther(patch, "stopAtr", current.stopAtr)) locked.push_back("SL");
  if (current.lockTp && patchSetsOther(patch, "tpPct", current.tpPct)) locked.push_back("TP");

  const StrategyConfig result = applyLocked(current, candidate);
  // The note tells that the stop read was cut to the take-profit; a stop kept by its lock was not.
  const auto stop = patch.find("stopAtr");
  // The test reads the stop from the patch, so it only reports on a stop from this message. For
  // example, "sl 1 %" with a percent TP of 0.75 and no lock adds the note.
  if (!current.lockStop && !result.useAtr && result.tpPct > 0 && stop != patch.end() && stop->get<double>() > result.tpPct)
    reading.read.push_back("SL auf TP " + num(result.tpPct) + " % begrenzt");

  // The opening sentence depends on whether a new strategy was built or the current one adjusted.
  std::string reply = fresh ? "Strategie gebaut. Indikatoren und Regeln gesetzt, Backtest läuft."
                            : "Einstellungen angepasst, Backtest läuft.";
  reply += "\n\n" + describeConfig(result);
  if (!reading.read.empty()) reply += "\n\nGelesen: " + joined(reading.read, " · ");
  if (!locked.empty()) reply += "\n\nSchloss zu — unverändert: " + joined(locked, ", ") + ".";
  return {result, true, reply};
}

// The fixed opening text of the chat, with inline examples.
std::string strategyTextGreeting() {
  return "Beschreibe die Strategie in einem Satz oder Absatz. Ich stelle Indikatoren und Regeln und starte den Backtest.\n\n"
         "Beispiele: EMA 21/55 + Trend 200, 15m HA-Bruch EMA 110 / SL EMA 45 / TP 0,75 %, Fibonacci 61,8, Quasimodo + Fakeout.";
}

// Ready-made prompts. Each is written so that the rule pass reads it.
std::vector<std::string> strategyTextExamples() {
  return {
      "EMA 21/55 Kreuz, Trend 200, ATR-Stop 2,5, TP 0,75 %, 4h, Long und Short, Exit Gegenkreuz",
      "15m Heikin Ashi: Bruch EMA 110, erste volle Kerze ohne Wick am Open, Einstieg EMA 110, SL EMA 45, TP 0,75 %, "
      "Limit 2h, Long und Short",
      "15m EMA 8/21, Long und Short, Bias auf 4H EMA 50, TP 0,75 %, SL 0,4 %",
      "Quasimodo Retest plus Fakeout, ATR-Stop 2, 4h",
  };
}

}  // namespace lodrin
