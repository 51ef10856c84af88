#!/usr/bin/env bash
# analyze: the entry context of marked trades, the suggestion, the CSV text and the recipe test.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"

awk 'BEGIN {
  print "t,o,h,l,c,v"; t = 1704067200; p = 40000
  for (i = 0; i < 600; i++) {
    c = 40000 + 1500 * sin(i / 9) + 400 * sin(i / 2.3) + i * 2; o = p
    h = (o > c ? o : c) + 40; l = (o < c ? o : c) - 40
    printf "%d,%.2f,%.2f,%.2f,%.2f,%.3f\n", t + i * 3600, o, h, l, c, 10 + i % 7; p = c
  }
}' > "$work/bars.csv"
cat > "$work/cfg.json" <<'JSON'
{"name": "CLI Probe", "timeframe": "1h", "useEma": true, "emaFast": 3, "emaSlow": 8,
 "useTrend": false, "capital": 1000, "riskPct": 1, "leverage": 5}
JSON
run() { "$cli" analyze "$@" --bars "$work/bars.csv" --config "$work/cfg.json"; }

result=$("$cli" backtest --bars "$work/bars.csv" --config "$work/cfg.json") || fail "backtest"
wins=$(echo "$result" | jq '[.trades[] | select(.pnl > 0)] | length')
losses=$(echo "$result" | jq '[.trades[] | select(.pnl <= 0)] | length')
[ "$wins" -gt 0 ] && [ "$losses" -gt 0 ] || fail "the probe needs winners and losers ($wins/$losses)"

# features: winners only, in the result's order; the averages count them.
out=$(run features --mark winners) || fail "features exit $?"
echo "$out" | jq -e --argjson w "$wins" --argjson r "$result" '
  (.features | length) == $w and .averages.n == $w and
  ([.features[].id] == [$r.trades[] | select(.pnl > 0) | .id]) and
  all(.features[]; .pnl > 0 and (.zone | IN("vah", "val", "va", "—")) and (.pa | IN("qm", "fake", "flip", "—")))
' > /dev/null || fail "features document: $(echo "$out" | head -c 400)"

# Ids: unknown ones are ignored, the order is the result's, not the list's.
first=$(echo "$result" | jq -r '.trades[0].id'); second=$(echo "$result" | jq -r '.trades[1].id')
out=$(run features --mark "$second,nope,$first") || fail "features by id"
echo "$out" | jq -e --arg a "$first" --arg b "$second" '[.features[].id] == [$a, $b]' > /dev/null ||
  fail "marks by id: $(echo "$out" | head -c 300)"

# No marks: empty features, no averages; the suggestion says so; the recipe test prints null.
out=$(run features --mark nope) || fail "features without marks"
[ "$out" = '{"averages":null,"features":[]}' ] || fail "features without marks: $out"
out=$(run suggest --mark nope) || fail "suggest without marks"
[ "$out" = '{"matches":[],"notes":["Keine Trades markiert."]}' ] || fail "suggest without marks: $out"
[ "$(run test-recipes --mark nope)" = "null" ] || fail "test-recipes without marks"

out=$(run suggest --mark losers) || fail "suggest exit $?"
echo "$out" | jq -e --argjson l "$losses" '
  (.matches | length) == 14 and (.notes[0] | startswith("\($l) Verlierer meiden (Ø RSI ")) and
  ([.matches[].score] | . == (sort | reverse))
' > /dev/null || fail "suggest document: $(echo "$out" | head -c 400)"

# csv: the text as is — header, one row per trade, the AVG row, no final line feed.
run csv --mark all > "$work/all.csv" || fail "csv exit $?"
trades=$(echo "$result" | jq '.trades | length')
[ "$(head -c 3 "$work/all.csv" | od -An -tx1 | tr -d ' ')" = "69643b" ] || fail "csv starts with a byte-order mark"
[ "$(tail -c 1 "$work/all.csv" | od -An -c | tr -d ' ')" != '\n' ] || fail "csv ends with a line feed"
[ "$(( $(wc -l < "$work/all.csv") + 1 ))" -eq $(( trades + 2 )) ] || fail "csv lines: $(wc -l < "$work/all.csv")"
tail -n 1 "$work/all.csv" | awk -F';' '$1 != "AVG" || NF != 27 { exit 1 }' || fail "AVG row: $(tail -n 1 "$work/all.csv")"

# test-recipes: the picked recipe leads, two more follow; the outcome is a configuration with its figures.
out=$(run test-recipes --mark winners --recipe vwap_adx) || fail "test-recipes exit $?"
echo "$out" | jq -e '
  (.recipes | length) == 3 and .recipes[0] == "vwap_adx" and .patch.useVwap == true and
  .tested >= 3 and .nTrades >= .nWins and (.cfg | has("useEma")) and (.final | type) == "number"
' > /dev/null || fail "test-recipes document: $(echo "$out" | head -c 400)"
for threads in 1 3; do
  again=$(run test-recipes --mark winners --recipe vwap_adx --threads $threads) || fail "test-recipes --threads $threads"
  [ "$out" = "$again" ] || fail "test-recipes on $threads threads differs"
done

# Wrong usage exits with 2.
for bad in "features" "features --mark all --recipe nope" "explain --mark all" "test-recipes --mark all --threads 0"; do
  # shellcheck disable=SC2086
  "$cli" analyze $bad --bars "$work/bars.csv" --config "$work/cfg.json" > /dev/null 2>&1
  [ $? -eq 2 ] || fail "analyze $bad should exit 2"
done
exit 0
