#!/usr/bin/env bash
# The installation as an administrator gets it: `cmake --install` of the build tree into a scratch
# root, the Debian packages cpack makes from it, and the service unit as systemd reads it.
# Arguments: the build folder. Exit 77 (skipped) only when systemd-analyze is missing, after every
# other check passed.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/inkbridge-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() { [ -f "$1" ] || fail "missing $1"; }

# --- cmake --install: the layout under the prefix ---
root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" ||
  { cat "$scratch/install.log"; exit 1; }
expect_file "$root/usr/bin/inkbridge"
[ -x "$root/usr/bin/inkbridge" ] || fail "/usr/bin/inkbridge is not executable"
expect_file "$root/usr/share/inkbridge/Templates/CVL_template.XML"
expect_file "$root/usr/share/inkbridge/Language/English.xml"
expect_file "$root/usr/share/inkbridge/Language/Deutsch.xml"
expect_file "$root/usr/lib/systemd/system/inkbridge@.service"
expect_file "$root/usr/share/doc/inkbridge/README"
if [ -x "$build/bin/inkbridge-gui" ]; then expect_file "$root/usr/bin/inkbridge-gui"; fi

# The installed program finds the installed data: init makes a folder from it.
"$root/usr/bin/inkbridge" init --family komori --folder "$scratch/press" >/dev/null ||
  fail "the installed inkbridge init failed"
cmp -s "$scratch/press/Templates/CVL_template.XML" \
  "$root/usr/share/inkbridge/Templates/CVL_template.XML" || fail "init did not copy the template"

# --- the Debian packages ---
if command -v dpkg-deb >/dev/null; then
  (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/packages" \
    >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
  deb=$(ls "$scratch"/packages/inkbridge_*.deb 2>/dev/null | head -1)
  if [ -z "$deb" ]; then
    fail "cpack made no inkbridge_*.deb"
  else
    contents=$(dpkg-deb -c "$deb")
    for path in ./usr/bin/inkbridge ./usr/share/inkbridge/Templates/CVL_template.XML \
      ./usr/share/inkbridge/Language/English.xml ./usr/lib/systemd/system/inkbridge@.service; do
      grep -q " $path\$" <<<"$contents" || fail "$(basename "$deb") lacks $path"
    done
    grep -q " ./usr/bin/inkbridge-gui\$" <<<"$contents" && fail "inkbridge holds the window"
    [ "$(dpkg-deb -f "$deb" Package)" = inkbridge ] || fail "package name of $deb"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "$deb names no maintainer"
    dpkg-deb -f "$deb" Depends | grep -q libstdc++ || fail "$deb does not depend on libstdc++"
  fi
  if [ -x "$build/bin/inkbridge-gui" ]; then
    gui=$(ls "$scratch"/packages/inkbridge-gui_*.deb 2>/dev/null | head -1)
    if [ -z "$gui" ]; then
      fail "cpack made no inkbridge-gui_*.deb"
    else
      grep -q " ./usr/bin/inkbridge-gui\$" <<<"$(dpkg-deb -c "$gui")" ||
        fail "$(basename "$gui") lacks /usr/bin/inkbridge-gui"
      depends=$(dpkg-deb -f "$gui" Depends)
      grep -q "inkbridge (= " <<<"$depends" || fail "inkbridge-gui does not depend on inkbridge"
      grep -q "libqt6widgets6" <<<"$depends" || fail "inkbridge-gui does not depend on Qt 6"
    fi
  fi
else
  echo "dpkg-deb is missing: the packages are not built"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }

# --- the unit, as systemd reads it, for an instance, against the installed program ---
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is missing (scripts/install-deps.sh installs the systemd package)"
  exit 77
fi
# The scratch root gets this machine's units beside it, so the targets the unit names exist there.
cp -rn /usr/lib/systemd/system/. "$root/usr/lib/systemd/system/"
mkdir -p "$root/srv/inkbridge/press1"
# A unit systemd only warns about still verifies with status 0: any line it prints is a failure.
systemd-analyze verify --root="$root" inkbridge@press1.service >"$scratch/verify.log" 2>&1 ||
  { cat "$scratch/verify.log"; exit 1; }
if [ -s "$scratch/verify.log" ]; then
  cat "$scratch/verify.log"
  exit 1
fi
echo "installation, packages and unit: all checks passed"
