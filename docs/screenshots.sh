#!/usr/bin/env bash
# Renders a picture of each page of inkbridge-gui into docs/ (for the README), with a demo press
# running behind the window. First a simulated MAN RCI console: the suite asks for the keys, sends
# an update the console cannot take, then a preset, and asks to synchronise, so the loop page, the
# jobs and the keys read back as they were written are shown. Then DemoMode, whose press keeps keys
# of its own: a preset and a synchronisation give the picture of keys that differ
# (gui-keys-differ.png). Needs a build with the window (scripts/test.sh makes one).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${INKBRIDGE_BUILD_DIR:-build}
bin="$repo/$build/bin"
out="$repo/docs"
[ -x "$bin/inkbridge-gui" ] || { echo "no $bin/inkbridge-gui: build with Qt 6 first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/inkbridge-shots-XXXXXX")
gui=
sim=
cleanup() {
  if [ -n "$gui" ]; then kill "$gui" 2>/dev/null || true; fi
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

# Files are dropped as the suite should drop them: written aside, then renamed into place.
drop() { cp "$1" "$2.part" && mv "$2.part" "$2"; }
# Waits until the test given holds, up to 60 s.
wait_until() {
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "screenshots: gave up waiting for: $*" >&2
  exit 1
}
gone() { [ ! -e "$1" ]; }
# Drops a job or request and waits until the loop has taken it.
hand_over() {
  drop "$1" "$2"
  wait_until gone "$2"
}
# The preset, then a synchronisation that reads the keys back; then the window takes its pictures.
preset_and_read_back() {
  hand_over "$repo/demo/preset.xml" exchange/preset/DemoPreset.xml
  hand_over "$work/sync.tmp" exchange/commands/Synchronize.xml
  wait "$gui"
  gui=
}

# A demo application folder in $work/$1, made by the demo (which runs its scan and preset once
# and ends), with the suite's folders inside it; $2 is passed to the demo.
demo_folder() {
  local folder="$work/$1"
  "$bin/inkbridge" demo --folder "$folder" --once $2 >/dev/null
  cp Language/*.xml "$folder/Language/"
  # A synchronisation right after the preset reads the press instead of answering from the keys
  # held, so the picture compares the keys written with keys read after them.
  printf 'SyncDelay=0\r\n' >> "$folder/CVLoopMAN.ini"
  export INKBRIDGE_DOCUMENTS="$folder/suite/documents"
  export INKBRIDGE_APPDATA="$folder/suite/appdata"
  export INKBRIDGE_PROGRAMFILES="$folder/suite/programs"
  export INKBRIDGE_COMMONAPPDATA="$folder/suite/common"
  cd "$folder"
}

# Starts the window in the current folder; its pictures go to $1 after $2 ms.
start_gui() {
  "$bin/inkbridge-gui" --screenshot "$1" --screenshot-after "$2" &
  gui=$!
  # The start of the loop clears the request folders: nothing is dropped before it.
  wait_until loop_started
}
loop_started() { "$bin/inkbridge" log Logs/logLOOP.html 2>/dev/null | grep -q 'Start LOOP application:'; }

printf '<Scan/>' > "$work/scan.tmp"
printf '<Synchronize/>' > "$work/sync.tmp"
printf '<JDF/>' > "$work/broken.tmp"

# The press: a simulated MAN RCI console on the demo's serial port 1, as during the demo.
demo_folder simulated ""
"$bin/inkbridge" sim man-rci --link "$PWD/dev/COM1" --keys 34 > "$work/sim.out" 2>/dev/null &
sim=$!
wait_until grep -q '^ready ' "$work/sim.out"
start_gui "$out" 30000
drop "$work/scan.tmp" exchange/density/tmp/Scan.xml
wait_until test -e exchange/density/Scan.xml
hand_over "$work/broken.tmp" exchange/keyout/newinkkeys.xml
preset_and_read_back
kill "$sim"
sim=

# DemoMode: the press answers with the keys of demo/inkkeys.xml, whatever it was sent.
cd "$repo"
demo_folder demomode --demo-mode
start_gui "$work/demomode-shots" 12000
preset_and_read_back
cp "$work/demomode-shots/gui-keys.png" "$out/gui-keys-differ.png"
ls -1 "$out"/gui-*.png
