#!/usr/bin/env bash
# Builds the Debian package: a release build of the programs in build/package, then
# cpack. Prints the package's path; install it with apt-get install ./examprep_*.deb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" package
build=$here/build/package
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DEXAMPREP_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/examprep_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/examprep_*.deb
