#!/usr/bin/env bash
# `indicator` with the volume, level and structure indicators on hand-made minute bars around
# 00:00 UTC: session resets, rolling windows, member names, signals as numbers, German errors.
set -euo pipefail
source "$(dirname "$0")/lib/harness.bash" "$@"

# Typical prices 10, 20 (day 0), 30 with no volume, 40 (day 1).
bars=$work/bars.csv
printf 't,o,h,l,c,v\n86280,10,12,9,9,2\n86340,20,22,19,19,2\n86400,30,32,29,29,0\n86460,40,42,39,39,1\n' > "$bars"


expect_indicator '{"utcDay":[0,0,1,1]}' utcDay
# Session: the first bar of day 1 has no volume and returns its own typical price.
expect_indicator '{"vwap":[10,15,30,40]}' vwap
expect_indicator '{"vwap":[10,15,20,40]}' vwap --param window=2
# Closes on the low: −volume each; a bar without volume adds (−)0.
expect_indicator '{"cvd":[-2,-4,-4,-5],"delta":[-2,-2,-0,-1]}' cvd
expect_indicator '{"barDelta":[-2]}' barDelta --param index=1
expect_indicator '{"barDelta":[null]}' barDelta --param index=7
expect_indicator '{"relativeVolume":[1,1,0,2]}' relativeVolume --param length=2
# The session profile of bar 2 holds only bar 2: its range 29..32 in 48 bins, all volume 0.
"$cli" indicator volumeProfileSeries --bars "$bars" | grep -q '^{"poc":\[.*,29.03125,.*\],"vah":\[.*\],"val":\[.*,29,39.83333333333333\]}$' \
  || fail "volumeProfileSeries: Sitzung beginnt um 00:00 UTC neu"
expect_indicator '{"poc":[29.03125],"vah":[29.0625],"val":[29]}' volumeProfileAt --param index=2
"$cli" indicator marketStructure --bars "$bars" --param rsi=14 --param hist=macd \
  | grep -q '^{"bos":\[0,0,0,0\],"choch":.*,"divS":\[0,0,0,0\]}$' || fail "marketStructure-Mitglieder"
expect_indicator '{"long":[0,0,0,0],"short":[0,0,0,0]}' liquiditySweep
"$cli" indicator priceAction --bars "$bars" | grep -q '"longSig":\[0,0,0,0\],"shortSig":\[0,0,0,0\],"compress":\[1,' \
  || fail "priceAction-Mitglieder"

check_error() {  # check_error TEXT ARGS...
  local text=$1; shift
  local rc=0
  "$cli" indicator "$@" > "$work/out" 2> "$work/err" || rc=$?
  [ "$rc" -eq 1 ] || fail "$*: Exit-Code $rc statt 1"
  [ ! -s "$work/out" ] || fail "$*: Ausgabe trotz Fehler"
  grep -qF -- "$text" "$work/err" || fail "$*: Meldung ohne \"$text\": $(cat "$work/err")"
}
check_error 'Parameter hist: „foo“ ist weder none noch macd.' marketStructure --bars "$bars" --param hist=foo
check_error 'Unbekannter Parameter „len“ für vwap. Bekannt: window.' vwap --bars "$bars" --param len=3
check_error 'Parameter tolerance: „x“ ist keine endliche Zahl.' liquiditySweep --bars "$bars" --param tolerance=x
echo "indicator_volume: ok"
