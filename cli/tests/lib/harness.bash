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
