#!/usr/bin/env bash
# parse: one text, a file of texts and stdin; the current configuration from --config; hostile texts.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"

out=$("$cli" parse --text "15m EMA 8/21, Long und Short, Bias auf 4H EMA 50, TP 0,75 %, SL 0,4 %" --first) ||
  fail "parse --text endete mit Fehler"
jq -e '.hit == true and .cfg.timeframe == "15m" and .cfg.emaFast == 8 and .cfg.htfTimeframe == "4h"
       and (.reply | startswith("Strategie gebaut.")) and (.cfg | length) >= 137' <<< "$out" > /dev/null ||
  fail "erste Nachricht: $out"

# Without --first a recognised text adjusts the cleared configuration; its locks keep the take-profit.
out=$("$cli" parse --text "TP 1 %") || fail "parse TP"
jq -e '.hit and .cfg.tpPct == 0.75 and (.reply | endswith("Schloss zu — unverändert: TP."))' <<< "$out" > /dev/null ||
  fail "Schloss: $out"
echo '{"tpPct": 0.5, "lockTp": false, "name": "Eigene"}' > "$work/cfg.json"
out=$("$cli" parse --text "TP 1 %" --config "$work/cfg.json") || fail "parse --config"
jq -e '.hit and .cfg.tpPct == 1 and .cfg.name == "Eigene" and .cfg.lockTp == false' <<< "$out" > /dev/null ||
  fail "--config: $out"

# One JSON line per line of the file (CRLF ends included), also from stdin; hostile lines answer too.
{
  printf 'Quasimodo Retest plus Fakeout, ATR-Stop 2, 4h\r\n'
  printf '\n'
  printf '   \n'
  printf '\xff\xfe\x80 Müll \xc3\n'
  printf 'RSI %s\n' "$(printf '9%.0s' $(seq 400))"
  printf '1e309 −0 🚀 שלום مرحبا\n'
  head -c 50000 /dev/zero | tr '\0' 'a'; printf ' macd\n'
} > "$work/texts.txt"
"$cli" parse --texts "$work/texts.txt" --first > "$work/lines" || fail "parse --texts endete mit Fehler"
[ "$(wc -l < "$work/lines")" -eq 7 ] || fail "7 Zeilen erwartet: $(wc -l < "$work/lines")"
jq -s -e '[.[].hit] == [true, false, false, false, true, false, true]
          and .[0].cfg.kind == "pa_qm" and .[4].cfg.rsiLen == 14 and .[6].cfg.useMacd
          and ([.[].reply | length > 0] | all)' "$work/lines" > /dev/null || fail "Texte: $(head -c 400 "$work/lines")"
"$cli" parse --texts - --first < "$work/texts.txt" | cmp -s - "$work/lines" || fail "stdin gibt andere Zeilen"

# Wrong use: exit 2 with a German message; an unreadable file: exit 1.
"$cli" parse > /dev/null 2> "$work/err"; [ $? -eq 2 ] && grep -q "genau eine der Optionen" "$work/err" || fail "ohne Text"
"$cli" parse --text a --texts - > /dev/null 2>&1; [ $? -eq 2 ] || fail "beide Optionen"
"$cli" parse --texts "$work/fehlt.txt" > /dev/null 2> "$work/err"; [ $? -eq 1 ] && grep -q "nicht lesbar" "$work/err" ||
  fail "fehlende Datei"
"$cli" parse --text x --config "$work/fehlt.json" > /dev/null 2>&1; [ $? -eq 1 ] || fail "fehlende Konfiguration"
out=$("$cli" parse --text "") || fail "leerer Text"
jq -e '.hit == false and (.reply | startswith("Nichts erkannt."))' <<< "$out" > /dev/null || fail "leer: $out"

echo "ok"
