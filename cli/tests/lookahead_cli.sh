#!/usr/bin/env bash
# lookahead: the document on a file's bars, --cuts, no trades, German errors.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"
tmp=$work

awk 'BEGIN {
  print "t,o,h,l,c,v"; t = 1704067200; p = 40000
  for (i = 0; i < 1500; i++) {
    c = 40000 + 1500 * sin(i / 9) + 800 * sin(i / 37) + i * 2; o = p
    h = (o > c ? o : c) + 40; l = (o < c ? o : c) - 40
    printf "%d,%.2f,%.2f,%.2f,%.2f,%.3f\n", t + i * 3600, o, h, l, c, 10 + i % 7; p = c
  }
}' > "$tmp/bars.csv"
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
