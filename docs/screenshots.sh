#!/usr/bin/env bash
# Renders a picture of each page of inkbridge-gui into docs/ (for the README), with the demo press
# running behind the window: the suite asks for the keys, then sends a preset, and the pictures
# are taken once both went through. Needs a build with the window (scripts/test.sh makes one).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${INKBRIDGE_BUILD_DIR:-build}
bin="$repo/$build/bin"
out="$repo/docs"
[ -x "$bin/inkbridge-gui" ] || { echo "no $bin/inkbridge-gui: build with Qt 6 first" >&2; exit 1; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/inkbridge-shots-XXXXXX")
gui=
sim=
cleanup() {
  if [ -n "$gui" ]; then kill "$gui" 2>/dev/null || true; fi
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; fi
  rm -rf "$folder"
}
trap cleanup EXIT

# A demo application folder: the demo sets it up, runs its scan and preset once and ends.
"$bin/inkbridge" demo --folder "$folder" --once >/dev/null
cp Language/*.xml "$folder/Language/"
export INKBRIDGE_DOCUMENTS="$folder/suite/documents"
export INKBRIDGE_APPDATA="$folder/suite/appdata"
export INKBRIDGE_PROGRAMFILES="$folder/suite/programs"
export INKBRIDGE_COMMONAPPDATA="$folder/suite/common"
export QT_QPA_PLATFORM=offscreen

# Files are dropped as the suite should drop them: written aside, then renamed into place.
drop() { cp "$1" "$2.part" && mv "$2.part" "$2"; }

# The press: a simulated MAN RCI console on the demo's serial port 1, as during the demo.
"$bin/inkbridge" sim man-rci --link "$folder/dev/COM1" --keys 34 > "$folder/sim.out" 2>/dev/null &
sim=$!
for _ in $(seq 50); do grep -q '^ready ' "$folder/sim.out" 2>/dev/null && break; sleep 0.1; done

cd "$folder"
"$bin/inkbridge-gui" --screenshot "$out" --screenshot-after 16000 &
gui=$!
sleep 2
printf '<Scan/>' > scan.tmp
drop scan.tmp exchange/density/tmp/Scan.xml
# Six units are read one second apart; the preset follows once the scan went through.
sleep 9
drop "$repo/demo/preset.xml" exchange/preset/DemoPreset.xml
wait "$gui"
gui=
ls -1 "$out"/gui-*.png
