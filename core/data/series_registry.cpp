/*
 * Holds the three base series as shared, never-modified lists and maps timeframe ids onto them.
 * The 4-hour series is built lazily from the callback. Intraday series arrive only through
 * install, while every live bar passed to merge is also collected in a per-base tail, which
 * install folds into the decoded file. barsForTimeframe picks the base and either hands it out as
 * it is or resamples a new list.
 */
#include "core/data/series_registry.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/data/series.h"
#include "core/data/timeframe.h"

namespace lodrin {

std::optional<BaseSeries> parseBaseSeries(std::string_view id) {
  if (id == "4h") return BaseSeries::H4;
  if (id == "5m") return BaseSeries::M5;
  if (id == "1m") return BaseSeries::M1;
  return std::nullopt;
}

std::string_view baseSeriesId(BaseSeries base) {
  switch (base) {
    case BaseSeries::M5: return "5m";
    case BaseSeries::M1: return "1m";
    case BaseSeries::H4: break;
  }
  return "4h";
}

BaseSeries baseSeriesFor(std::string_view timeframe) {
  if (timeframe == "1m") return BaseSeries::M1;
  if (isIntraday(timeframe)) return BaseSeries::M5;
  return BaseSeries::H4;
}

namespace {

std::int64_t lastTime(const Series* s) { return s && !s->empty() ? s->back().t : 0; }

SharedSeries share(Series s) { return std::make_shared<const Series>(std::move(s)); }

}  // namespace

SeriesRegistry::SeriesRegistry(std::function<Series()> builtin4h, IntradayFileEnds fileEnds)
    : builtin4h_(std::move(builtin4h)), fileEnds_(fileEnds) {}

SharedSeries& SeriesRegistry::slot(BaseSeries base) {
  // Any base that is neither H4 nor M5 maps to the 1-minute slot.
  return base == BaseSeries::H4 ? h4_ : base == BaseSeries::M5 ? m5_ : m1_;
}
const SharedSeries& SeriesRegistry::slot(BaseSeries base) const {
  return base == BaseSeries::H4 ? h4_ : base == BaseSeries::M5 ? m5_ : m1_;
}
Series& SeriesRegistry::tail(BaseSeries base) { return base == BaseSeries::M1 ? tail1m_ : tail5m_; }

SharedSeries SeriesRegistry::base4h() {
  if (!h4_) {
    // A null callback gives an empty series; builtinEnd_ then stays 0, which makes liveTail return
    // nothing for 4h.
    h4_ = share(builtin4h_ ? builtin4h_() : Series{});
    builtinEnd_ = lastTime(h4_.get());
  }
  return h4_;
}

SharedSeries SeriesRegistry::loaded(BaseSeries base) const { return slot(base); }

SharedSeries SeriesRegistry::install(BaseSeries base, Series decoded) {
  if (base == BaseSeries::H4) throw std::logic_error("Die 4-Stunden-Reihe ist eingebaut und wird nicht geladen.");
  const Series& t = tail(base);
  // The tail is passed as the incoming side, so its prices win over the file's at equal times,
  // though the file's funding rate survives a tail bar without one.
  slot(base) = share(t.empty() ? std::move(decoded) : mergeBars(decoded, t).bars);
  return slot(base);
}

std::int64_t SeriesRegistry::merge(BaseSeries base, std::span<const Bar> bars) {
  if (base == BaseSeries::H4) {
    MergeResult r = mergeBars(*base4h(), bars);
    // The shared list is replaced only when bars came in; holders of the old pointer keep seeing
    // the old list.
    if (!bars.empty()) h4_ = share(std::move(r.bars));
    return r.added;
  }
  Series& t = tail(base);
  t = mergeBars(t, bars).bars;
  SharedSeries& s = slot(base);
  // Before the series is loaded only the tail keeps the bars, so every passed bar counts as added,
  // repeated times included.
  if (!s) return static_cast<std::int64_t>(bars.size());
  MergeResult r = mergeBars(*s, bars);
  if (!bars.empty()) s = share(std::move(r.bars));
  return r.added;
}

std::int64_t SeriesRegistry::lastBarTime(BaseSeries base) const {
  const std::int64_t h4 = lastTime(h4_.get());
  if (base == BaseSeries::H4) return h4;
  const std::int64_t m5 = std::max(lastTime(m5_.get()), lastTime(&tail5m_));
  const bool m5Known = m5_ || !tail5m_.empty();
  // Without a loaded series or tail, the answer falls back to the file's end and then to the
  // 4-hour end.
  if (base == BaseSeries::M5) return m5Known ? m5 : fileEnds_.m5 > 0 ? fileEnds_.m5 : h4;
  if (m1_ || !tail1m_.empty()) return std::max(lastTime(m1_.get()), lastTime(&tail1m_));
  if (fileEnds_.m1 > 0) return fileEnds_.m1;
  if (m5_) return lastTime(m5_.get());  // the 5-minute series itself, not its tail
  return h4;
}

Series SeriesRegistry::liveTail(BaseSeries base) const {
  if (base == BaseSeries::M5) return tail5m_;
  if (base == BaseSeries::M1) return tail1m_;
  if (builtinEnd_ == 0 || !h4_ || h4_->empty()) return {};
  // Bars later than builtinEnd_ are the ones merged live; upper_bound over the ascending series
  // finds the first bar strictly after that end.
  const auto from = std::upper_bound(h4_->begin(), h4_->end(), builtinEnd_,
                                     [](std::int64_t t, const Bar& b) { return t < b.t; });
  return Series(from, h4_->end());
}

SharedSeries SeriesRegistry::barsForTimeframe(std::string_view timeframe) {
  const BaseSeries base = baseSeriesFor(timeframe);
  SharedSeries s = base == BaseSeries::H4 ? base4h() : slot(base);
  if (!s) throw std::logic_error("Die " + std::string(baseSeriesId(base)) + "-Reihe ist noch nicht geladen.");
  const auto seconds = timeframeSeconds(timeframe);
  // The base's own interval (and an unknown id) is the base series itself: shared, not copied.
  if (!seconds || timeframe == baseSeriesId(base)) return s;
  // Each call resamples anew and shares a fresh list; nothing is cached between calls.
  return share(resampleBars(*s, *seconds));
}

WindowedBars SeriesRegistry::barsForConfig(const StrategyConfig& cfg) {
  return windowBars(*barsForTimeframe(cfg.timeframe), cfg);
}

}  // namespace lodrin
