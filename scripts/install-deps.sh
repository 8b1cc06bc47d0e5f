#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs every Debian package that building, running, testing and packaging
# Quelmora needs. Safe to run again: apt-get skips what is already there.
# Without root it uses sudo; without sudo it names the packages and stops.
set -eu
# dbus-x11 is not needed by anything here: desktops have it, and the tests
# must pass with it (it lets Qt start a session bus that outlives a program).
# at-spi2-core, python3-gi and gir1.2-atspi-2.0 let the end-to-end tests read
# the window as a screen reader does. clang-format-14 is the formatter the
# sources are checked against (scripts/check-format.sh): pinned, since
# other versions lay out some code differently.
PACKAGES="
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libxcb1-dev qt6-image-formats-plugins qt6-gtk-platformtheme
  zbar-tools libzxing-dev libxlsxwriter-dev
  libzbar-dev libpng-dev libjpeg-dev libgif-dev libwebp-dev libtiff-dev libstb-dev
  libpoppler-cpp-dev
  python3-dev python3-pybind11 python3-numpy
  clang libclang-rt-14-dev clang-format-14
  time
  fonts-liberation
  xvfb xauth xclip xdotool python3 python3-openpyxl python3-xlib qrencode imagemagick
  dbus-daemon dbus-x11 at-spi2-core python3-gi gir1.2-atspi-2.0
  desktop-file-utils appstream dpkg-dev file openbox
  parallel
  slurm-wlm munge openssh-server openssh-client
"
# Skip the network when everything is installed already.
missing=
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

SUDO=
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing:$missing" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends$missing" >&2
    exit 1
  fi
  SUDO=sudo
fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
