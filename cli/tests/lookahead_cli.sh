#!/usr/bin/env bash
# lookahead: the document on a file's bars, --cuts, no trades, German errors.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"
tmp=$work

wave_bars "$tmp/bars.csv" 1500
cat > "$tmp/cfg.json" <<'JSON'
{"name": "CLI Probe", "timeframe": "1h", "useEma": true, "emaFast": 5, "emaSlow": 13, "useTrend": false}
JSON
echo '{"name": "Stumm", "timeframe": "1h", "allowLong": false, "allowShort": false}' > "$tmp/mute.json"

out=$("$cli" lookahead --bars "$tmp/bars.csv" --config "$tmp/cfg.json") || fail "lookahead exit $?"
echo "$out" | jq -e '.cuts == 12 and .clean == true and .firstDifference == null and .checked > 12' > /dev/null ||
  fail "lookahead document: $out"
out=$("$cli" lookahead --bars "$tmp/bars.csv" --config "$tmp/cfg.json" --cuts 3) || fail "--cuts 3 exit $?"
echo "$out" | jq -e '.cuts == 3 and .clean == true' > /dev/null || fail "--cuts 3: $out"
out=$("$cli" lookahead --bars "$tmp/bars.csv" --config "$tmp/mute.json") || fail "mute exit $?"
[ "$out" = '{"checked":0,"clean":true,"cuts":0,"firstDifference":null}' ] || fail "no trades: $out"

for bad in 0 201 x 2.5; do
  "$cli" lookahead --bars "$tmp/bars.csv" --config "$tmp/cfg.json" --cuts "$bad" > "$tmp/out" 2> "$tmp/err"
  [ $? -eq 2 ] && grep -q -- "--cuts erwartet" "$tmp/err" && [ ! -s "$tmp/out" ] || fail "--cuts $bad accepted"
done
"$cli" lookahead --bars "$tmp/missing.csv" --config "$tmp/cfg.json" > "$tmp/out" 2> "$tmp/err"
[ $? -eq 1 ] && grep -q "^Fehler: " "$tmp/err" && [ ! -s "$tmp/out" ] || fail "missing bars file"
exit 0
