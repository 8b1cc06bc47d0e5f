#!/bin/sh
# Installs every Debian package that building, running and testing Quelmora
# needs. Safe to run again: apt-get skips what is already there.
set -eu
SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
PACKAGES="
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev qt6-image-formats-plugins qt6-gtk-platformtheme
  zbar-tools libzxing-dev libxlsxwriter-dev
  libzbar-dev libpng-dev libjpeg-dev libgif-dev libwebp-dev libtiff-dev libstb-dev
  fonts-liberation
  xvfb xauth xclip xdotool python3 python3-openpyxl python3-xlib qrencode imagemagick
  desktop-file-utils openbox
"
# Skip the network when everything is installed already.
missing=
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
