/*
 * Builds the built-in 4-hour Dataset from the generated row table, copying each row's seven fields
 * into parallel columns, and turns any Dataset into a Series of Bars; base4h builds a new Series
 * from the cached dataset on every call.
 */
#include "core/data/builtin_dataset.h"

namespace lodrin {

namespace {

Dataset fromRows() {
  Dataset d;
  d.symbol = "BTCUSDT";
  d.market = "USD-M Perp";
  d.interval = "4h";
  const std::size_t n = detail::kBuiltin4hRowCount;
  for (auto* col : {&d.o, &d.h, &d.l, &d.c, &d.v, &d.f}) col->reserve(n);
  d.t.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const detail::BuiltinRow& r = detail::kBuiltin4hRows[i];
    d.t.push_back(r.t);
    d.o.push_back(r.o);
    d.h.push_back(r.h);
    d.l.push_back(r.l);
    d.c.push_back(r.c);
    d.v.push_back(r.v);
    d.f.push_back(r.f);
  }
  return d;
}

}  // namespace

const Dataset& builtinDataset() {
  // A function-local static is initialized once, on the first call, and safely even when threads
  // race; later calls return the same object.
  static const Dataset dataset = fromRows();
  return dataset;
}

Series datasetBars(const Dataset& d) {
  Series out(d.t.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = Bar{d.t[i], d.o[i], d.h[i], d.l[i], d.c[i], d.v[i], d.f[i]};
  return out;
}

Series base4h() { return datasetBars(builtinDataset()); }

IntradayFileEnds intradayFileEnds() { return {detail::kIntraday5mFileEnd, detail::kIntraday1mFileEnd}; }

}  // namespace lodrin
