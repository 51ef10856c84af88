#!/usr/bin/env bash
# Runs every fuzz target for the given seconds at low priority, one after another. New inputs go
# to <build>/fuzz-found/<target>/ (the committed seeds are read, never written); a crash is saved
# under fuzz/crashes/<target>/, where `make test` replays it from then on.
#   scripts/fuzz.sh <sanitizer build folder> <seconds per target> [target …]
set -euo pipefail
cd "$(dirname "$0")/.."
san=$1
seconds=$2
shift 2
targets=("$@")
if ((${#targets[@]} == 0)); then
  for t in "$san"/fuzz-*; do [ -x "$t" ] && targets+=("${t##*/fuzz-}"); done
fi
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for name in "${targets[@]}"; do
  mkdir -p "$san/fuzz-found/$name" "fuzz/corpus/$name" "fuzz/crashes/$name"
  log=$san/fuzz-$name.log
  set +e
  nice -n 19 "$san/fuzz-$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="fuzz/crashes/$name/" "$san/fuzz-found/$name" "fuzz/corpus/$name" > "$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz-$name: ${runs:-?} Ausführungen in ${seconds} s, Ende mit $rc (Protokoll: $log)"
  ((rc == 0)) || status=1
done
exit $status
