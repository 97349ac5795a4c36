#!/usr/bin/env bash
# Builds the Debian package: a release build of the programs in build/package, then
# cpack. Prints the package's path; install it with apt-get install ./examprep_*.deb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" package
build=$here/build/package
log=$build/package.log
mkdir -p "$build"
: >"$log"
failed() {
  echo "examprep: building the package failed:" >&2
  grep -v -E '^\[ *[0-9]+%\] |^g?make\[[0-9]+\]: (Entering|Leaving) directory' "$log" >&2 || true
  exit 1
}
echo "building the examprep package ..." >&2
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DEXAMPREP_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >>"$log" 2>&1 || failed
cmake --build "$build" -j"$(nproc)" >>"$log" 2>&1 || failed
rm -f "$build"/examprep_*.deb
(cd "$build" && cpack -G DEB) >>"$log" 2>&1 || failed
ls "$build"/examprep_*.deb
