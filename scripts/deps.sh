#!/usr/bin/env bash
# Installs the Debian packages of one need, when any is missing. As root it runs
# apt-get itself; otherwise it prints the line to run and fails.
#   scripts/deps.sh run       to build and run the programs (./run)
#   scripts/deps.sh test      that, and the test suite's tools (./test)
#   scripts/deps.sh package   that of run, and what building the Debian package takes
#   scripts/deps.sh bench     what bench/run needs: that of test
set -euo pipefail

run=(
  build-essential cmake pkg-config
  libncurses-dev
  libsqlite3-dev
  libcups2-dev
)
# GoogleTest; libvterm and tic (ncurses-bin) for the end-to-end tests; faketime for
# their dates; systemd-socket-activate (systemd) for the record manager's socket
# activation test; a private print spooler (cups-daemon, cups-client) for the printer
# test; clang with its sanitizer runtime for the fuzz target; groff and mandoc for the
# manual lint; dpkg-dev and file for the package test (dpkg-shlibdeps, and CPack finds
# the programs with file); the JSON library for examstats' tests.
test=(
  libgtest-dev nlohmann-json3-dev
  libvterm-dev ncurses-bin faketime systemd
  cups-daemon cups-client
  clang libclang-rt-dev
  groff-base mandoc
  dpkg-dev file
)
package=(dpkg-dev file)

case "${1:-}" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  package) packages=("${run[@]}" "${package[@]}") ;;
  bench) packages=("${run[@]}" "${test[@]}") ;;
  *)
    echo "usage: scripts/deps.sh run | test | package | bench" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "examprep needs these packages; install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]} ..." >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
