#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks, the
# fuzz targets (clang, libFuzzer) and the programs need, when any of them is
# missing. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-multimedia-dev
  qt6-translations-l10n
  libgl-dev libxkbcommon-dev libfontconfig-dev libxcb1-dev
  libsqlite3-dev libzip-dev libpugixml-dev
  mdbtools-dev libmdb3 mdbtools
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxlsxwriter-dev
  libreoffice-calc-nogui
  fonts-noto-cjk fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  poppler-utils
  xvfb xauth xdotool openbox x11-utils x11-xserver-utils libxdamage-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || true
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
