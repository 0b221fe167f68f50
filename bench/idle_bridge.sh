#!/usr/bin/env bash
# CPU time a running bridge uses with nothing to do: a demo installation, `inkbridge run` left idle
# for SECONDS (default 60), then the process's user and system time from /proc.
set -euo pipefail
bin=${INKBRIDGE_BIN:-build/bin/inkbridge}
seconds=${1:-60}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$bin" demo --once --folder "$folder/press" >/dev/null 2>&1
cd "$folder/press"
INKBRIDGE_DOCUMENTS="$folder/press/suite/documents" INKBRIDGE_APPDATA="$folder/press/suite/appdata" \
  "$OLDPWD/$bin" run 2>/dev/null &
pid=$!
sleep 2  # start-up is not idle time
read -r -a before < "/proc/$pid/stat"
sleep "$seconds"
read -r -a after < "/proc/$pid/stat"
kill -TERM "$pid"
wait "$pid"
ticks=$(getconf CLK_TCK)
used=$(( (after[13] + after[14]) - (before[13] + before[14]) ))
echo "idle bridge: $(( used * 1000 / ticks )) ms of CPU in ${seconds} s (user+system, ${ticks} ticks/s)"
