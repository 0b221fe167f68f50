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
set -Eeuo pipefail
bin=$(realpath "${INKBRIDGE_BIN:-build/bin/inkbridge}")
base=${INKBRIDGE_BASE_BIN:+$(realpath "$INKBRIDGE_BASE_BIN")}
seconds=${1:-60}
work=$(mktemp -d)
pids=()
# The script's own status is kept: without the explicit exit, a script that ends on its last line
# would leave with the status of the trap's last command instead.
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work" || true
  exit "$status"
}
trap cleanup EXIT
# Whatever stops the script says which command did it and with what status, so no run ends
# silently.
trap 'echo "idle_bridge.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR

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
  # The demo sets the installation up and plays a scan and a preset through it; under load that
  # can fail, and then what it printed is shown rather than swallowed.
  if ! "$program" demo --once ${mode:+"$mode"} --folder "$folder" >"$work/$name.demo" 2>&1; then
    echo "the demo installation for $name failed:" >&2
    cat "$work/$name.demo" >&2
    return 1
  fi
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

# cpu_ns PID and switches PID: summed over the process's threads. A thread may end between the
# listing of /proc/PID/task and the read of its file: it is left out of the sum, never an error
# (with pipefail, a failing cat ended the whole script here without a word).
cpu_ns() {
  local file ns rest sum=0
  for file in /proc/"$1"/task/*/schedstat; do
    if read -r ns rest 2>/dev/null <"$file"; then sum=$((sum + ns)); fi
  done
  echo "$sum"
}
switches() {
  local file key value sum=0
  for file in /proc/"$1"/task/*/status; do
    while read -r key value _; do
      case $key in *ctxt_switches:) sum=$((sum + value)) ;; esac
    done 2>/dev/null <"$file" || true
  done
  echo "$sum"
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
