#!/usr/bin/env bash
# Installs the Debian packages inkbridge needs to build, test and benchmark, when they are missing.
# dpkg-dev and file let cpack find the packages' library dependencies; systemd brings
# systemd-analyze, which checks the service unit.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libcli11-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev libpugixml-dev libtinyxml2-dev
  qt6-base-dev libgl-dev fonts-dejavu-core
  dpkg-dev file systemd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
