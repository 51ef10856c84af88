#!/usr/bin/env bash
# dataset build on small hand-made raw files: rounding, funding placement, holes kept, the spot file
# ignored, the report, atomic failure; then info on the result.
set -euo pipefail
source "$(dirname "$0")/lib/harness.bash" "$@"
market=$work/market vault=$work/vault out=$work/out
mkdir -p "$market" "$vault"


# 4h: three bars of 2024-01-01 (00:00, 04:00, 08:00); prices with two decimals to be rounded.
printf 't,o,h,l,c,v\n1704067200,42000.15,42100.25,41900.05,42050.35,1234.56789\n1704081600,42050.3,42200,42000,42150.44,100\n1704096000,42150.4,42160,42100,42120.96,99.9995\n' | gzip -9n > "$market/btcusdt-4h.csv.gz"
# 5m: 00:00, 00:05, then a hole of two bars, 00:20, and 08:00 (a long hole).
printf 't,o,h,l,c,v\n1704067200,1,2,0.5,1.5,10\n1704067500,1.5,2,1,1.75,0\n1704068400,2,3,1,2.5,5\n1704096000,3,4,2,3.5,7\n' | gzip -9n > "$market/btcusdt-5m.csv.gz"
# 1m: two minutes.
printf 't,o,h,l,c,v\n1704067200,1,2,0.5,1.5,10\n1704067260,1.5,2,1,1.75,3\n' | gzip -9n > "$market/btcusdt-1m.csv.gz"
printf 't,rate\n1704067200,0.0001\n1704096000,-0.00012359\n' | gzip -9n > "$market/btcusdt-funding.csv.gz"
# The spot fallback must never be read: make it unreadable garbage.
echo "kaputt" > "$market/btcusdt-5m-spot-2020-2022.csv.gz"
printf '[["vault-a","A","4h","trend","d",1,21,55,200,30,70,0.8,1.5,0,"n"]]' > "$vault/vault.json"

"$cli" dataset build --market "$market" --vault "$vault" --out "$out" > "$work/report.txt"

csv=$out/btcusdt-4h.csv
[ "$(head -1 "$csv")" = "t,o,h,l,c,v,f" ] || fail "Kopfzeile"
grep -qx '1704067200,42000.2,42100.3,41900.1,42050.4,1234.568,0.0001' "$csv" || fail "Rundung/Funding 00:00: $(sed -n 2p "$csv")"
grep -qx '1704081600,42050.3,42200.0,42000.0,42150.4,100.000,0' "$csv" || fail "Kerze 04:00: $(sed -n 3p "$csv")"
grep -qx '1704096000,42150.4,42160.0,42100.0,42121.0,100.000,-0.00012359' "$csv" || fail "Kerze 08:00: $(sed -n 4p "$csv")"
for f in btcusdt-5m.bin.gz btcusdt-1m.bin.gz vault.json COVERAGE.md series-ends.json; do [ -s "$out/$f" ] || fail "$f fehlt"; done
cmp -s "$out/vault.json" "$vault/vault.json" || fail "vault.json nicht unverändert kopiert"
# 5m: 4 bars, 12 + 24*4 + 8*2 bytes (funding at 00:00 and 08:00), two holes.
[ "$(gzip -dc "$out/btcusdt-5m.bin.gz" | wc -c)" -eq 124 ] || fail "Größe der 5m-Datei"
[ "$(gzip -dc "$out/btcusdt-5m.bin.gz" | head -c 4)" = "V5M1" ] || fail "Kennung der 5m-Datei"
grep -q '| 5m | btcusdt-5m.bin.gz | 2024-01-01 00:00 | 2024-01-01 08:00 | 4 | 2 | 93 | 2 |' "$work/report.txt" || fail "Berichtszeile 5m"
grep -q '2024-01-01 00:10 … 2024-01-01 00:15: 2 Kerzen (10 min)' "$out/COVERAGE.md" || fail "Lücke 5m im Bericht"
grep -q 'Strategie-Tresor: vault.json mit 1 Zeilen' "$out/COVERAGE.md" || fail "Tresor im Bericht"
grep -q '"5m": 1704096000' "$out/series-ends.json" || fail "Ende der 5m-Datei: $(cat "$out/series-ends.json")"

"$cli" info --data "$out" > "$work/info.txt"
grep -q '4 Kerzen, 2024-01-01 00:00 … 2024-01-01 08:00 UTC, Lücken 2 (93 fehlende Kerzen), Funding-Einträge 2' "$work/info.txt" \
  || fail "info 5m: $(cat "$work/info.txt")"

# A broken input fails with a German message and leaves the earlier output untouched.
before=$(cat "$out"/* | md5sum)
printf 't,rate\n1704067200,abc\n' | gzip -9n > "$market/btcusdt-funding.csv.gz"
if "$cli" dataset build --market "$market" --vault "$vault" --out "$out" > /dev/null 2> "$work/err.txt"; then
  fail "kaputte Funding-Datei wurde angenommen"
fi
grep -q 'CSV-Zeile 2: Spalte rate: „abc“ ist keine gültige Zahl' "$work/err.txt" || fail "Meldung: $(cat "$work/err.txt")"
[ "$(cat "$out"/* | md5sum)" = "$before" ] || fail "Ausgabe nach Fehler verändert"

# A vault row that would map wrongly is refused with its row number, and nothing is written.
printf 't,rate\n1704067200,0.0001\n1704096000,-0.00012359\n' | gzip -9n > "$market/btcusdt-funding.csv.gz"
good='["vault-a","A","4h","trend","d",1,21,55,200,30,70,0.8,1.5,0,"n"]'
for bad in '["vault-b","B","3h","trend","d",1,21,55,200,30,70,0.8,1.5,0,"n"]|Zeile 2 (vault-b): Zeitrahmen „3h“ ist nicht erlaubt' \
           '["vault-b","B","4h","trend","d",1,21,55,200,30,70,0.8,1.5,0]|Zeile 2 (vault-b): erwartet werden genau 15 Werte, gefunden: 14' \
           '["vault-b","B","4h","trend","d",1,"21",55,200,30,70,0.8,1.5,0,"n"]|Zeile 2 (vault-b): Spalte „schnelle EMA“ muss eine Zahl sein' \
           '["vault-a","B","4h","trend","d",1,21,55,200,30,70,0.8,1.5,0,"n"]|Zeile 2 (vault-a): die ID kommt mehrfach vor'; do
  printf '[%s,%s]' "$good" "${bad%%|*}" > "$vault/vault.json"
  if "$cli" dataset build --market "$market" --vault "$vault" --out "$out" > /dev/null 2> "$work/err.txt"; then
    fail "fehlerhafte Tresor-Zeile wurde angenommen: ${bad%%|*}"
  fi
  grep -qF "${bad#*|}" "$work/err.txt" || fail "Meldung: $(cat "$work/err.txt")"
  [ "$(cat "$out"/* | md5sum)" = "$before" ] || fail "Ausgabe nach Tresor-Fehler verändert"
done
echo ok
