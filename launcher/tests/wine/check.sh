#!/usr/bin/env bash
# dist/Lodrin.exe under Wine, without a display: a stand-in Edge built with mingw at the first
# candidate path of a fresh Wine prefix checks its arguments and fetches the start page, every file
# it names and the 5-minute file; the launcher's exit codes and messages follow its fate.
#   launcher/tests/wine/check.sh <Lodrin.exe> <folder of the embedded app (web/dist)>
set -euo pipefail
exe=$(realpath "$1")
app=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "FEHLER: wine64 fehlt (scripts/bootstrap.sh installiert es)" >&2; exit 1; }
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

x86_64-w64-mingw32-g++-posix -O1 -static -municode -o "$work/fake.exe" "$here/fake_browser.cpp" -lws2_32

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
export PATH="$(dirname "$wine"):$PATH"
"$wine" wineboot -i > /dev/null 2>&1
# Without a display the message box cannot open; Wine's relay trace of MessageBoxW shows its text.
"$wine" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d user32.MessageBoxW /f > /dev/null 2>&1
edge="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/Edge/Application"
mkdir -p "$edge" "$work/out"
cp "$work/fake.exe" "$edge/msedge.exe"
export FAKE_OUT="Z:${work//\//\\}\\out"

# run EXPECTED_CODE [FAKE_EXIT]: starts the launcher; its stderr (Wine's trace of the message box) in $work/err.
run() {
  local status=0
  FAKE_EXIT=${2:-0} WINEDEBUG=-all,+relay timeout 120 "$wine" "$exe" > "$work/stdout" 2> "$work/err" || status=$?
  [ "$status" -eq "$1" ] || fail "Lodrin.exe endet mit $status statt $1: $(tail -5 "$work/err")"
}
# The message box as Wine's relay trace shows the call: text (non-ASCII letters as \NNNN), caption
# "Lodrin", type 16 (OK button, error icon).
message_shown() {
  grep -aF 'Call user32.MessageBoxW(' "$work/err" | grep -qF -- "L\"$1\"" ||
    fail "Meldung „$1“ nicht gezeigt: $(grep -a 'MessageBoxW(' "$work/err" | head -3)"
  grep -aF 'Call user32.MessageBoxW(' "$work/err" | grep -qF 'L"Lodrin",00000010)' || fail "Titel oder Typ der Meldung"
}

# A window that opens and is closed normally.
run 0
mapfile -t args < "$work/out/args.txt"
[ "${#args[@]}" -eq 4 ] || fail "Argumente: ${args[*]}"
[[ ${args[0]} =~ ^--app=http://127\.0\.0\.1:[0-9]+/$ ]] || fail "${args[0]}"
[ "${args[1]}" = --new-window ] && [ "${args[2]}" = --window-size=1440,900 ] || fail "${args[*]}"
[[ ${args[3]} =~ ^--user-data-dir=[A-Z]:\\.*\\lodrin-desk$ ]] || fail "${args[3]}"
grep -qx '200 /' "$work/out/fetched.txt" || fail "Startseite: $(cat "$work/out/fetched.txt")"
cmp -s "$work/out/index.html" "$app/index.html" || fail "Startseite verschieden"
fetched=0
while read -r status name; do
  [ "$name" = / ] && continue
  [ "$status" = 200 ] || fail "$name: Status $status"
  cmp -s "$work/out/${name//\//_}" "$app/$name" || fail "$name verschieden"
  fetched=$((fetched + 1))
done < "$work/out/fetched.txt"
[ "$fetched" -ge 3 ] || fail "nur $fetched Dateien geholt: $(cat "$work/out/fetched.txt")"
grep -q ' data/btcusdt-5m.bin.gz$' "$work/out/fetched.txt" || fail "5-Minuten-Datei nicht geholt"

# A browser that fails: exit 1 with the window message.
run 1 3
message_shown 'Das Lodrin-Fenster konnte nicht ge\00f6ffnet werden.'

# No candidate at all.
rm "$edge/msedge.exe"
run 1
message_shown 'Microsoft Edge oder Google Chrome wurde nicht gefunden.\nLodrin braucht einen der beiden Browser (Edge ist bei Windows dabei).'
echo "Wine: Lodrin.exe startet den Browser, liefert $fetched Dateien unverändert, meldet beide Fehler"
