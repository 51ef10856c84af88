#!/usr/bin/env bash
# search: the goal and price-leg searches' documents, threads 1 and many byte-identical, refusals.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"
CLI=$cli tmp=$work

wave_bars "$tmp/bars.csv"
cat > "$tmp/cfg.json" <<'JSON'
{"name": "", "timeframe": "1h", "useEma": true, "emaFast": 5, "emaSlow": 13,
 "useTrend": false, "capital": 1000, "riskPct": 1, "leverage": 5, "lockStop": false, "lockTp": false}
JSON
run() { "$CLI" search "$@" --bars "$tmp/bars.csv" --config "$tmp/cfg.json"; }

for what in "winrate --target 60" "winloss --wins 20 --losses 10" "besttf" "streak" "wf" \
  "legs --amount 600 --fixed {\"tpPct\":0.5,\"slPct\":0.3}"; do
  one=$(run $what --threads 1) || fail "$what exit $?"
  many=$(run $what --threads 3) || fail "$what threads"
  [ "$one" = "$many" ] || fail "$what: --threads 1 and 3 differ"
  printf '%s' "$one" > "$tmp/${what%% *}.json"
done
jq -e '.cfg.name == "WR 60 %" and .wf.verdict != null and (.summary | test("^(Ziel 60 % erreicht: |Kein Setup mit 60 % bei mind. 12 Trades.)"))' \
  "$tmp/winrate.json" > /dev/null || fail "winrate: $(jq -c '{name: .cfg.name, summary}' "$tmp/winrate.json")"
jq -e '.cfg.name == "W/L 20/10" and (.summary | test("^(Ziel 20 W / 10 L im Zeitraum Gesamt erreicht: |Kein Setup mit 20 W / 10 L im Zeitraum Gesamt \\(Ziel 30 Trades\\))"))' \
  "$tmp/winloss.json" > /dev/null || fail "winloss: $(jq -c .summary "$tmp/winloss.json")"
jq -e '.cfg.name == "Best 1h" and .cfg.capital == 1000 and (.summary | startswith("Best Timeframe 1h · Swing: "))' \
  "$tmp/besttf.json" > /dev/null || fail "besttf: $(jq -c .summary "$tmp/besttf.json")"
jq -e '.cfg.name == "Win-Streak 1h" and (.summary | test("^Win-Streak 1h · Swing · Gesamt: [0-9]+ Gewinne in Folge .*Schlösser akzeptiert\\."))' \
  "$tmp/streak.json" > /dev/null || fail "streak: $(jq -c .summary "$tmp/streak.json")"
jq -e '.cfg.name == "Walk-Forward" and .tested > 10 and (.summary | startswith("Walk-Forward Suche ("))' \
  "$tmp/wf.json" > /dev/null || fail "wf: $(jq -c .summary "$tmp/wf.json")"
jq -e '.cfg.tpPct == 0.5 and .cfg.stopAtr == 0.3 and .cfg.useAtr == false and (has("wf") | not) and
  (.summary | test("saubere Sprünge .*TP 0.5 % \\(fix\\)\\. SL 0.3 % \\(fix\\)\\."))' \
  "$tmp/legs.json" > /dev/null || fail "legs: $(jq -c '{tp: .cfg.tpPct, sl: .cfg.stopAtr, summary}' "$tmp/legs.json")"
run streak --ignore-locks --threads 2 | jq -e '.cfg.lockTp == false and .cfg.lockStop == false and
  (.summary | test("Schlösser ignoriert\\."))' > /dev/null || fail "streak --ignore-locks"

# Refused targets: the desk's message, exit 1, no document. Wrong usage: exit 2.
refused() {
  local message=$1; shift
  run "$@" > "$tmp/out" 2> "$tmp/err"
  [ $? -eq 1 ] && grep -qF "$message" "$tmp/err" && [ ! -s "$tmp/out" ] || fail "$* not refused: $(cat "$tmp/err")"
}
refused "Wunsch-WR zwischen 20 und 95 eintragen." winrate --target 96
refused "Wunsch-WR zwischen 20 und 95 eintragen." winrate --target 19.9
refused "WINS mindestens 1, LOSS mindestens 0, zusammen mindestens 6 Trades." winloss --wins 3 --losses 2
refused "WINS mindestens 1, LOSS mindestens 0, zusammen mindestens 6 Trades." winloss --wins 0.4 --losses 8
refused "Kurssprung zwischen 20 und 20 000 USDC eintragen." legs --amount 19.4
refused "Kurssprung zwischen 20 und 20 000 USDC eintragen." legs --amount 20001
run winrate --target 1e9x > "$tmp/out" 2> "$tmp/err"
[ $? -eq 2 ] && grep -q -- "--target erwartet eine Zahl" "$tmp/err" || fail "bad --target accepted"
run legs --amount 600 --fixed '{"tpPct": "hoch"}' > "$tmp/out" 2> "$tmp/err"
[ $? -eq 2 ] && grep -q 'ist keine Zahl' "$tmp/err" || fail "bad --fixed accepted"
run raten > "$tmp/out" 2> "$tmp/err"
[ $? -eq 2 ] && grep -q "Unbekannte Suche" "$tmp/err" || fail "unknown search accepted"
exit 0
