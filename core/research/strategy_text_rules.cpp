// The rule pass of the strategy-text parser: a fixed, ordered set of patterns over the normalised
// text. Every pattern is compiled once, on first use.
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/data/timeframe.h"
#include "core/research/strategy_text.h"
#include "core/text/plain_number.h"
#include "core/text/regex.h"
#include "core/text/white_space.h"

namespace lodrin {
namespace {

using nlohmann::json;

// One row of an ordered lookup: a compiled pattern and the value stored when it occurs. The rows
// are tested in list order, and the first that occurs anywhere in the text wins.
struct TableEntry {
  Regex pattern;
  const char* value;
};

// Compiles each pattern once and keeps the rows in the order given.
std::vector<TableEntry> table(std::initializer_list<std::pair<const char*, const char*>> rows) {
  std::vector<TableEntry> out;
  for (const auto& [pattern, value] : rows) out.push_back({Regex(pattern), value});
  return out;
}

// Prefix of the bias table's first entries: a bias word, then up to 24 characters.
constexpr const char* kBiasPrefix = R"(\b(?:htf|hoeher(?:er)?(?:\s+(?:tf|timeframe))?|multi[\s-]*tf|bias).{0,24})";

// The first three rows need a bias word at most 24 characters before the timeframe. The remaining
// rows are standalone trend phrases. A row's position, not where its phrase sits in the text,
// decides between several hits.
std::vector<TableEntry> biasTable() {
  const std::string p = kBiasPrefix;
  std::vector<TableEntry> out;
  out.push_back({Regex(p + R"(\b1\s*h\b)"), "1h"});
  out.push_back({Regex(p + R"(\b4\s*h\b)"), "4h"});
  out.push_back({Regex(p + R"(\b1\s*d\b)"), "1d"});
  out.push_back({Regex(R"(\b4h[\s-]*trend\b|\bvierstunden[\s-]*trend\b)"), "4h"});
  out.push_back({Regex(R"(\b1h[\s-]*trend\b|\bstunden[\s-]*trend\b)"), "1h"});
  out.push_back({Regex(R"(\btages(?:chart)?[\s-]*trend\b|\bdaily[\s-]*bias\b|\b1d[\s-]*trend\b)"), "1d"});
  out.push_back({Regex(R"(\b15\s*m(?:in)?.{0,18}trend\b)"), "15m"});
  return out;
}

// An indicator rule of the ninth group: its trigger, the switch it sets and its read item.
struct Patterns {
  Regex reset{R"(\b(neue strategie|von vorne|reset|komplett neu|nochmal von vorn)\b)"};
  // Accepts straight quotes and German low and high quotes around 2 to 40 characters.
  Regex nameQuoted{R"(["„]([^"“]{2,40})["“])"};
  // Case is ignored here because the name is searched in the typed text, not in the lower-cased
  // one.
  Regex nameField{R"(\bname\s*[:=]\s*([^\n,;]+))", Regex::kIgnoreCase};

  // The first row that occurs wins. For "1h bias, 4h chart" that is "1h", since that row comes
  // before the 4h row. The \b before each number keeps "15m" from matching the 5m row.
  std::vector<TableEntry> timeframes = table({
      {R"(\b1\s*min(?:ute)?n?\b)", "1m"},
      {R"(\b1m\b)", "1m"},
      {R"(\b5\s*(?:m|min|minuten)\b)", "5m"},
      {R"(\b15\s*(?:m|min|minuten)\b)", "15m"},
      {R"(\b30\s*(?:m|min|minuten)\b)", "30m"},
      {R"(\b(?:1\s*h|1\s*std|stundenchart|1\s*stunde)\b)", "1h"},
      {R"(\b(?:2\s*h|2\s*std|2\s*stunden)\b)", "2h"},
      {R"(\b(?:4\s*h|4\s*std|4\s*-?\s*stunden|vierstunden)\b)", "4h"},
      {R"(\b(?:8\s*h|8\s*std)\b)", "8h"},
      {R"(\b(?:12\s*h|12\s*std)\b)", "12h"},
      {R"(\b(?:1\s*d|tageschart|daily|1\s*tag)\b)", "1d"},
      {R"(\b(?:wochenchart|weekly|1w)\b)", "1w"},
  });

  // "6 monate" is tested before the month and year rows. "12 monate" does not match the one-month
  // row, because a digit follows the 1.
  std::vector<TableEntry> windows = table({
      {R"(\b(6\s*monate|halbjahr)\b)", "6m"},
      {R"(\b3\s*monate\b)", "3m"},
      {R"(\b(1\s*monat|letzten monat)\b)", "1m"},
      {R"(\b(1\s*woche|letzte woche)\b)", "1w"},
      {R"(\b(1\s*jahr|letzten? jahr|12\s*monate)\b)", "1y"},
      {R"(\b(gesamt|alles|all\s*time|ganze historie)\b)", "all"},
  });
  // A one-week window is skipped when the text also names a one-week chart.
  Regex weekChart{R"(\b1\s*w\b.*chart)"};

  // The four forms are tried in order: "ema 21/55", "ema 21 und 55", "21/55 ema" and "schnelle ema
  // 8 … langsame ema 21". A form whose numbers do not read falls through to the next.
  std::vector<Regex> emaPairs = [] {
    std::vector<Regex> v;
    v.emplace_back(R"(\bema\s*(\d+)\s*[\/x:]\s*(\d+))");
    v.emplace_back(R"(\bema\s*(\d+)\s*(?:und|and)\s*(\d+))");
    v.emplace_back(R"(\b(\d+)\s*[\/]\s*(\d+)\s*(?:ema|kreuz))");
    v.emplace_back(R"(schnell(?:e)?(?:\s*ema)?\s*(\d+).{0,24}langsam(?:e)?(?:\s*ema)?\s*(\d+))");
    return v;
  }();
  // Only drops the short-side cross of an EMA pair. Directions as such are set by the exit rules.
  Regex onlyLong{R"(\bnur\s+long\b)"};
  // A cross word without numbers turns on the 21/55 cross.
  Regex emaCrossWord{R"(\bema[\s-]*kreuz|\bcrossover|\bema\s*cross\b)"};

  Regex noTrend{R"(\bohne\s+trend|\bkein\s+trendfilter\b)"};
  // The length after "trend" is tried before "ema trend N". A bare "trendfilter" or "ema 200"
  // falls back to 200 through trend200.
  Regex trendLen{R"(\btrend(?:\s*(?:ema|filter))?\s*(\d+))"};
  Regex emaTrendLen{R"(\bema\s*trend\s*(\d+))"};
  Regex trend200{R"(\bema\s*200\b|\btrend\s*200\b|\btrendfilter\b)"};

  std::vector<TableEntry> bias = biasTable();
  Regex biasHa{R"(\bheikin|\bha[\s-]*bias)"};
  Regex biasStructure{R"(\bbos|\bchoch|\bstruktur)"};
  // An explicit bias phrase turns the bias on even without a table hit, and the timeframe then
  // comes from the bare words below.
  Regex biasExplicit{R"(\bmulti[\s-]*tf|\bhtf[\s-]*bias|\bhoeherer?\s+(?:tf|timeframe)|\bbias\s+auf\b|\btrendfilter\s+hoeher)"};
  Regex htfEma{R"(\bhtf[\s-]*ema\s*(\d+))"};
  Regex word4h{R"(\b4\s*h\b)"};
  Regex word1h{R"(\b1\s*h\b)"};
  Regex word1d{R"(\b1\s*d\b|tageschart)"};

  // Any of these words switches the rule pass into Heikin Ashi mode.
  Regex ha{R"(\bheikin|\bheiken|\bmarubozu|\bha[\s-]*kerze|\bha[\s-]*ema\b|\bohne\s+wick|\bkein\s+docht\b)"};
  Regex haStop1{R"(\b(?:sl|stop(?:loss)?)\s*(?:wird\s*)?(?:beim\s*|bei\s+der\s+|am\s+)?ema\s*(\d+))"};
  Regex haStop2{R"(\bema\s*(\d+).{0,48}(?:als\s+)?(?:sl|stop))"};
  Regex haStop3{R"(\bema\s*(\d+)\s+unter\s+der\s+(?:ha|heikin))"};
  Regex haSignal1{R"(\b(?:signal(?:\s*ema)?|durchbricht|bruch(?:es)?)\s*(?:den\s*|des\s*)?ema\s*(\d+))"};
  Regex haSignal2{R"(\bema\s*(\d+).{0,40}(?:durchbricht|bruch|von\s+unten))"};
  // Matches any "ema N", so the signal EMA falls back to the first EMA number in the text.
  Regex haSignal3{R"(\bema\s*(\d+))"};
  Regex haEntry1{R"(\b(?:einstieg|entry|fill)\s*.{0,40}ema\s*(\d+))"};
  Regex haEntry2{R"(\bema\s*(\d+).{0,28}(?:einstieg|entry))"};
  Regex haMaru{R"(\bmarubozu\b|\bohne\s+wick|\bkein\s+docht|\bvollstaendig|\bvollwertig|\bganze\s+kerze)"};
  Regex haNextOpen{R"(\bnaechstes?\s+open|\bnext\s+open\b)"};
  Regex haEmaClose{R"(\bema[\s-]*close|\bclose\s+an\s+entry\b)"};
  // The two alternatives fill different groups. number() takes whichever group is present.
  Regex haWaitBars{R"(\bwarten\s*(\d+)\s*kerzen|\bwait\s*(\d+)\s*bars?)"};
  // Accepts "2", "1,5" or "1.5" hours, for the order limit converted to bars.
  Regex haHours1{R"(\bnach\s*(\d+[.,]?\d*)\s*(?:h|std|stunden)\b)"};
  Regex haHours2{R"(\b(\d+[.,]?\d*)\s*(?:h|std)\s*(?:nicht\s+)?(?:gefuellt|unfilled|abgebrochen|geloescht|storniert|verfall))"};
  Regex haBreakFirst{R"(\bbruch\b|\bdurchbricht\b|\berste[ns]?\b|\balles\s+erstes\b|\bnur\s+die\s+erste)"};
  Regex haStrict{R"(\bstrikt\b|\bhold\s+bis\s+tp\b|\bohne\s+gegenkreuz)"};

  Regex rsi{R"(\brsi\b)"}, rsiLen{R"(\brsi\s*(\d+))"};
  Regex rsiOs1{R"(\b(?:oversold|ueberverkauft|os)\s*(\d+))"}, rsiOs2{R"(\brsi\s*(?:unter|<)\s*(\d+))"};
  Regex rsiOb1{R"(\b(?:overbought|ueberkauft|ob)\s*(\d+))"}, rsiOb2{R"(\brsi\s*(?:ueber|>)\s*(\d+))"};
  Regex macd{R"(\bmacd\b)"}, macdLens{R"(\bmacd\s*(\d+)\s*[\/,]\s*(\d+)\s*[\/,]\s*(\d+))"};
  Regex donchian{R"(\bdonchian|\bbreakout\s*(?:high|kanal|channel)\b)"};
  Regex donchianLen1{R"(\bdonchian\s*(\d+))"}, donchianLen2{R"(\blaenge\s*(\d+))"};
  Regex vwap{R"(\bvwap\b)"}, vwapLen{R"(\bvwap\s*(?:laenge|len|fenster)?\s*(\d+))"};
  Regex vp{R"(\bvolume\s*profile|\b\bpoc\b|\bvah\b|\bval\b|\bvalue\s*area\b)"};
  Regex vpValueArea{R"(\b(?:va|value\s*area)\s*(\d+))"};
  Regex cvd{R"(\bcvd\b|\bvolume\s*delta\b|\bbuying\s*pressure\b)"}, cvdEma{R"(\bcvd(?:\s*ema)?\s*(\d+))"};
  // The bare numbers 61 and 38 (with or without ",8" or ",2") also turn Fibonacci on.
  Regex fib{R"(\bfib(?:onacci)?\b|\b61(?:[.,]8)?\b|\b38(?:[.,]2)?\b|\bpullback\s+61)"};
  // The explicit buy and sell levels need a decimal separator. The bare 61 and 38 patterns
  // override them.
  Regex fibBuy{R"(\b(?:long|buy|61)\s*(?:level)?\s*(\d+[.,]\d+))"}, fib61{R"(\b61(?:[.,]8)?\b)"};
  Regex fibSell{R"(\b(?:short|sell|38)\s*(?:level)?\s*(\d+[.,]\d+))"}, fib38{R"(\b38(?:[.,]2)?\b)"};
  Regex fibEma{R"(\bema\s*(\d+)\b)"}, fibEma9{R"(\bema\s*9\b)"};
  Regex tolerance{R"(\btoleranz\s*(\d+[.,]?\d*))"};
  Regex fibExt{R"(\bext(?:ension)?\s*(\d+))"}, fib134{R"(\b134\b)"};
  Regex fibWide{R"(\b(?:78(?:[.,]6)?|50\s*%|23(?:[.,]6)?|zonen)\b)"};
  Regex swing{R"(\bswing\s*(\d+))"};
  Regex paWords{R"(\bprice\s*action|\bcheat\s*sheet|\bpivot\s*qm\b)"};
  Regex paQm{R"(\bquasimodo|\bqml\b|\biqml\b|\bqm\b)"};
  Regex paFake{R"(\bfakeout|\bstop[\s-]*hunt|\bliquidit|\bmpl\b)"};
  Regex paFlip{R"(\bs\/r[\s-]*flip|\bsr[\s-]*flip|\bflip\s+retest\b)"};
  Regex supertrend{R"(\bsupertrend\b)"}, stPeriod1{R"(\bsupertrend\s*(\d+))"}, stPeriod2{R"(\bperiode\s*(\d+))"};
  // Takes the first "mult", "x" or "mal" number in the whole text as the Supertrend multiplier.
  Regex stMult{R"(\b(?:mult|x|mal)\s*(\d+[.,]?\d*))"};
  Regex bollinger{R"(\bbollinger|\bbb[\s-]*band)"}, bbLen{R"(\bbollinger\s*(\d+))"};
  Regex bbStd{R"(\b(\d+[.,]?\d*)\s*(?:sigma|std|σ))"};
  Regex cci{R"(\bcci\b)"}, cciLen{R"(\bcci\s*(\d+))"};
  Regex stoch{R"(\bstoch(?:astik|astic)?\b)"}, stochLen{R"(\bstoch\s*(\d+))"};
  Regex wavetrend{R"(\bwavetrend|\bwt1\b|\bwtc\b)"};
  Regex ensemble{R"(\bensemble\b|\bmehrheit\s+ema\b)"};
  Regex pullback{R"(\bpullback\b|\bruecksetzer\b|\bcofniet)"};
  Regex obv{R"(\bobv\b)"};
  Regex atrBreak{R"(\batr[\s-]*bruch|\bvolatility\s*system\b)"}, atrBreakMult{R"(\b(\d+[.,]?\d*)\s*atr)"};
  // Reads "adx 30", "adx >= 30" or "adx min 30", and the first of these wins.
  Regex adx{R"(\badx\b)"}, adxMin{R"(\badx\s*(?:>=|≥|min(?:imum)?)?\s*(\d+))"}, adxLen{R"(\badx\s*laenge\s*(\d+))"};
  Regex sweep{R"(\bsweep\b|\bliquidit|\bssl\b|\bbsl\b|\bequal high|\bequal low)"};
  Regex rvol{R"(\brvol\b|\brelatives?\s+volumen\b|\bvolume\s*climax\b)"}, rvolMin{R"(\brvol\s*(?:>=|≥)?\s*(\d+[.,]?\d*))"};
  Regex regime{R"(\bregime\b|\btrend\s*\/\s*range\b|\brange\s*oder\s*trend\b)"}, regimeAdx{R"(\bregime\s*(?:adx\s*)?(\d+))"};

  Regex breakEven{R"(\bbreak[\s-]*even\b|\bbreakeven\b|\bstop\s+auf\s+einstieg\b)"};
  // The first form needs "be N %". The second accepts a break-even word or "einstieg" with an
  // optional "ab" or "bei".
  Regex bePct1{R"(\bbe\s*(\d+[.,]?\d*)\s*%)"}, bePct2{R"(\b(?:break[\s-]*even|einstieg)\s*(?:ab|bei)?\s*(\d+[.,]?\d*)\s*%)"};
  Regex partial{R"(\bteilgewinn\b|\bpartial\b|\bscale[\s-]*out\b|\bhälfte\b|\bhaelfte\b)"};
  // The share is "N % (der) position". The level is the first "bei N %" anywhere in the text.
  Regex partialPct{R"(\b(\d+)\s*%\s*(?:der\s+)?position)"}, partialAt{R"(\bbei\s*(\d+[.,]?\d*)\s*%)"};

  // Explicit ATR stops: "atr-stop 2,5", "sl atr 2" or "stop 2 atr".
  Regex stopAtr1{R"(\b(?:atr[\s-]*stop|stop[\s-]*atr|sl[\s-]*atr)\s*(\d+[.,]?\d*))"};
  Regex stopAtr2{R"(\bstop\s*(?:loss|sl)?\s*(?:von\s*)?(\d+[.,]?\d*)\s*atr)"};
  // A percent stop: "sl 0,4 %" or "stop von 1 %".
  Regex stopPct{R"(\b(?:sl|stop(?:loss)?)\s*(?:von\s*)?(\d+[.,]?\d*)\s*%)"};
  Regex atrNumber{R"(\batr\s*(?:stop)?\s*(\d+[.,]?\d*))"};
  Regex stopWord{R"(\bstop\b)"};
  Regex atr{R"(\batr\b)"}, atrLen{R"(\batr\s*(?:laenge|len)?\s*(\d+))"};

  // A TP with a decimal is tried before an integer one.
  Regex tpPct1{R"(\b(?:tp|take[\s-]*profit|ziel)\s*(?:bei\s*|von\s*|auf\s*)?(\d+[.,]\d*)\s*%)"};
  Regex tpPct2{R"(\b(?:tp|take[\s-]*profit|ziel)\s*(?:bei\s*|von\s*|auf\s*)?(\d+)\s*%)"};
  Regex tpAtr{R"(\b(?:tp|take[\s-]*profit)\s*(\d+[.,]?\d*)\s*atr)"};
  // The arm level is an independent "arm N" anywhere in the text.
  Regex trail{R"(\btrail(?:ing)?(?:\s*stop)?\s*(\d+[.,]?\d*))"}, trailArm{R"(\barm\s*(\d+[.,]?\d*))"};
  Regex timeStop{R"(\btime[\s-]*stop\s*(\d+)|\bnach\s*(\d+)\s*kerzen\s*(?:raus|exit))"};
  Regex cooldown{R"(\bcooldown\s*(\d+))"};

  Regex longOnly{R"(\bnur\s+long\b|\blong\s+only\b|\bkeine?\s+shorts?\b)"};
  Regex shortOnly{R"(\bnur\s+short\b|\bshort\s+only\b|\bkeine?\s+longs?\b)"};
  Regex bothSides{R"(\blong\s+und\s+short\b|\bboth\s+sides\b|\blong\s*\+\s*short\b)"};
  Regex noOpposite{R"(\bohne\s+gegenkreuz|\bkein\s+gegenkreuz|\bhold\s+bis\s+tp\b)"};
  Regex opposite{R"(\bgegenkreuz|\bopposite\s*exit|\bbeim\s+gegenkreuz\b)"};
  Regex shortSlope{R"(\bshort\s+nur\s+(?:bei\s+)?abwaerts|\bshort\s+needs\s+down)"};
  Regex hebel{R"(\bhebel\s*(\d+))"}, leverageWord{R"(\bleverage\s*(\d+))"};
  // One to three digits before x or ×, but not when "ema" or "atr" follows. For example, "5x"
  // reads as leverage 5.
  Regex leverageX{R"(\b(\d{1,3})\s*[x×]\b(?!\s*(?:ema|atr)))"};
  Regex capital1{R"(\bkapital\s*(\d+[.,]?\d*))"}, capital2{R"(\b(\d+[.,]?\d*)\s*usdc\b)"};
  Regex capital3{R"(\bstart(?:kapital)?\s*(\d+[.,]?\d*))"};
  // Phrases that ask for the position size to be capital times leverage.
  Regex fullLeverage{R"(\bvollhebel|\bsize\s*=\s*kapital|\bganzes\s+kapital|\bmini[\s-]*konto\b)"};
  Regex risk{R"(\brisiko\s*(\d+[.,]?\d*)\s*%)"};
};

// C++ initialises a function-local static exactly once, even when the first calls are concurrent.
// All later calls share the same compiled patterns.
const Patterns& patterns() {
  static const Patterns compiled;  // immutable after construction; compiled once per process
  return compiled;
}

// A captured number: its first comma read as a point; nothing unless the whole text is a finite
// number (a 400-digit number overflows and yields nothing). Captures hold only digits and one
// separator, so strtod in the "C" locale reads them exactly as in WebAssembly, whose standard
// library lacks a floating-point from_chars.
std::optional<double> readNumber(std::string_view text) {
  std::string s(text);
  // Only the first comma becomes a point. "1,2,3" turns into "1.2,3", fails the character check
  // and gives nothing.
  if (const auto comma = s.find(','); comma != std::string::npos) s[comma] = '.';
  // Only digits and points pass, so signs, exponents and spaces are refused before strtod sees
  // them.
  if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // "1.2.3" passes the character check, but strtod stops at the second point, so the end check
  // refuses it.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Runs the rules over the normalised text and keeps the typed text only for the name. The rules
// share the patch they write and the timeframe they read. Because set() overwrites, a later rule's
// value for a field replaces an earlier one.
class Reader {
 public:
  Reader(std::string_view normalised, std::string_view typed, const StrategyConfig& current)
      : text_(normalised), typed_(typed), current_(current) {}

  // The order carries meaning. The timeframe is read before the bias and Heikin Ashi rules use it.
  // Heikin Ashi runs after the EMA cross so that its useEma false wins. The exits run after it, so
  // an explicit stop overrides the ATR switch it turned off.
  StrategyTextReading run() {
    const Patterns& p = patterns();
    out_.reset = occurs(p.reset);
    name(p);
    timeframe(p);
    sampleWindow(p);
    emaCross(p);
    trend(p);
    htfBias(p);
    heikinAshi(p);
    indicators(p);
    exits(p);
    account(p);
    return std::move(out_);
  }

 private:
  // True when the pattern matches anywhere in the normalised text.
  bool occurs(const Regex& re) const { return re.test(text_); }

  // First number of a pattern: its first match, the first group there that reads as a number.
  std::optional<double> number(const Regex& re) const {
    const auto m = re.search(text_);
    if (!m) return std::nullopt;
    for (int g = 1; g <= re.groupCount(); ++g) {
      // Skips groups that did not take part, as in alternations. For "wait 3 bars" group 1 is
      // empty and group 2 gives 3.
      if (!m->has(g) || m->begin(g) == m->end(g)) continue;
      if (auto v = readNumber(text_.slice(m->begin(g), m->end(g)))) return v;
    }
    return std::nullopt;
  }
  // The list order is the priority: the first pattern that yields a number wins.
  std::optional<double> number(std::initializer_list<const Regex*> list) const {
    for (const Regex* re : list)
      if (auto v = number(*re)) return v;
    return std::nullopt;
  }
  double number(std::initializer_list<const Regex*> list, double fallback) const {
    return number(list).value_or(fallback);
  }

  // Writing a field again replaces its earlier value in the patch.
  void set(const char* field, json value) { out_.patch[field] = std::move(value); }
  void read(std::string item) { out_.read.push_back(std::move(item)); }
  static std::string num(double v) { return formatPlainNumber(v); }

  // A quoted name wins over "name: …". The typed text keeps the case and the umlauts the user
  // wrote.
  void name(const Patterns& p) {
    const RegexSubject typed(typed_);
    std::optional<RegexMatch> m = p.nameQuoted.search(typed);
    if (!m) m = p.nameField.search(typed);
    if (!m) return;
    // Trimmed as JavaScript's trim does: white space and line terminators at both ends.
    int b = m->begin(1), e = m->end(1);
    while (b < e && isWhiteSpace(typed.codePoints()[b])) ++b;
    while (e > b && isWhiteSpace(typed.codePoints()[e - 1])) --e;
    // Match positions count code points, so the slice is taken from the subject rather than from
    // raw bytes.
    const std::string name(typed.slice(b, e));
    set("name", name);
    read("Name " + name);
  }

  // Besides setting the field, this remembers the value for the bias rule and for the bar length
  // of waiting times.
  void timeframe(const Patterns& p) {
    for (const TableEntry& e : p.timeframes) {
      if (!occurs(e.pattern)) continue;
      timeframe_ = e.value;
      set("timeframe", e.value);
      read(std::string("Timeframe ") + e.value);
      return;
    }
  }

  void sampleWindow(const Patterns& p) {
    for (const TableEntry& e : p.windows) {
      if (!occurs(e.pattern)) continue;
      // This week row is skipped and the rows after it are still tried.
      if (std::string_view(e.value) == "1w" && occurs(p.weekChart)) continue;
      set("sampleWindow", e.value);
      read(std::string("Zeitraum ") + e.value);
      return;
    }
  }

  void emaCross(const Patterns& p) {
    for (const Regex& re : p.emaPairs) {
      const auto m = re.search(text_);
      if (!m) continue;
      const auto fast = readNumber(text_.slice(m->begin(1), m->end(1)));
      const auto slow = readNumber(text_.slice(m->begin(2), m->end(2)));
      if (!fast || !slow) continue;  // a length that overflows is no value
      set("useEma", true);
      set("emaFast", *fast);
      set("emaSlow", *slow);
      set("emaCrossUp", true);
      set("emaCrossDown", !occurs(p.onlyLong));
      read("EMA " + num(*fast) + "/" + num(*slow));
      ++out_.named;
      return;
    }
    // Reached only when no pair form matched with readable numbers.
    if (occurs(p.emaCrossWord)) {
      set("useEma", true);
      set("emaFast", 21);
      set("emaSlow", 55);
      set("emaCrossUp", true);
      set("emaCrossDown", true);
      read("EMA Cross 21/55");
      ++out_.named;
    }
  }

  void trend(const Patterns& p) {
    // "ohne trend" or "kein trendfilter" takes precedence over any trend length in the same text.
    if (occurs(p.noTrend)) {
      set("useTrend", false);
      read("kein Trend-Filter");
      return;
    }
    std::optional<double> len = number({&p.trendLen, &p.emaTrendLen});
    if (!len && occurs(p.trend200)) len = 200;
    if (!len) return;
    ++out_.named;
    set("useTrend", true);
    set("emaTrend", *len);
    read("Trend EMA " + num(*len));
  }

  void htfBias(const Patterns& p) {
    const char* tableTf = nullptr;
    for (const TableEntry& e : p.bias) {
      if (occurs(e.pattern)) {
        tableTf = e.value;
        break;
      }
    }
    // Heikin Ashi wording wins over structure wording, which wins over the EMA mode. Any "heikin"
    // in the text therefore makes the bias mode "ha".
    const char* mode = occurs(p.biasHa) ? "ha" : occurs(p.biasStructure) ? "structure" : "ema";
    if (occurs(p.biasExplicit)) {
      ++out_.named;
      set("useHtfBias", true);
      set("htfMode", mode);
      set("htfEma", number({&p.htfEma}, 50));
      const char* tf = tableTf;
      // The bare words count only once a timeframe has been read and only when they differ from
      // it. With "1h" read, a bare "4h" becomes the bias timeframe, while "1h" cannot, since it
      // names the chart itself.
      const bool setOther4h = timeframe_ && std::string_view(timeframe_) != "4h";
      const bool setOther1h = timeframe_ && std::string_view(timeframe_) != "1h";
      const bool setOther1d = timeframe_ && std::string_view(timeframe_) != "1d";
      if (!tf && occurs(p.word4h) && setOther4h) tf = "4h";
      if (!tf && occurs(p.word1h) && setOther1h) tf = "1h";
      if (!tf && occurs(p.word1d) && setOther1d) tf = "1d";
      // Without a timeframe the field stays unset and the read item says "auto".
      if (tf) set("htfTimeframe", tf);
      read(std::string("HTF-Bias ") + (tf ? tf : "auto") + " " + mode);
    } else if (tableTf) {
      ++out_.named;
      set("useHtfBias", true);
      set("htfTimeframe", tableTf);
      set("htfMode", mode);
      set("htfEma", 50);
      read(std::string("HTF-Bias ") + tableTf);
    }
  }

  // Seconds of a bar for a waiting time in hours: the timeframe just read, else the current one.
  double barSeconds() const {
    // The timeframe read from this text wins over the current one. An unknown current timeframe
    // counts as 900 seconds.
    if (timeframe_) return static_cast<double>(*timeframeSeconds(timeframe_));
    return static_cast<double>(timeframeSeconds(current_.timeframe).value_or(900));
  }

  void heikinAshi(const Patterns& p) {
    if (!occurs(p.ha)) return;
    ++out_.named;
    set("useHa", true);
    set("useEma", false);
    const auto stopEma = number({&p.haStop1, &p.haStop2, &p.haStop3});
    const auto signalEma = number({&p.haSignal1, &p.haSignal2, &p.haSignal3});
    auto entryEma = number({&p.haEntry1, &p.haEntry2});
    // Without its own entry EMA, the entry uses the signal EMA, and both default to 110.
    if (!entryEma) entryEma = signalEma;
    set("haEmaSignal", signalEma.value_or(110));
    set("haEmaEntry", entryEma.value_or(110));
    // A stop EMA replaces the ATR stop.
    if (stopEma) {
      set("haStopEma", *stopEma);
      set("useAtr", false);
    }
    if (occurs(p.haMaru)) {
      set("haNoWickOpen", true);
      set("haFullBody", true);
      set("haCloseBeyond", true);
      set("haPreset", "maru_touch");
    }
    set("haEntryMode", occurs(p.haNextOpen) ? "next_open" : occurs(p.haEmaClose) ? "ema_close" : "ema_touch");
    const auto waitBars = number({&p.haWaitBars});
    const auto hours = number({&p.haHours1, &p.haHours2});
    // Explicit bars win over hours, and 12 bars is the default. With the 900-second fallback,
    // "nach 1,5 h" gives 5400 / 900 = 6 bars, while "nach 0,1 h" gives 0.4, which rounds to 0 and
    // is raised to 1.
    double bars = 12;
    if (waitBars) {
      bars = *waitBars;
    } else if (hours) {
      bars = std::max(1.0, roundHalfUp(*hours * 3600 / barSeconds()));
    }
    set("haWaitBars", bars);
    const bool breakFirst = occurs(p.haBreakFirst);
    if (breakFirst) set("haBreakFirst", true);
    // Strict wording turns the opposite-cross exit off. The exit rules run later and can set it
    // again.
    if (occurs(p.haStrict)) set("oppositeExit", false);
    read("Heikin Ashi");
    if (stopEma) read("Stop-EMA " + num(*stopEma));
    if (breakFirst) read("erste Kerze nach Bruch");
    if (hours) read("Limit " + num(*hours) + "h → " + num(bars) + " Bars");
  }

  // Math.round: halves towards +infinity.
  static double roundHalfUp(double x) {
    // For example, 2.5 gives 3 and -2.5 gives -2, since -2.5 - floor(-2.5) is 0.5.
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
  }

  // One indicator rule: when the trigger occurs, the switch goes on, `body` sets the parameters
  // and the read item follows.
  template <class Body>
  void indicator(const Regex& trigger, const char* switchField, Body&& body) {
    // The switch is set before `body` runs. Whatever parameters the body sets follow it in the
    // patch, and its string becomes the read item.
    if (!occurs(trigger)) return;
    ++out_.named;
    set(switchField, true);
    read(body());
  }

  // The read items appear in this order, whatever order the indicators had in the text.
  void indicators(const Patterns& p) {
    indicator(p.rsi, "useRsi", [&] {
      const double len = number({&p.rsiLen}, 14);
      set("rsiLen", len);
      set("rsiOversold", number({&p.rsiOs1, &p.rsiOs2}, 30));
      set("rsiOverbought", number({&p.rsiOb1, &p.rsiOb2}, 70));
      return "RSI " + num(len);
    });
    indicator(p.macd, "useMacd", [&] {
      double fast = 12, slow = 26, signal = 9;
      if (const auto m = p.macdLens.search(text_)) {
        const auto f = readNumber(text_.slice(m->begin(1), m->end(1)));
        const auto s = readNumber(text_.slice(m->begin(2), m->end(2)));
        const auto g = readNumber(text_.slice(m->begin(3), m->end(3)));
        // Only when all three lengths read are they used. Otherwise the fast, slow and signal
        // lengths stay at 12, 26 and 9.
        if (f && s && g) fast = *f, slow = *s, signal = *g;
      }
      set("macdFast", fast);
      set("macdSlow", slow);
      set("macdSignal", signal);
      return std::string("MACD");
    });
    indicator(p.donchian, "useDonchian", [&] {
      const double len = number({&p.donchianLen1, &p.donchianLen2}, 20);
      set("donchianLen", len);
      return "Donchian " + num(len);
    });
    indicator(p.vwap, "useVwap", [&] {
      set("vwapLen", number({&p.vwapLen}, 0));
      return std::string("VWAP");
    });
    indicator(p.vp, "useVp", [&] {
      set("vpValueArea", number({&p.vpValueArea}, 70));
      return std::string("Volume Profile");
    });
    indicator(p.cvd, "useCvd", [&] {
      set("cvdEma", number({&p.cvdEma}, 20));
      return std::string("CVD");
    });
    indicator(p.fib, "useFib", [&] {
      set("fibBuy", occurs(p.fib61) ? 61.8 : number({&p.fibBuy}, 61.8));
      set("fibSell", occurs(p.fib38) ? 38.2 : number({&p.fibSell}, 38.2));
      set("fibEma", occurs(p.fibEma9) ? 9 : number({&p.fibEma}, 9));
      set("fibTol", number({&p.tolerance}, 4));
      auto ext = number({&p.fibExt});
      if (!ext && occurs(p.fib134)) ext = 134;
      set("fibExt", ext.value_or(0));
      set("fibWide", occurs(p.fibWide));
      set("fibSwing", number({&p.swing}, 5));
      return std::string("Fibonacci");
    });
    // Price action is not an indicator() rule because it sets three sub-switches. When only
    // generic words occur, all three go on: "price action" turns on QM, Fakeout and S/R-Flip,
    // while "quasimodo + fakeout" leaves the flip off.
    const bool qm = occurs(p.paQm), fake = occurs(p.paFake), flip = occurs(p.paFlip);
    if (occurs(p.paWords) || qm || fake || flip) {
      ++out_.named;
      const bool none = !qm && !fake && !flip;
      set("usePa", true);
      set("paQm", none || qm);
      set("paFake", none || fake);
      set("paFlip", none || flip);
      set("paSwing", number({&p.swing}, 5));
      read("Price Action");
    }
    indicator(p.supertrend, "useSt", [&] {
      set("stPeriod", number({&p.stPeriod1, &p.stPeriod2}, 10));
      set("stMult", number({&p.stMult}, 3));
      return std::string("Supertrend");
    });
    indicator(p.bollinger, "useBb", [&] {
      set("bbLen", number({&p.bbLen}, 20));
      set("bbStd", number({&p.bbStd}, 2));
      return std::string("Bollinger");
    });
    indicator(p.cci, "useCci", [&] {
      set("cciLen", number({&p.cciLen}, 20));
      return std::string("CCI");
    });
    indicator(p.stoch, "useStoch", [&] {
      set("stochLen", number({&p.stochLen}, 14));
      return std::string("Stochastic");
    });
    indicator(p.wavetrend, "useWt", [] { return std::string("WaveTrend"); });
    indicator(p.ensemble, "useEnsemble", [] { return std::string("EMA-Ensemble"); });
    indicator(p.pullback, "usePullback", [] { return std::string("Trend-Pullback"); });
    indicator(p.obv, "useObv", [] { return std::string("OBV"); });
    indicator(p.atrBreak, "useAtrBreak", [&] {
      set("atrBreakMult", number({&p.atrBreakMult}, 2));
      return std::string("ATR-Bruch");
    });
    indicator(p.adx, "useAdx", [&] {
      const double min = number({&p.adxMin}, 25);
      set("adxMin", min);
      set("adxLen", number({&p.adxLen}, 14));
      return "ADX " + num(min);
    });
    indicator(p.sweep, "useSweep", [&] {
      set("sweepTol", number({&p.tolerance}, 0.15));
      return std::string("Liquidity Sweep");
    });
    indicator(p.rvol, "useRvol", [&] {
      const double min = number({&p.rvolMin}, 1.5);
      set("rvolMin", min);
      set("rvolLen", 20);
      return "RVOL ≥ " + num(min);
    });
    indicator(p.regime, "useRegime", [&] {
      const double adx = number({&p.regimeAdx}, 22);
      set("regimeAdx", adx);
      return "Regime ADX " + num(adx);
    });
  }

  void exits(const Patterns& p) {
    if (occurs(p.breakEven)) {
      // Break-even defaults to 0.4 % when no level is given.
      const double pct = number({&p.bePct1, &p.bePct2}, 0.4);
      set("useBe", true);
      set("bePct", pct);
      read("Break-even ab " + num(pct) + "%");
    }
    if (occurs(p.partial)) {
      // The partial exit defaults to half the position at 0.5 %.
      const double pct = number({&p.partialPct}, 50);
      const double at = number({&p.partialAt}, 0.5);
      set("usePartial", true);
      set("partialPct", pct);
      set("partialAt", at);
      read("Teilgewinn " + num(pct) + "% bei " + num(at) + "%");
    }

    const auto atrStop = number({&p.stopAtr1, &p.stopAtr2});
    const auto pctStop = number({&p.stopPct});
    const auto atrNumber = number({&p.atrNumber});
    // Precedence: an explicit ATR stop first, then an "atr N" number when the word "stop" occurs
    // anywhere, then a percent stop. Only when none of these apply does a bare "atr" turn ATR on
    // with its length, and only if the patch does not already hold useAtr true. "atr-stop 2,5"
    // gives 2.5, and "sl 0,4 %" gives a 0.4 % stop.
    if (atrStop || (atrNumber && occurs(p.stopWord))) {
      const double stop = atrStop ? *atrStop : atrNumber ? *atrNumber : 2.5;
      set("useAtr", true);
      set("stopAtr", stop);
      read("ATR-Stop " + num(stop));
    } else if (pctStop) {
      set("useAtr", false);
      set("stopAtr", *pctStop);
      read("Stop " + num(*pctStop) + "%");
    } else if (occurs(p.atr) && !(out_.patch.contains("useAtr") && out_.patch["useAtr"] == true)) {
      set("useAtr", true);
      set("atrLen", number({&p.atrLen}, 14));
      read("ATR an");
    }

    if (const auto tp = number({&p.tpPct1, &p.tpPct2})) {
      set("tpPct", *tp);
      read("TP " + num(*tp) + "%");
    }
    if (const auto tp = number({&p.tpAtr})) {
      set("tpAtr", *tp);
      read("TP " + num(*tp) + " ATR");
    }
    if (const auto trail = number({&p.trail})) {
      set("trailAtr", *trail);
      set("trailArmAtr", number({&p.trailArm}, *trail));
      read("Trail " + num(*trail) + " ATR");
    }
    if (const auto bars = number({&p.timeStop})) {
      set("timeStopBars", *bars);
      read("Time-Stop " + num(*bars));
    }
    // A cooldown is set without a read item.
    if (const auto bars = number({&p.cooldown})) set("cooldownBars", *bars);

    // "nur long" wins over "nur short", which wins over "long und short". Without any of them the
    // directions stay as they are.
    if (occurs(p.longOnly)) {
      set("allowLong", true);
      set("allowShort", false);
      read("nur Long");
    } else if (occurs(p.shortOnly)) {
      set("allowLong", false);
      set("allowShort", true);
      read("nur Short");
    } else if (occurs(p.bothSides)) {
      set("allowLong", true);
      set("allowShort", true);
      read("Long + Short");
    }
    // "Ohne gegenkreuz" and "hold bis tp" win over a plain mention of the opposite cross.
    if (occurs(p.noOpposite)) {
      set("oppositeExit", false);
      read("kein Gegenkreuz-Exit");
    } else if (occurs(p.opposite)) {
      set("oppositeExit", true);
      read("Exit Gegenkreuz");
    }
    if (occurs(p.shortSlope)) {
      set("shortNeedsDownSlope", true);
      read("Short nur Abwärtstrend");
    }
  }

  void account(const Patterns& p) {
    // The first leverage form that reads is used, and only when it is within 1 to 125. Otherwise
    // the field stays unset.
    if (const auto lev = number({&p.hebel, &p.leverageWord, &p.leverageX}); lev && *lev >= 1 && *lev <= 125) {
      set("leverage", *lev);
      read("Hebel " + num(*lev) + "×");
    }
    // "50 usdc" gives capital 50. A zero capital is ignored.
    if (const auto cap = number({&p.capital1, &p.capital2, &p.capital3}); cap && *cap > 0) {
      set("capital", *cap);
      read("Kapital " + num(*cap) + " USDC");
    }
    if (occurs(p.fullLeverage)) {
      set("sizeByLeverage", true);
      read("Size = Kapital × Hebel");
    }
    if (const auto risk = number({&p.risk})) {
      set("riskPct", *risk);
      read("Risiko " + num(*risk) + "%");
    }
  }

  RegexSubject text_;
  // A view of the caller's text: it has to outlive the Reader.
  std::string_view typed_;
  // Bound by reference, so `current` has to outlive the Reader.
  const StrategyConfig& current_;
  const char* timeframe_ = nullptr;  // the timeframe rule 3 read, if any
  StrategyTextReading out_;
};

}  // namespace

StrategyTextReading readStrategyText(std::string_view text, const StrategyConfig& current) {
  // The normalised string is a temporary that lives until the end of this full expression, which
  // includes run().
  return Reader(normaliseText(text), text, current).run();
}

}  // namespace lodrin
