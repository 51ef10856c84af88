#!/usr/bin/env bash
# The checked-in StrategyConfig type is exactly what the C++ field list generates: a hand edit or a
# field added in C++ without regenerating fails here.
set -u
source "$(dirname "$0")/lib/harness.bash" "$@"
file="$src/web/src/engine/strategyConfig.ts"
"$cli" config-type > "$work/want.ts" || fail "config-type endete mit Fehler"
if ! diff -u "$file" "$work/want.ts" > "$work/diff"; then
  fail "web/src/engine/strategyConfig.ts weicht von der C++-Feldliste (forEachField) ab — von Hand geändert oder veraltet. Neu erzeugen mit: make config-type
$(head -n 40 "$work/diff")"
fi
