# Shared start of the command-line tests, each run as `bash script.sh <lodrin-cli> <source-dir>`:
# the tool, the checkout, a scratch folder removed on exit, and a failure that names its reason.
cli=$1
src=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

# expect_indicator JSON ARGS...: `indicator ARGS --bars "$bars"` prints exactly JSON.
expect_indicator() {
  local want=$1; shift
  local got
  got=$("$cli" indicator "$@" --bars "$bars") || fail "$* endete mit Fehler"
  [ "$got" = "$want" ] || fail "$*: erwartet $want, erhalten $got"
}

# wave_bars FILE [N]: N (default 1,200: three walk-forward windows with trades in each) hourly bars
# of a rising wave (CSV).
wave_bars() {
  awk -v n="${2:-1200}" 'BEGIN {
    print "t,o,h,l,c,v"; t = 1704067200; p = 40000
    for (i = 0; i < n; i++) {
      c = 40000 + 1500 * sin(i / 9) + 800 * sin(i / 37) + i * 2; o = p
      h = (o > c ? o : c) + 40; l = (o < c ? o : c) - 40
      printf "%d,%.2f,%.2f,%.2f,%.2f,%.3f\n", t + i * 3600, o, h, l, c, 10 + i % 7; p = c
    }
  }' > "$1"
}
