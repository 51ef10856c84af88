#!/usr/bin/env bash
# `indicator` with price and momentum indicators on four hand-made bars: values by hand, member
# names, NaN as null, and the German errors for unknown names, parameters and values.
set -euo pipefail
source "$(dirname "$0")/lib/harness.bash" "$@"

bars=$work/bars.csv
printf 't,o,h,l,c,v\n1704067200,10,12,9,11,5\n1704081600,11,13,10,12,3\n1704096000,12,12.5,8,9,4\n1704110400,9,10,8.5,9.5,2\n' > "$bars"


# Closes 11, 12, 9, 9.5: sma over 2 bars, rsi with gains 1, 0.5 and a loss of 3 (length 2).
expect_indicator '{"sma":[11,11.5,10.5,9.25]}' sma --param length=2
expect_indicator '{"rsi":[100,100,14.285714285714292,33.33333333333333]}' rsi --param length=2
# highest reads the highs by default, another column on request; a decimal comma is accepted.
expect_indicator '{"highest":[12,13,13,12.5]}' highest --param length=2
expect_indicator '{"highest":[11,12,12,12]}' highest --param length=2,5 --param source=close
# obv: +3, −4, +2 from the volumes 3, 4, 2.
expect_indicator '{"obv":[0,3,-1,1]}' obv
# Multi-output members by their names; bar 0 of supertrend is the lower band (10.5 − 3 × 3).
"$cli" indicator macd --bars "$bars" | grep -q '^{"line":\[0,.*\],"signal":\[0,.*\],"hist":\[0,.*\]}$' \
  || fail "macd-Mitglieder"
"$cli" indicator supertrend --bars "$bars" | grep -q '^{"line":\[1.5,.*\],"dir":\[1,1,1,1\]}$' \
  || fail "supertrend bar 0"
expect_indicator '{"emaEnsembleShare":[0,0,0,0]}' emaEnsembleShare --param lengths=

# Errors: German text on stderr, exit code 1, nothing on stdout.
check_error() {  # check_error TEXT ARGS...
  local text=$1; shift
  local rc=0
  "$cli" indicator "$@" > "$work/out" 2> "$work/err" || rc=$?
  [ "$rc" -eq 1 ] || fail "$*: Exit-Code $rc statt 1"
  [ ! -s "$work/out" ] || fail "$*: Ausgabe trotz Fehler"
  grep -qF -- "$text" "$work/err" || fail "$*: Meldung ohne \"$text\": $(cat "$work/err")"
}
check_error 'Unbekannter Indikator „foo“. Bekannt: ' foo --bars "$bars"
check_error 'ema, emaEnsembleShare' foo --bars "$bars"
check_error 'Unbekannter Parameter „lenght“ für sma. Bekannt: length, source.' sma --bars "$bars" --param lenght=3
check_error 'Parameter length: „drei“ ist keine endliche Zahl.' sma --bars "$bars" --param length=drei
# A length of zero or less has no meaning: refused, never computed with a default or odd numbers.
for bad in ema:length=-1 sma:length=0 macd:fast=0 macd:signal=-2 supertrend:period=0 rsi:length=-0,5; do
  param=${bad#*:}
  check_error "Parameter ${param%%=*}: „${param#*=}“ ist keine gültige Länge (größer als 0 erwartet)." \
    "${bad%%:*}" --bars "$bars" --param "$param"
done
check_error 'ist keine Spalte' sma --bars "$bars" --param source=vol
check_error 'hat nicht die Form NAME=WERT' sma --bars "$bars" --param length
check_error '--bars DATEI fehlt' sma
check_error 'Kein Indikator angegeben' --bars "$bars"
check_error 'nix.csv' sma --bars "$work/nix.csv"
echo "indicator_price: ok"
