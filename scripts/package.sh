#!/usr/bin/env bash
# Builds the Debian package: a release build of the programs in build/package, then
# cpack. Prints the package's path; install it with apt-get install ./examprep_*.deb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" package
build=$here/build/package
"$here/scripts/build.sh" "$here" "$build" -DCMAKE_BUILD_TYPE=Release -DEXAMPREP_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$build"/examprep_*.deb
if ! output=$(cd "$build" && cpack -G DEB 2>&1); then
  echo "examprep: cpack failed:" >&2
  echo "$output" >&2
  exit 1
fi
ls "$build"/examprep_*.deb
