#!/usr/bin/env bash
# Installs, as root on Debian, whatever the build and the tests need and the machine lacks.
# Safe to run again: packages already present are left alone and nothing is fetched for them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang clang-format
  libjansson-dev libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev fonts-dejavu-core
  libsqlite3-dev libcurl4-openssl-dev libpugixml-dev zlib1g-dev libpng-dev openjdk-17-jdk-headless
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-apps imagemagick
  python3 e2fsprogs
  emscripten dpkg-dev tcl chromium librsvg2-bin fonttools
)
# Node.js and npm may come from elsewhere than Debian: a working command is enough.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: root is needed to install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
