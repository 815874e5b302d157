#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make play` need.
# Idempotent: only missing packages are installed; runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-dev
  qt6-base-dev qt6-multimedia-dev libgl-dev
  libasio-dev libsqlite3-dev libcpp-httplib-dev libssl-dev nlohmann-json3-dev libsodium-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-noto-cjk fonts-wqy-microhei
  xvfb xauth python3
  openbox xdotool x11-utils imagemagick
  microsocks
  espeak-ng sox
  postgresql libpq-dev libboost-dev libsystemd-dev
  qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools
  lintian desktop-file-utils appstream systemd openssl
  dpkg-dev fakeroot file
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
