#!/usr/bin/env bash
# The one place that installs packages. Installs only what is missing.
#   scripts/install-deps.sh        what the program and its tests need
#   scripts/install-deps.sh wasm   that, and the WebAssembly build for node: emscripten
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libx11-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool
  appstream desktop-file-utils lintian dpkg-dev fakeroot
)
[ "${1:-}" = wasm ] && packages+=(emscripten nodejs)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "install-deps: need root (or sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update -q || true
  if ! $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "install-deps: could not install: ${missing[*]}" >&2
    echo "install-deps: install them with your package manager and run make again" >&2
    exit 1
  fi
fi
