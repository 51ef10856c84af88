#!/usr/bin/env bash
# Error paths of backtest and montecarlo: German message on stderr, nothing on stdout, non-zero exit.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"
CLI=$cli SRC=$src tmp=$work

# expect CODE PATTERN command...: exit code CODE, stderr matching PATTERN, empty stdout.
expect() {
  local code=$1 pattern=$2
  shift 2
  "$@" > "$tmp/out" 2> "$tmp/err"
  local rc=$?
  [ "$rc" -eq "$code" ] || fail "$* exited $rc, wanted $code; stderr: $(cat "$tmp/err")"
  grep -q -- "$pattern" "$tmp/err" || fail "$*: stderr lacks '$pattern': $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "$*: wrote to stdout: $(head -c 200 "$tmp/out")"
}

awk 'BEGIN { print "t,o,h,l,c,v"; for (i = 0; i < 300; i++) printf "%d,100,101,99,100,1\n", 1704067200 + i * 3600 }' \
  > "$tmp/flat.csv"
echo '{"name": "Flach", "useTrend": false, "emaFast": 5, "emaSlow": 13}' > "$tmp/cfg.json"
printf '{"name": "kaputt", "emaFast": ' > "$tmp/broken.json"
printf 'Das ist kein JSON' > "$tmp/text.json"

# Configuration files.
expect 1 "kein gültiges JSON" "$CLI" backtest --bars "$tmp/flat.csv" --config "$tmp/broken.json"
expect 1 "kein gültiges JSON" "$CLI" montecarlo --bars "$tmp/flat.csv" --config "$tmp/text.json"
expect 1 "nicht lesbar" "$CLI" backtest --bars "$tmp/flat.csv" --config "$tmp/fehlt.json"
expect 2 "Option --config" "$CLI" backtest --bars "$tmp/flat.csv"
expect 2 "Option --config" "$CLI" montecarlo --bars "$tmp/flat.csv"

# Bar files: a malformed row, a truncated gzip stream, a missing file, a truncated V5M1 file.
{ head -n 50 "$tmp/flat.csv"; echo "1704247200,100,101"; } > "$tmp/short-row.csv"
expect 1 "Fehler: " "$CLI" backtest --bars "$tmp/short-row.csv" --config "$tmp/cfg.json"
gzip -c "$tmp/flat.csv" > "$tmp/full.csv.gz"
head -c $(( $(wc -c < "$tmp/full.csv.gz") / 2 )) "$tmp/full.csv.gz" > "$tmp/cut.csv.gz"
expect 1 "Fehler: " "$CLI" backtest --bars "$tmp/cut.csv.gz" --config "$tmp/cfg.json"
expect 1 "Fehler: " "$CLI" montecarlo --bars "$tmp/cut.csv.gz" --config "$tmp/cfg.json"
expect 1 "Fehler: " "$CLI" backtest --bars "$tmp/fehlt.csv" --config "$tmp/cfg.json"
(gunzip -c "$SRC/datasets/btcusdt-5m.bin.gz" 2> /dev/null | head -c 100000) > "$tmp/cut.v5m1"
expect 1 "abgeschnitten" "$CLI" backtest --bars "$tmp/cut.v5m1" --config "$tmp/cfg.json"

# Built-in datasets: a missing intraday file; a window at the start of the data, where no warm-up
# lead exists, with fewer than 20 bars.
echo '{"timeframe": "5m"}' > "$tmp/cfg5m.json"
expect 1 "5-Minuten-Daten konnten nicht geladen werden" "$CLI" backtest --config "$tmp/cfg5m.json" --data "$tmp/leer"
echo '{"timeframe": "1d", "sampleWindow": "custom", "sampleFrom": "2020-01-01", "sampleTo": "2020-01-05"}' \
  > "$tmp/cfg-kurz.json"
expect 1 "Zeitraum zu kurz — weniger als 20 Kerzen." "$CLI" backtest --config "$tmp/cfg-kurz.json"

# Path counts.
for bad in abc 0 -5 1.5 100001 ""; do
  expect 2 "--paths erwartet eine ganze Zahl" "$CLI" montecarlo --bars "$tmp/flat.csv" --config "$tmp/cfg.json" --paths "$bad"
done

# A flat market never trades: no spread.
expect 3 "Zu wenig Trades für Monte Carlo (mindestens 6)." \
  "$CLI" montecarlo --bars "$tmp/flat.csv" --config "$tmp/cfg.json"
# ...while its backtest is a valid empty result.
"$CLI" backtest --bars "$tmp/flat.csv" --config "$tmp/cfg.json" |
  jq -e '.nTrades == 0 and .profitFactor == 0 and .winRate == 0 and .final == 10000' > /dev/null ||
  fail "flat backtest"

# The reported crash file (a negative volume under the volume profile; its first low is 0 too).
# Refused by the reader now, naming the file and the first faulty line.
printf 't,o,h,l,c,v\n1704067200,0.5,1,0,0.5,99\n1704067500,47.5,48,47,47.5,100\n1704067800,10.5,11,10,10.5,-5\n' \
  > "$tmp/negative-volume.csv"
echo '{"useVp": true}' > "$tmp/cfg-vp.json"
expect 1 "negative-volume.csv: CSV-Zeile 2: Tief 0 ist nicht positiv" \
  "$CLI" backtest --bars "$tmp/negative-volume.csv" --config "$tmp/cfg-vp.json"
# Times in milliseconds; a file too short for a run.
awk 'BEGIN { print "t,o,h,l,c,v"; for (i = 0; i < 30; i++) printf "%d000,100,101,99,100,1\n", 1704067200 + i * 3600 }' \
  > "$tmp/millis.csv"
expect 1 "Zeiten sehen nach Millisekunden aus — erwartet werden Sekunden" \
  "$CLI" backtest --bars "$tmp/millis.csv" --config "$tmp/cfg.json"
head -n 20 "$tmp/flat.csv" > "$tmp/19.csv"
expect 1 "19.csv: Zeitraum zu kurz — weniger als 20 Kerzen." "$CLI" backtest --bars "$tmp/19.csv" --config "$tmp/cfg.json"

# Records the desk would read leniently: refused where nothing sensible can be meant…
for record in '{"timeframe": "banana"}|Unbekannter Zeitrahmen „banana“' \
  '{"sampleWindow": "custom", "sampleFrom": "2024-05-01", "sampleTo": "2024-03-01"}|Zeitraum verkehrt' \
  '{"sampleWindow": "custom", "sampleFrom": "1. Mai"}|Ungültiges Datum „1. Mai“ in sampleFrom' \
  '{"emaFast": 1e400}|Zahl außerhalb des darstellbaren Bereichs: '; do
  echo "${record%%|*}" > "$tmp/odd.json"
  expect 1 "${record#*|}" "$CLI" backtest --bars "$tmp/flat.csv" --config "$tmp/odd.json"
done
grep -q "odd.json" "$tmp/err" || fail "1e400 ohne Dateinamen: $(cat "$tmp/err")"
# …and every replaced value named on stderr, one line each, while the run goes on.
echo '{"useTrend": false, "emaFast": 5, "cvdEma": 0, "emaSlow": "lang", "bbLen": -3}' > "$tmp/lenient.json"
"$CLI" backtest --bars "$tmp/flat.csv" --config "$tmp/lenient.json" > "$tmp/out" 2> "$tmp/err" || fail "lenient run"
for key in cvdEma emaSlow bbLen; do
  grep -q "^Hinweis: .*lenient.json: „$key“ = .* ersetzt durch " "$tmp/err" || fail "$key nicht gemeldet: $(cat "$tmp/err")"
done
[ "$(wc -l < "$tmp/err")" -eq 3 ] || fail "mehr als die drei Ersetzungen: $(cat "$tmp/err")"
# Control characters from a file never reach the terminal raw.
printf 't,o,h,l,c,v\n1704067200,1,2,0.5,\033[31mrot,3\n' > "$tmp/escape.csv"
expect 1 'Spalte c: „\\x1B\[31mrot“' "$CLI" backtest --bars "$tmp/escape.csv" --config "$tmp/cfg.json"
grep -q $'\033' "$tmp/err" && fail "Steuerzeichen roh ausgegeben"

echo "ok"
