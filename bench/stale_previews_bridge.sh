#!/usr/bin/env bash
# What previews piling up in the preset folder cost a running bridge: the same DemoMode installation
# run twice, once with an empty preset folder and once with STALE (default 10000) old ".png" files
# in it. For each: the CPU time `inkbridge run` uses with nothing to do for SECONDS (default 60),
# read from /proc/PID/schedstat (nanoseconds), then the reaction to JOBS (default 10) presets, each
# dropped as the suite drops one (written beside, renamed into place): from the rename to the
# status file the loop writes for it.
#
#   bash bench/stale_previews_bridge.sh [SECONDS] [JOBS] [STALE]
set -euo pipefail
bin=$(realpath "${INKBRIDGE_BIN:-build/bin/inkbridge}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${2:-10}
stale=${3:-10000}
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null; rm -rf "$work"' EXIT

now_ns() { date +%s%N; }
cpu_ns() { read -r ns _ < "/proc/$1/schedstat"; echo "$ns"; }

run_case() {  # name, number of stale previews
  local name=$1 previews=$2 press="$work/$1/press"
  "$bin" demo --once --demo-mode --folder "$press" >/dev/null 2>&1
  local presets="$press/exchange/preset" status="$press/exchange/commands/statusCVLoopMAN.xml"
  local i
  for ((i = 0; i < previews; i++)); do : > "$presets/old-job-$i.png"; done
  cd "$press"
  INKBRIDGE_DOCUMENTS="$press/suite/documents" INKBRIDGE_APPDATA="$press/suite/appdata" \
    "$bin" run 2>/dev/null &
  pid=$!
  sleep 5  # start-up, and the folder's last change well in the past, is not idle time
  local before after
  before=$(cpu_ns "$pid")
  sleep "$seconds"
  after=$(cpu_ns "$pid")
  local reactions=()
  for ((i = 0; i < jobs; i++)); do
    rm -f "$status"
    cp "$source_dir/demo/preset.xml" "$presets/job-$i.part"
    local start end
    start=$(now_ns)
    mv "$presets/job-$i.part" "$presets/job-$i.xml"
    until [ -e "$status" ]; do sleep 0.002; done
    end=$(now_ns)
    reactions+=($(( (end - start) / 1000000 )))
    sleep 1
  done
  kill -TERM "$pid"
  wait "$pid" || true
  pid=
  cd - >/dev/null
  local sorted
  sorted=$(printf '%s\n' "${reactions[@]}" | sort -n | tr '\n' ' ')
  local median
  median=$(printf '%s\n' "${reactions[@]}" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}')
  echo "$name ($previews previews): idle $(( (after - before) / 1000 )) us of CPU in ${seconds} s;" \
    "reaction median ${median} ms over ${jobs} presets (${sorted% }ms)"
}

run_case empty 0
run_case stale "$stale"
