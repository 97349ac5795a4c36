#!/usr/bin/env bash
# Starts examprep, with the programs in BIN, in its data directory, and sets that up on
# the way: makes the directory (for this user alone) when it is missing, starts the
# record manager when none answers, puts the sample question bank there when the
# directory has no bank or one without questions, and sends printouts to a file there
# when no printer is set up. ./run calls it with the programs it built.
#   scripts/start.sh BIN [DIR]     DIR defaults to $XDG_DATA_HOME/examprep (~/.local/share/examprep)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/start.sh BIN [DIR]" >&2
  exit 2
fi
bin=$1
datadir=${2:-${XDG_DATA_HOME:-$HOME/.local/share}/examprep}

# The score history and the missed questions are the student's own.
if [ ! -d "$datadir" ]; then
  mkdir -p -- "$(dirname -- "$datadir")"
  mkdir -m 0700 -- "$datadir"
fi
datadir=$(cd "$datadir" && pwd)

if ! "$bin/recmgr" status >/dev/null 2>&1; then
  "$bin/recmgr" start >&2
fi

# A directory where examprep ran without a bank holds an empty one, which examprep made:
# that gets the sample bank too. A bank that cannot be read is left for the user to see.
import=
if [ ! -e "$datadir/Question.000" ]; then
  import=1
elif listing=$("$bin/qbank" list "$datadir" 2>&1); then
  [ "$(sed -n 's/^Total: //p' <<<"$listing")" = 0 ] && import=1
else
  echo "examprep: the bank in $datadir is left as it is:" >&2
  echo "$listing" >&2
fi
if [ -n "$import" ]; then
  echo "examprep: putting the sample question bank into $datadir" >&2
  "$bin/qbank" import "$here/data/sample-bank.txt" "$datadir" >&2
fi

# Without a printer setting and without a default print queue, printouts go to a file in
# the data directory rather than nowhere; what a student printed is theirs alone.
if [ -z "${EXAMPREP_LPT1+set}" ] && ! lpstat -d 2>/dev/null | grep -q 'default destination:'; then
  export EXAMPREP_LPT1="$datadir/printer.txt"
  if [ ! -e "$EXAMPREP_LPT1" ]; then
    (umask 077 && : >"$EXAMPREP_LPT1")
  fi
  echo "examprep: printouts go to $EXAMPREP_LPT1 (set EXAMPREP_LPT1 to choose a printer)" >&2
fi
exec "$bin/examprep" "$datadir"
