#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/catalog_entry.h"

namespace lodrin {

// One row of the strategy vault ("Zurod Ezora"), its 15 columns in stored order.
struct VaultRow {
  std::string id;           // 0: "vault-" + slug, unique
  std::string title;        // 1: label and cfg.name
  std::string timeframe;    // 2
  std::string group;        // 3
  std::string description;  // 4: English, becomes the thesis
  std::uint32_t flags = 0;  // 5: bits 0–30, see vaultEntry
  double emaFast = 21;      // 6
  double emaSlow = 55;      // 7
  double emaTrend = 200;    // 8: also priceEmaLen
  double rsiOversold = 30;  // 9
  double rsiOverbought = 70;  // 10
  double stopPct = 0.8;     // 11: percent stop (vault entries never use the ATR stop)
  double tpPct = 1.5;       // 12
  int direction = 0;        // 13: 0 long and short, 1 long only, 2 short only
  std::string note;         // 14

  friend bool operator==(const VaultRow&, const VaultRow&) = default;
};

inline constexpr std::string_view kVaultSource = "Zurod Ezora";
inline constexpr std::string_view kVaultIdPrefix = "vault-";
inline constexpr int kVaultColumns = 15;

// The catalog entry of one vault row. Never rejects a row: an unknown timeframe becomes "1h", an
// unknown group "trend", and a slow EMA not longer than the fast one becomes fast + 1.
CatalogEntry vaultEntry(const VaultRow& row);

// The vault rows of a JSON table (an array of 15-value arrays). Reads types only, no value
// ranges: the committed table was checked by checkVaultTable when the datasets were built.
// Throws std::runtime_error with a German message naming the row for a structurally bad table.
std::vector<VaultRow> readVaultTable(std::string_view jsonText);

// Full check of a table before it is committed: everything readVaultTable checks, plus unique
// ids that begin with "vault-", allowed timeframes and groups, directions 0–2, flag bits 0–30,
// whole positive EMA lengths, RSI levels in 0–100, positive stop and take-profit, and text
// lengths. Returns the rows; throws std::runtime_error ("Zeile N (id): …") for the first bad row.
std::vector<VaultRow> checkVaultTable(std::string_view jsonText);

// The vault table compiled into the library from datasets/vault.json.
std::string_view embeddedVaultJson();

}  // namespace lodrin
