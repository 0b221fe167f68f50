#!/usr/bin/env bash
# What a running bridge costs with nothing to do, side by side in one run: `inkbridge run` with its
# console line open to `inkbridge sim man-rci` on a pseudo-terminal (reached as dev/COM1), and the
# same bridge in DemoMode, which opens no line (the floor: the loop's one tick a second). With
# INKBRIDGE_BASE_BIN set, a second build (another commit's) runs against its own simulator beside
# them. All are left idle for the same SECONDS (default 60); for each the script prints the CPU
# time of all its threads (/proc/PID/task/*/schedstat, nanoseconds) and their wake-ups (context
# switches) per second.
#
#   bash bench/idle_bridge.sh [SECONDS]
set -euo pipefail
bin=$(realpath "${INKBRIDGE_BIN:-build/bin/inkbridge}")
base=${INKBRIDGE_BASE_BIN:+$(realpath "$INKBRIDGE_BASE_BIN")}
seconds=${1:-60}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits (at most 10 s) until FILE holds a line starting with "ready".
wait_ready() {
  for _ in $(seq 100); do
    grep -q '^ready' "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "no simulator came up: $(cat "$1")" >&2
  return 1
}

# start NAME BINARY [--demo-mode]: a demo installation in $work/NAME, its console simulated unless
# DemoMode, and the bridge running there; sets bridge_pid.
start() {
  local name=$1 program=$2 mode=${3:-}
  local folder="$work/$name/press"
  "$program" demo --once ${mode:+"$mode"} --folder "$folder" >/dev/null 2>&1
  if [[ -z $mode ]]; then
    # The demo's own simulator ended with it: a fresh one takes its place behind dev/COM1.
    "$program" sim man-rci --link "$folder/dev/COM1" >"$work/$name.sim" 2>&1 &
    pids+=($!)
    wait_ready "$work/$name.sim"
  fi
  (cd "$folder" && INKBRIDGE_DOCUMENTS="$folder/suite/documents" \
    INKBRIDGE_APPDATA="$folder/suite/appdata" exec "$program" run) 2>"$work/$name.log" &
  bridge_pid=$!
  pids+=("$bridge_pid")
}

# cpu_ns PID and switches PID: summed over the process's threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/ctxt_switches/ { s += $2 } END { print s + 0 }'
}

names=()
declare -A pid_of
start line "$bin"
names+=(line); pid_of[line]=$bridge_pid
start demomode "$bin" --demo-mode
names+=(demomode); pid_of[demomode]=$bridge_pid
if [[ -n $base ]]; then
  start base "$base"
  names+=(base); pid_of[base]=$bridge_pid
fi

sleep 3  # start-up is not idle time
declare -A cpu0 sw0
for n in "${names[@]}"; do
  cpu0[$n]=$(cpu_ns "${pid_of[$n]}")
  sw0[$n]=$(switches "${pid_of[$n]}")
done
sleep "$seconds"
printf '%-44s %14s %14s\n' "bridge (idle ${seconds} s)" "CPU ms/min" "wake-ups/s"
for n in "${names[@]}"; do
  pid=${pid_of[$n]}
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$n: the bridge ended early: $(tail -3 "$work/$n.log")" >&2
    exit 1
  fi
  cpu=$(( $(cpu_ns "$pid") - cpu0[$n] ))
  sw=$(( $(switches "$pid") - sw0[$n] ))
  case $n in
    line) label="inkbridge run, line open to sim man-rci" ;;
    demomode) label="inkbridge run in DemoMode (the floor)" ;;
    base) label="INKBRIDGE_BASE_BIN, line open to sim man-rci" ;;
  esac
  awk -v l="$label" -v c="$cpu" -v w="$sw" -v s="$seconds" \
    'BEGIN { printf "%-44s %14.2f %14.2f\n", l, c / 1e6 * 60 / s, w / s }'
done
