#!/usr/bin/env bash
# Installs the Debian packages Quelt needs to build, run and test, when any is missing.
# Quick when everything is there. Usage: scripts/deps.sh [extra-package ...]
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev libx11-dev
  libpugixml-dev
  libarchive-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libxml2-dev
  fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming fonts-liberation
  qt6-translations-l10n
  poppler-utils
  xvfb xauth
  openbox xdotool x11-utils libxml2-utils libsm-dev
  dpkg-dev file lintian desktop-file-utils appstream
  shared-mime-info xdg-utils libglib2.0-bin dbus
  python3 python3-openpyxl p7zip-full
  at-spi2-core python3-pyatspi dbus-bin dbus-daemon
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
