#!/usr/bin/env bash
# Runs the built launcher against a stand-in browser and checks what a real window would see.
#   bash launcher_end_to_end.sh <path-to-lodrin> <tree manifest: "name<TAB>source" per line>
set -euo pipefail
lodrin=$1
manifest=$2
curl_bin=$(command -v curl)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/empty" "$work/tmp"
fail() { echo "FEHLER: $*" >&2; exit 1; }

# The stand-in browser: checks its arguments, fetches the start address and every embedded
# file, compares them byte for byte with the sources, then exits with FAKE_EXIT.
cat > "$work/bin/chromium" <<SCRIPT
#!/bin/bash
set -u
export PATH=/usr/bin:/bin
exec 2>> "$work/browser-err"
printf '%s\n' "\$@" > "$work/args"
app=\${1#--app=}
ok=1
fetch() { "$curl_bin" -sS -o "\$2" -w '%{http_code} %{content_type}' "\$app\$1"; }
[ "\$(fetch '' "$work/start")" = "200 text/html; charset=utf-8" ] || ok=0
while IFS=\$'\t' read -r name source; do
  path=\${name#dist/}
  # A start page is served under its folder; its own name is redirected there.
  case "\$path" in index.html|*/index.html) path=\${path%index.html} ;; esac
  fetch "\$path" "$work/got" > "$work/status" || ok=0
  cmp -s "$work/got" "\$source" || { echo "verschieden: \$path" >&2; ok=0; }
  case "\$path" in
    ''|*/) ;;
    *.gz) grep -qx '200 application/gzip' "$work/status" || ok=0 ;;
    *) grep -q '^200 ' "$work/status" || ok=0 ;;
  esac
done < "$manifest"
fetch 'strategien/neu/42' "$work/fallback" > "$work/status" || ok=0
grep -q '^200 text/html' "$work/status" && cmp -s "$work/fallback" "$work/start" || ok=0
[ "\$(fetch 'index.html' /dev/null)" = "301 " ] || ok=0
[ \$ok = 1 ] && touch "$work/verified"
[ "\${FAKE_KILL:-}" = 1 ] && kill -9 \$\$
exit \${FAKE_EXIT:-0}
SCRIPT
chmod +x "$work/bin/chromium"

# Runs the launcher on a desktop whose only programs are those in $1; sets status and err.
run_launcher() {
  local path=$1
  shift
  set +e
  env -i PATH="$path" DISPLAY=:99 TMPDIR="$work/tmp" HOME="$work" "$@" "$lodrin" > "$work/out" 2> "$work/err"
  status=$?
  set -e
  err=$(cat "$work/err")
}

grep -q $'^dist/index.html\t' "$manifest" || fail "kein index.html im eingebetteten Baum"
start_source=$(awk -F'\t' '$1 == "dist/index.html" { print $2 }' "$manifest")

# A window that opens and is closed normally: exit code 0, nothing on stderr.
run_launcher "$work/bin"
[ "$status" = 0 ] || fail "Exit-Code $status statt 0 ($err)"
[ -z "$err" ] || fail "unerwartete Meldung: $err"
[ -f "$work/verified" ] || fail "der Browser hat falsche Dateien bekommen: $(cat "$work/browser-err" 2>/dev/null)"
cmp -s "$work/start" "$start_source" || fail "Startseite weicht ab"
port=$(sed -n 's|^--app=http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/args")
[ -n "$port" ] || fail "kein --app=-Argument: $(cat "$work/args")"
printf -- '--app=http://127.0.0.1:%s/\n--new-window\n--window-size=1440,900\n--user-data-dir=%s/tmp/lodrin-desk\n' \
  "$port" "$work" | cmp -s - "$work/args" || fail "Browser-Argumente: $(cat "$work/args")"
[ ! -e "$work/tmp/lodrin-desk" ] || fail "das Profil darf der Launcher nicht anlegen"
# The server ended with the launcher.
! "$curl_bin" -s -o /dev/null "http://127.0.0.1:$port/" || fail "Server läuft nach dem Ende weiter"

# A browser that fails, or dies, is reported.
window_failed="Das Lodrin-Fenster konnte nicht geöffnet werden."
run_launcher "$work/bin" FAKE_EXIT=3
[ "$status" = 1 ] && [ "$err" = "$window_failed" ] || fail "Browser-Fehler: $status / $err"
run_launcher "$work/bin" FAKE_KILL=1
[ "$status" = 1 ] && [ "$err" = "$window_failed" ] || fail "Browser-Abbruch: $status / $err"

# No browser at all, or one that cannot be run.
no_browser=$'Microsoft Edge oder Google Chrome wurde nicht gefunden.\nLodrin braucht einen der beiden Browser (Edge ist bei Windows dabei).'
run_launcher "$work/empty"
[ "$status" = 1 ] && [ "$err" = "$no_browser" ] || fail "ohne Browser: $status / $err"
cp "$work/bin/chromium" "$work/empty/chromium" && chmod -x "$work/empty/chromium"
run_launcher "$work/empty"
[ "$status" = 1 ] && [ "$err" = "$no_browser" ] || fail "nicht ausführbarer Browser: $status / $err"
echo "ok"
