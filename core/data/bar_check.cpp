#include "core/data/bar_check.h"

#include <cmath>
#include <cstdio>

namespace lodrin {
namespace {

// A number as a reader of the message would write it: shortest of up to 10 significant digits.
std::string number(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", x);
  return buf;
}

std::optional<std::string> priceFault(const char* name, double p) {
  if (!std::isfinite(p)) return std::string(name) + " " + number(p) + " ist keine endliche Zahl";
  if (!(p > 0)) return std::string(name) + " " + number(p) + " ist nicht positiv";
  return std::nullopt;
}

// The fault of one bar following `previous` (none for the first bar of a series), or nothing.
std::optional<std::string> barFault(const Bar& b, const Bar* previous) {
  if (auto f = barTimeFault(static_cast<double>(b.t))) return f;
  if (previous && b.t <= previous->t)
    return "Zeit " + std::to_string(b.t) + " liegt nicht nach der Zeit der vorigen Kerze (" + std::to_string(previous->t) + ")";
  if (auto f = priceFault("Eröffnung", b.o)) return f;
  if (auto f = priceFault("Hoch", b.h)) return f;
  if (auto f = priceFault("Tief", b.l)) return f;
  if (auto f = priceFault("Schluss", b.c)) return f;
  if (b.h < b.l) return "Hoch " + number(b.h) + " liegt unter Tief " + number(b.l);
  if (b.o < b.l || b.o > b.h)
    return "Eröffnung " + number(b.o) + " liegt außerhalb von Tief " + number(b.l) + " bis Hoch " + number(b.h);
  if (b.c < b.l || b.c > b.h)
    return "Schluss " + number(b.c) + " liegt außerhalb von Tief " + number(b.l) + " bis Hoch " + number(b.h);
  if (!std::isfinite(b.v)) return "Volumen " + number(b.v) + " ist keine endliche Zahl";
  if (b.v < 0) return "Volumen " + number(b.v) + " ist negativ";
  if (!std::isfinite(b.f)) return "Funding " + number(b.f) + " ist keine endliche Zahl";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> barTimeFault(double t) {
  if (t >= 0 && t <= static_cast<double>(kLastBarTime)) return std::nullopt;
  // A time of today in milliseconds lies far beyond 2106 in seconds but inside the range once
  // divided by 1000: the most common mix-up of exported candles.
  if (t > 0 && t / 1000 <= static_cast<double>(kLastBarTime))
    return "Zeiten sehen nach Millisekunden aus — erwartet werden Sekunden";
  return "Zeit " + number(t) + " liegt außerhalb von 1970 bis 2106 (Sekunden seit 1970)";
}

std::optional<BarFault> findBarFault(std::span<const Bar> bars) {
  for (std::size_t i = 0; i < bars.size(); ++i)
    if (auto f = barFault(bars[i], i > 0 ? &bars[i - 1] : nullptr)) return BarFault{i, std::move(*f)};
  return std::nullopt;
}

std::string barLabel(std::size_t index) { return "Kerze " + std::to_string(index + 1); }

}  // namespace lodrin
