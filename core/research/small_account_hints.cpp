/*
 * Builds tune hints for accounts of 5 to 100 capital from the configuration alone. Each check adds
 * one hint, keyed by parameter name, with a direction, an impact and a German note.
 */
#include "core/research/small_account_hints.h"

namespace lodrin {

bool isSmallAccount(const StrategyConfig& cfg) { return cfg.capital >= 5 && cfg.capital <= 100; }

TuneHints smallAccountHints(const StrategyConfig& cfg) {
  TuneHints hints;
  if (!isSmallAccount(cfg)) return hints;
  if (cfg.riskPct < 2.5) hints["riskPct"] = {"up", "low", "5–100 USDC: unter ~2.5% oft keine Size"};
  if (cfg.leverage < 8) hints["leverage"] = {"up", "low", "Kleinkonto: höherer Hebel für Min-Notional"};
  if (cfg.useAtr && cfg.stopAtr > 2.6) hints["stopAtr"] = {"down", "low", "Engerer Stop → mehr Kontrakte"};
  // A take-profit of zero or less counts as none.
  if (cfg.tpPct <= 0) hints["tpPct"] = {"up", "mid", "Kleiner %-TP (1.5–3) sichert gegen Fees"};
  if (cfg.feePct > 0.08) hints["feePct"] = {"down", "low", "Fees fressen Mini-Trades"};
  return hints;
}

}  // namespace lodrin
