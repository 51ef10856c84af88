#!/usr/bin/env bash
# walkforward and research: the documents, threads 1 and many byte-identical, German errors.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"
CLI=$cli tmp=$work

wave_bars "$tmp/bars.csv"
cat > "$tmp/cfg.json" <<'JSON'
{"name": "CLI Probe", "timeframe": "1h", "useEma": true, "emaFast": 5, "emaSlow": 13,
 "useTrend": false, "capital": 1000, "riskPct": 1, "leverage": 5, "lockStop": false, "lockTp": false}
JSON
echo '{"name": "Stumm", "timeframe": "1h", "allowLong": false, "allowShort": false}' > "$tmp/mute.json"

wf=$("$CLI" walkforward --bars "$tmp/bars.csv" --config "$tmp/cfg.json") || fail "walkforward exit $?"
echo "$wf" | jq -e '
  (.folds | length) == 3 and .tested == 6 and .folds[0].i == 1 and
  (.verdict | IN("robust", "maessig", "schwach")) and (.blurb | startswith("Walk-Forward 3 Fenster · OOS ")) and
  .result.nTrades == .oosN and ([.folds[].oosN] | add) == .oosN
' > /dev/null || fail "walkforward document: $(echo "$wf" | head -c 400)"

for what in hints zerotrade autotune wfcheck neighbours; do
  one=$("$CLI" research "$what" --bars "$tmp/bars.csv" --config "$tmp/cfg.json" --threads 1) || fail "$what exit $?"
  many=$("$CLI" research "$what" --bars "$tmp/bars.csv" --config "$tmp/cfg.json" --threads 3) || fail "$what threads"
  [ "$one" = "$many" ] || fail "$what: --threads 1 and 3 differ"
  printf '%s' "$one" > "$tmp/$what.json"
done
jq -e 'type == "object" and ([.[] | .impact] | all(IN("high", "mid", "low")))' "$tmp/hints.json" > /dev/null ||
  fail "hints: $(head -c 300 "$tmp/hints.json")"
jq -e '. == null' "$tmp/zerotrade.json" > /dev/null || fail "zerotrade of a trading configuration is not null"
jq -e '.tested > 10 and .wf.verdict != null and (.summary | test("^(Auto-Tune \\(|Keine bessere Variante unter )"))' \
  "$tmp/autotune.json" > /dev/null || fail "autotune: $(jq -c '{tested, summary}' "$tmp/autotune.json")"
jq -e '.cfg.name == "CLI Probe WF" and (.summary | endswith("nicht die Trainingsstrecken."))' "$tmp/wfcheck.json" \
  > /dev/null || fail "wfcheck: $(jq -c '{name: .cfg.name, summary}' "$tmp/wfcheck.json")"
jq -e '(.ratio | type) == "number" and .tested >= 1' "$tmp/neighbours.json" > /dev/null || fail "neighbours"

zero=$("$CLI" research zerotrade --bars "$tmp/bars.csv" --config "$tmp/mute.json") || fail "zerotrade mute"
echo "$zero" | jq -e '.result.nTrades > 0 and (.summary | startswith("0 Trades → kleinste Werte (2 Tests): Long an"))' \
  > /dev/null || fail "zerotrade relaxation: $(echo "$zero" | jq -c .summary)"

# Errors: German message, no document, exit 2 for wrong usage.
"$CLI" research autotune --bars "$tmp/bars.csv" --config "$tmp/cfg.json" --threads 0 > "$tmp/out" 2> "$tmp/err"
[ $? -eq 2 ] && grep -q -- "--threads erwartet" "$tmp/err" && [ ! -s "$tmp/out" ] || fail "--threads 0 accepted"
"$CLI" research raten --bars "$tmp/bars.csv" --config "$tmp/cfg.json" > "$tmp/out" 2> "$tmp/err"
[ $? -eq 2 ] && grep -q "Unbekannte Suche" "$tmp/err" || fail "unknown search accepted"
"$CLI" walkforward --bars "$tmp/bars.csv" > "$tmp/out" 2> "$tmp/err"
[ $? -eq 2 ] && grep -q "Option --config" "$tmp/err" || fail "walkforward without --config"
exit 0
