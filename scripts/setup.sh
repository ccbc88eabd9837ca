#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libvorbisidec-dev libopenjp2-7-dev
  libopenmpt-dev libmpg123-dev libvorbis-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libosmesa6-dev libpixman-1-dev
  xvfb xauth libx11-dev libxfixes-dev
  libcairo2-dev libvorbis-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and this user is not root and has no sudo: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" apt-get update -q; then
  echo "setup: apt-get update failed; check the network and the package sources" >&2
  exit 1
fi
if ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  echo "setup: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi
echo "setup: done"
