#!/usr/bin/env bash
# Installs what the build and the tests need and is not on the machine yet; installs nothing else.
# Safe to run again: every step first checks whether its work is already done.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian packages: the C++ toolchain and libraries, Emscripten for the browser engine,
# mingw-w64 for the Windows launcher and Wine to run it in the tests, clang with its sanitizer and
# libFuzzer runtimes for the sanitizer tests and the fuzz targets, Chromium for the browser tests,
# curl for the launcher's end-to-end tests.
# valgrind for the instruction profile of the engine (scripts/profile-engine.sh).
packages=(
  cmake g++ make pkg-config ccache
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev zlib1g-dev libboost-dev
  emscripten nodejs
  g++-mingw-w64-x86-64 zip wine64
  chromium
  curl
  valgrind
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# nodejs from other repositories already brings npm; Debian's own nodejs needs the npm package.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if ((${#missing[@]})); then
  echo "bootstrap: installiere ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo_cmd=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "bootstrap: fehlende Pakete. Bitte als root ausführen:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Package lists may be absent on a fresh machine; fetch them once if an install cannot find a package.
  if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

# npm packages of the web app, exactly as the lock file records them.
if [ -f web/package-lock.json ]; then
  stamp=web/node_modules/.lodrin-lock
  if [ ! -f "$stamp" ] || ! cmp -s web/package-lock.json "$stamp"; then
    (cd web && npm ci --no-audit --no-fund)
    cp web/package-lock.json "$stamp"
  fi
fi
