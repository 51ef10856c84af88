#!/usr/bin/env bash
# The native suites under AddressSanitizer and UBSan, then every committed fuzz seed and crash
# reproducer once through its target. Any sanitizer report fails the run.
#   scripts/sanitized-tests.sh <sanitizer build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
san=$1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

"$san/lodrin-tests" --gtest_brief=1
"$san/launcher-tests" --gtest_brief=1

for target in "$san"/fuzz-*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz-}
  inputs=()
  for dir in fuzz/corpus/$name fuzz/crashes/$name; do
    [ -d "$dir" ] && inputs+=("$dir")
  done
  ((${#inputs[@]})) || continue
  # -runs=0: every input once, no fuzzing.
  "$target" -runs=0 "${inputs[@]}" 2> "$san/replay-$name.log" || { cat "$san/replay-$name.log" >&2; exit 1; }
  echo "Fuzz-Korpus $name: $(grep -o 'Done [0-9]* runs' "$san/replay-$name.log" | tail -1), ohne Befund"
done
