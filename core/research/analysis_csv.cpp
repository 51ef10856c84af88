/*
 * Builds the trade-analysis CSV text: a fixed header, one row per trade and an optional AVG row.
 * Numbers are formatted with a fixed count of decimals by formatFixed, then each '.' is swapped
 * for ','. Because of that decimal comma, fields are separated by ';'.
 */
#include "core/research/analysis_csv.h"

#include <cstdio>
#include <vector>

#include "core/data/day.h"
#include "core/text/fixed_point.h"

namespace lodrin {
namespace {

std::string num(double x, int decimals) {
  std::string s = formatFixed(x, decimals);
  for (char& ch : s)
    if (ch == '.') ch = ',';
  return s;
}

// ISO 8601 UTC with milliseconds: 2024-05-01T12:00:00.000Z.
std::string isoTime(std::int64_t t) {
  // The second of the day is taken modulo 86400 and shifted into 0..86399 for negative times; for
  // example, t = -1 gives 86399, which is 23:59:59. The date part comes from formatDay. The
  // milliseconds are always written as .000 because t holds whole seconds.
  std::int64_t sec = t % 86400;
  if (sec < 0) sec += 86400;
  char clock[16];
  std::snprintf(clock, sizeof clock, "T%02d:%02d:%02d.000Z", static_cast<int>(sec / 3600),
                static_cast<int>(sec / 60 % 60), static_cast<int>(sec % 60));
  return formatDay(t) + clock;
}

std::string joined(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ';';
    out += fields[i];
  }
  return out;
}

constexpr const char* kHeader =
    "id;side;entry_time;entry;pnl;macd;macd_signal;macd_hist;rsi;volume;atr;atr_pct;adx;plus_di;minus_di;vwap;"
    "vwap_dist_pct;cvd;cvd_ema;poc;vah;val;zone;fib_pct;fib_mark;pullback;ema9_dist_pct;pa;pa_dist_pct;compress_pct";

}  // namespace

std::string analysisCsv(std::span<const TradeFeatures> features, const std::optional<FeatureAverages>& averages) {
  std::string out = kHeader;
  for (const TradeFeatures& f : features) {
    out += '\n';
    out += joined({f.id, f.side, isoTime(f.entryTime), num(f.entry, 1), num(f.pnl, 4), num(f.macd, 4),
                   num(f.macdSignal, 4), num(f.macdHist, 4), num(f.rsi, 2), num(f.volume, 2), num(f.atr, 2),
                   num(f.atrPct, 3), num(f.adx, 2), num(f.plusDi, 2), num(f.minusDi, 2), num(f.vwap, 1),
                   num(f.vwapDist, 3), num(f.cvd, 1), num(f.cvdEma, 1), num(f.poc, 1), num(f.vah, 1), num(f.val, 1),
                   f.zone, num(f.fib, 1), num(f.fibMark, 1), f.pullback, num(f.ema9Dist, 3), f.pa, num(f.paDist, 3),
                   num(f.compress, 1)});
  }
  // The AVG row is written only when averages exist with n of at least 1. Each average sits under
  // its own header column (macd in column 6, vwap_dist_pct in 17, fib_pct in 24). Text and
  // price-level columns are left empty.
  if (averages && averages->n > 0) {
    const FeatureAverages& a = *averages;
    out += '\n';
    out += joined({"AVG", "", "", "", "", num(a.macd, 4), num(a.macdSignal, 4), num(a.macdHist, 4), num(a.rsi, 2),
                   num(a.volume, 2), num(a.atr, 2), num(a.atrPct, 3), num(a.adx, 2), num(a.plusDi, 2),
                   num(a.minusDi, 2), "", num(a.vwapDist, 3), num(a.cvd, 1), "", "", "", "", "", num(a.fib, 1), "",
                   "", ""});
  }
  return out;
}

}  // namespace lodrin
