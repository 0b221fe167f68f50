#!/usr/bin/env bash
# A long run of a bridge in DemoMode: JOBS presets (default 10000) dropped one after another into
# the preset folder, and a read-back request after every tenth, each waited for until the bridge
# has taken it. Resident memory and open descriptors of the process are sampled along the way;
# flat columns are the goal.
set -euo pipefail
bin=$(realpath "${INKBRIDGE_BIN:-build/bin/inkbridge}")
jobs=${1:-10000}
samples=${2:-20}
folder=$(mktemp -d)
trap 'kill -TERM "$pid" 2>/dev/null || true; rm -rf "$folder"' EXIT
"$bin" demo --once --demo-mode --folder "$folder/press" >/dev/null 2>&1
press="$folder/press"
preset="$press/exchange/preset"
scan="$press/exchange/density/tmp"
mkdir -p "$preset" "$scan" "$folder/stage"
cp "$(dirname "$(realpath "$0")")/../demo/preset.xml" "$folder/stage/job.xml"

cd "$press"
INKBRIDGE_DOCUMENTS="$press/suite/documents" INKBRIDGE_APPDATA="$press/suite/appdata" \
  "$bin" run >/dev/null 2>&1 &
pid=$!
sleep 2

# Drops a file into a folder in one step and waits (up to 60 s) until the bridge took it.
drop() {
  cp "$folder/stage/job.xml" "$folder/stage/next"
  mv "$folder/stage/next" "$1/$2"
  for _ in $(seq 600); do
    [ -e "$1/$2" ] || return 0
    sleep 0.1
  done
  echo "not taken within 60 s: $2" >&2
  return 1
}
sample() {
  local rss fds
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  fds=$(ls "/proc/$pid/fd" | wc -l)
  printf '%8d %10d %6d %8d\n' "$1" "$rss" "$fds" "$(( $(date +%s) - start ))"
}

start=$(date +%s)
printf '%8s %10s %6s %8s\n' jobs "rss (kB)" fds seconds
sample 0
every=$(( jobs / samples > 0 ? jobs / samples : 1 ))
for i in $(seq "$jobs"); do
  drop "$preset" "job$i.xml"
  if (( i % 10 == 0 )); then drop "$scan" Scan.xml; fi
  if (( i % every == 0 )); then sample "$i"; fi
done
kill -TERM "$pid"
wait "$pid" || true
