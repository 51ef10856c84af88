#!/usr/bin/env bash
# Instruction profile of one engine run with callgrind, after `make`:
#   scripts/profile-engine.sh [CFG.json] [BARS]
# Defaults: the base record on 5-minute bars over the whole committed 5-minute series. Only
# runBacktest is counted (preparation, bar loop, statistics), not reading the bars or writing the
# JSON. Instruction counts repeat exactly from run to run, so they compare two versions of the
# engine on a busy machine where wall time does not. Prints the total and the functions that cost
# most (inclusive).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || { echo "profile-engine: valgrind fehlt (scripts/bootstrap.sh)" >&2; exit 1; }
cli=build/lodrin-cli
[ -x "$cli" ] || { echo "profile-engine: $cli fehlt (make)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cfg=${1:-}
if [ -z "$cfg" ]; then
  cfg=$work/base5m.json
  echo '{"timeframe": "5m"}' > "$cfg"
fi
bars=${2:-datasets/btcusdt-5m.bin.gz}

valgrind --tool=callgrind --callgrind-out-file="$work/cg" --toggle-collect='lodrin::runBacktest(*SeriesMemo*' \
  "$cli" backtest --bars "$bars" --config "$cfg" > "$work/result.json" 2> "$work/valgrind.log"
total=$(grep -E '^(summary|totals):' "$work/cg" | tail -1 | awk '{print $2}')
echo "runBacktest: $total instructions"
callgrind_annotate --inclusive=yes "$work/cg" 2>/dev/null | grep -E '^ *[0-9,]+ \(' | grep 'lodrin::' | head -25 |
  sed -E 's/\[[^]]*\]$//; s/std::span<[^>]*>/span/g; s/\(anonymous namespace\)/anon/g' | cut -c1-150
