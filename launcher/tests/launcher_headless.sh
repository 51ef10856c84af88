#!/usr/bin/env bash
# Without a desktop the launcher only serves, announces its address and ends on SIGINT or SIGTERM.
#   bash launcher_headless.sh <path-to-lodrin> <tree manifest>
set -euo pipefail
lodrin=$1
manifest=$2
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

for signal in INT TERM; do
  env -u DISPLAY -u WAYLAND_DISPLAY PATH=/nonexistent "$lodrin" > "$work/out" 2> "$work/err" &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$work/out" ] && break
    sleep 0.05
  done
  line=$(head -n 1 "$work/out")
  port=$(printf '%s' "$line" | sed -n 's|^Lodrin läuft auf http://127\.0\.0\.1:\([0-9][0-9]*\)/ — im Browser öffnen, Strg+C beendet\.$|\1|p')
  [ -n "$port" ] || fail "Ansage: '$line'"

  while IFS=$'\t' read -r name source; do
    path=${name#dist/}
    # A start page is served under its folder; its own name is redirected there.
    case "$path" in index.html|*/index.html) path=${path%index.html} ;; esac
    curl -sS -o "$work/got" "http://127.0.0.1:$port/$path"
    cmp -s "$work/got" "$source" || fail "verschieden: $name"
  done < "$manifest"
  # One byte range of a candle file (or, without one, of any file but a start page).
  ranged=$(grep -m1 $'\.gz\t' "$manifest" || grep -v -m1 $'index\.html\t' "$manifest")
  ranged_name=$(cut -f1 <<< "$ranged")
  ranged_source=$(cut -f2 <<< "$ranged")
  size=$(stat -c %s "$ranged_source")
  header=$(curl -sS -D - -o "$work/part" -r 3-9 "http://127.0.0.1:$port/${ranged_name#dist/}" | tr -d '\r')
  grep -q "^HTTP/1.1 206 " <<< "$header" || fail "kein 206: $header"
  grep -qi "^content-range: bytes 3-9/$size$" <<< "$header" || fail "Content-Range: $header"
  cmp -s "$work/part" <(head -c 10 "$ranged_source" | tail -c 7) || fail "Teilbereich weicht ab"

  kill "-$signal" "$pid"
  set +e
  wait "$pid"
  status=$?
  set -e
  pid=
  [ "$status" = 0 ] || fail "Exit-Code $status nach SIG$signal"
  [ ! -s "$work/err" ] || fail "Meldung auf stderr: $(cat "$work/err")"
done
echo "ok"
