// Liquidation distance and safe stop per leverage.
#include <algorithm>
#include <cmath>

#include "core/engine/config.h"
#include "core/text/fixed_point.h"
#include "core/text/german_number.h"

namespace lodrin {
namespace {

// Liquidation distance in percent at x = 1 / leverage, through the table points
// 40x → 1.265, 20x → 3.8, 10x → 8.9, 5x → 19; extended linearly beyond both ends.
struct Point {
  double x, y;
};
constexpr Point kTable[] = {{0.025, 1.265}, {0.05, 3.8}, {0.1, 8.9}, {0.2, 19}};

double lineAt(const Point& a, const Point& b, double x) { return a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x); }

}  // namespace

double roundLiqPct(double pct) {
  const double p = std::max(0.12, pct);  // a NaN percent falls to the floor too
  if (p >= 2) return roundHalfUp(p * 10) / 10;
  return roundHalfUp(p * 1000) / 1000;
}

double liqDistancePct(double leverage) {
  const double x = 1 / std::max(1.0, leverage);  // NaN compares false: counts as 1
  double pct;
  if (x <= kTable[0].x) {
    pct = lineAt(kTable[0], kTable[1], x);
  } else if (x >= kTable[3].x) {
    pct = lineAt(kTable[2], kTable[3], x);
  } else {
    size_t i = 0;
    while (x > kTable[i + 1].x) ++i;
    pct = lineAt(kTable[i], kTable[i + 1], x);
  }
  return roundLiqPct(pct);
}

double liqFraction(double leverage) { return liqDistancePct(leverage) / 100; }

double safeStopPct(double leverage) { return roundLiqPct(liqDistancePct(leverage) * 0.7); }

double safeStopFraction(double leverage) { return safeStopPct(leverage) / 100; }

double clampStopPct(double stopPct, double leverage) {
  const double stop = std::fabs(stopPct) > 0 ? std::fabs(stopPct) : 0.4;
  return std::min(stop, safeStopPct(leverage));
}

std::string formatLiqPct(double leverage) {
  const double pct = liqDistancePct(leverage);
  if (pct >= 10) return formatGermanNumber(pct, 0, 1);
  if (pct >= 2) return formatGermanNumber(pct, 1, 1);
  return formatGermanNumber(pct, 3, 3);
}

}  // namespace lodrin
