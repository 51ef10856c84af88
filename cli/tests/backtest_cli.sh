#!/usr/bin/env bash
# backtest and montecarlo on a generated bar file: the JSON documents, determinism, path counts.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"
CLI=$cli SRC=$src tmp=$work

# 600 hourly bars of a rising wave: enough crossings of fast EMAs for a dozen trades.
awk 'BEGIN {
  print "t,o,h,l,c,v"; t = 1704067200; p = 40000
  for (i = 0; i < 600; i++) {
    c = 40000 + 1500 * sin(i / 9) + i * 2; o = p
    h = (o > c ? o : c) + 40; l = (o < c ? o : c) - 40
    printf "%d,%.2f,%.2f,%.2f,%.2f,%.3f\n", t + i * 3600, o, h, l, c, 10 + i % 7; p = c
  }
}' > "$tmp/bars.csv"
cat > "$tmp/cfg.json" <<'JSON'
{"name": "CLI Probe", "timeframe": "1h", "useEma": true, "emaFast": 5, "emaSlow": 13,
 "useTrend": false, "capital": 1000, "riskPct": 1, "leverage": 5}
JSON

out=$("$CLI" backtest --bars "$tmp/bars.csv" --config "$tmp/cfg.json") || fail "backtest exit $?"
echo "$out" | jq -e '
  .name == "CLI Probe" and .initial == 1000 and
  (.equity | length) == 600 and (.buyhold | length) == 600 and
  .equity[0].t == 1704067200 and .equity[599].t == 1704067200 + 599 * 3600 and
  .final == .equity[599].v and
  (.trades | length) == .nTrades and .nTrades >= 6 and .nWins + .nLosses == .nTrades and
  .longN + .shortN == .nTrades and .maxDd <= 0 and
  (.trades[0] | has("id") and has("side") and has("entryTime") and has("exitTime") and has("entry")
     and has("exit") and has("notional") and has("margin") and has("pnl") and has("rMultiple")
     and has("barsHeld") and has("reason"))
' > /dev/null || fail "backtest document: $(echo "$out" | head -c 400)"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "backtest prints more than one document"

again=$("$CLI" backtest --bars "$tmp/bars.csv" --config "$tmp/cfg.json") || fail "second backtest"
[ "$out" = "$again" ] || fail "backtest is not deterministic"

# The same bars gzip-compressed give the same result.
gzip -c "$tmp/bars.csv" > "$tmp/bars.csv.gz"
zipped=$("$CLI" backtest --bars "$tmp/bars.csv.gz" --config "$tmp/cfg.json") || fail "gzip backtest"
[ "$out" = "$zipped" ] || fail "gzip bars give another result"

mc=$("$CLI" montecarlo --bars "$tmp/bars.csv" --config "$tmp/cfg.json") || fail "montecarlo exit $?"
echo "$mc" | jq -e '
  .nPaths == 2000 and (.hist | length) == 12 and (.band | length) >= 6 and (.band | length) <= 40 and
  .pProfit >= 0 and .pProfit <= 1 and .pRuin >= 0 and .pRuin <= 1 and .medianDd <= 0 and
  (.verdict == "robust" or .verdict == "maessig" or .verdict == "schwach") and
  (.blurb | startswith("Monte Carlo 2000 Pfade · P(Gewinn) ")) and (.blurb | endswith("."))
' > /dev/null || fail "montecarlo document: $(echo "$mc" | head -c 400)"
mc2=$("$CLI" montecarlo --bars "$tmp/bars.csv" --config "$tmp/cfg.json") || fail "second montecarlo"
[ "$mc" = "$mc2" ] || fail "montecarlo is not deterministic"

mc4=$("$CLI" montecarlo --bars "$tmp/bars.csv" --config "$tmp/cfg.json" --paths 4000) || fail "montecarlo 4000"
echo "$mc4" | jq -e '.nPaths == 4000 and (.blurb | startswith("Monte Carlo 4000 Pfade"))' > /dev/null ||
  fail "montecarlo --paths 4000"

# Without --bars: the built-in datasets for the configuration's timeframe and window.
cat > "$tmp/cfg4h.json" <<'JSON'
{"name": "Datensatz", "timeframe": "4h", "sampleWindow": "custom", "sampleFrom": "2024-01-01",
 "sampleTo": "2024-06-30", "useTrend": false, "emaFast": 9, "emaSlow": 21}
JSON
ds=$("$CLI" backtest --config "$tmp/cfg4h.json") || fail "dataset backtest exit $?"
echo "$ds" | jq -e '
  .name == "Datensatz" and (.equity | length) > 1000 and (.equity | length) <= 1800 and
  (.buyhold | length) == (.equity | length) and .equity[-1].t >= 1719532800 and .equity[-1].t < 1719792000
' > /dev/null || fail "dataset backtest document: $(echo "$ds" | head -c 300)"
ds2=$("$CLI" backtest --config "$tmp/cfg4h.json" --data "$SRC/datasets") || fail "dataset backtest with --data"
[ "$ds" = "$ds2" ] || fail "--data of the checkout's datasets gives another result"
"$CLI" montecarlo --config "$tmp/cfg4h.json" --paths 600 | jq -e '.nPaths == 600' > /dev/null ||
  fail "dataset montecarlo"

echo "ok"
