#!/usr/bin/env bash
# Builds the project in SOURCE into BUILD, configured with the given options, and keeps
# quiet about it: it says "building examprep ..." as soon as there is something to
# compile or link (with a word on how long the first build takes) and nothing when there
# is not; when the build fails it prints the build's own output without its progress
# lines. ./run and scripts/package.sh build through it.
#   scripts/build.sh SOURCE BUILD [CMAKE_OPTION...]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: scripts/build.sh SOURCE BUILD [CMAKE_OPTION...]" >&2
  exit 2
fi
source=$1
build=$2
shift 2
log=$build/build.log
mkdir -p "$build"
: >"$log"

failed() {
  echo "examprep: the build failed:" >&2
  grep -v -E '^\[ *[0-9]+%\] |^g?make\[[0-9]+\]: (Entering|Leaving) directory' "$log" >&2 || true
  exit 1
}

said=
if [ ! -e "$build/CMakeCache.txt" ]; then
  echo "building examprep, the first time takes a minute ..." >&2
  said=1
fi
# Configured when the options are not those of the last time; otherwise the build
# configures itself again when a CMakeLists.txt changes.
options="$*"
if [ ! -e "$build/CMakeCache.txt" ] || [ "$(cat "$build/configured-with" 2>/dev/null)" != "$options" ]; then
  cmake -S "$source" -B "$build" "$@" >>"$log" 2>&1 || failed
  printf '%s\n' "$options" >"$build/configured-with"
fi
cmake --build "$build" -j"$(nproc)" 2>&1 |
  awk -v said="$said" -v file="$log" '
    { print >> file }
    !said && /Building|Linking/ {
      print "building examprep ..." > "/dev/stderr"; fflush("/dev/stderr"); said = 1
    }' ||
  failed
