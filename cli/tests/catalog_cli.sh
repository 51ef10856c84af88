#!/usr/bin/env bash
# catalog: the whole catalog with its pattern pool, the tab's filters, one entry, and the error paths.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"

# expect CODE PATTERN args...: exit code CODE, stderr matching PATTERN, empty stdout.
expect() {
  local code=$1 pattern=$2
  shift 2
  "$cli" "$@" > "$work/out" 2> "$work/err"
  local rc=$?
  [ "$rc" -eq "$code" ] || fail "$* endete mit $rc statt $code: $(cat "$work/err")"
  grep -qF -- "$pattern" "$work/err" || fail "$*: Meldung ohne '$pattern': $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$*: schrieb auf stdout"
}
# count ARGS...: number of entries `catalog ARGS` lists.
count() { "$cli" catalog "$@" | jq -e '.count' || fail "catalog $* endete mit Fehler"; }

rows=$(jq 'length' "$src/datasets/vault.json")
"$cli" catalog > "$work/all.json" || fail "catalog endete mit Fehler"
jq -e --argjson n $((30 + rows)) '
  .count == $n and (.entries | length) == $n
  and .entries[0].id == "btc-hybrid" and .entries[29].id == "multima"
  and (.entries[30].id | startswith("vault-")) and .entries[30].source == "Zurod Ezora"
  and ([.entries[] | keys == ["cfg","group","id","label","note","runnable","source","thesis","timeframe"]] | all)
  and ([.entries[] | .cfg.name == .label and .cfg.timeframe == .timeframe] | all)
  and (.entries[0].cfg | has("lockTp") and has("targetLosses") and has("haBreakFirst"))
  and .entries[0].note == null and .entries[28].note == "Candlestick-Zoo → PA-Cheat-Sheet."
  and .patterns.count == 126 and .patterns.library == 30 and (.patterns.ids | length) == 126
  and ([.patterns.perGroup[]] | add) == 96 and .patterns.draws > 96' "$work/all.json" > /dev/null \
  || fail "catalog: unerwartete Ausgabe"

# Filters as the Strategies tab filters.
[ "$(count --group referenz)" -eq 2 ] || fail "Gruppe referenz"
[ "$("$cli" catalog --group referenz | jq -c '[.entries[].id]')" = '["pattern","multima"]' ] || fail "Referenz-Einträge"
[ "$(count --group hybride)" -eq "$(jq '[.[] | select(.[3] == "hybride")] | length + 2' "$src/datasets/vault.json")" ] \
  || fail "Gruppe hybride"
[ "$("$cli" catalog --search '  EMACROSS 600 ' | jq -c '[.entries[].id]')" = '["ema-cross-600"]' ] || fail "Suche EmaCross 600"
[ "$(count --group trend --search 'tema-gitter')" -eq 0 ] || fail "Suche in der falschen Gruppe"
[ "$(count --search 'tema-gitter')" -eq 1 ] || fail "Suche in der Notiz"
[ "$(count --search '')" -eq $((30 + rows)) ] || fail "leere Suche"
# Any search text is literal and never fails.
for text in '[(*+?' '.*' '\d+$' '🚀🚀' "$(head -c 10000 /dev/zero | tr '\0' 'a')"; do
  [ "$(count --search "$text")" -eq 0 ] || fail "Suche '${text:0:20}' fand etwas"
done

# One entry.
"$cli" catalog show btc-hybrid | jq -e '.id == "btc-hybrid" and .cfg.name == "BtcHybrid" and .cfg.useAdx == true
  and .cfg.stopAtr == 3 and .group == "hybride" and .runnable == true' > /dev/null || fail "catalog show btc-hybrid"
first=$(jq -r '.[0][0]' "$src/datasets/vault.json")
"$cli" catalog show "$first" | jq -e --arg id "$first" '.id == $id and .cfg.useAtr == false' > /dev/null \
  || fail "catalog show $first"

# Errors: unknown id (1), wrong usage (2).
expect 1 "Keine Strategie mit der ID „gibt-es-nicht“ im Katalog." catalog show gibt-es-nicht
expect 2 "catalog show erwartet genau eine ID." catalog show
expect 2 "Unbekannte Gruppe „alles“" catalog --group alles
expect 2 "Unbekannte oder unvollständige Option: --search" catalog --search
expect 2 "Unbekannte oder unvollständige Option: --gruppe" catalog --gruppe trend
echo ok
