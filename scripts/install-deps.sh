#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need.
# Does nothing when all of them are present already.
set -euo pipefail

PACKAGES=(qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-serialport-dev qt6-svg-dev
  qt6-5compat-dev libqt6sql6-sqlite libqt6sql6-odbc qt6-image-formats-plugins
  qt6-translations-l10n zlib1g-dev libbz2-dev liblzma-dev libsqlite3-dev libssl-dev
  libarchive-dev libdcmtk-dev dcmtk libxlsxwriter-dev libfreexl-dev libgtest-dev
  libgmock-dev libbenchmark-dev ninja-build ccache xvfb xauth fonts-wqy-microhei
  poppler-utils unixodbc libsqliteodbc cmake g++ lld)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
