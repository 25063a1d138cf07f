#!/usr/bin/env bash
# The one place that installs packages. Installs only what is missing.
#   scripts/install-deps.sh        what the program and its tests need
#   scripts/install-deps.sh wasm   that, and the WebAssembly build for node: emscripten
#   scripts/install-deps.sh web    that, and the web page's browser tests: chromium, and
#                                  playwright-core from npm
#   scripts/install-deps.sh fuzz   that, and clang with libFuzzer for the fuzz targets
#   scripts/install-deps.sh lint   that, and clang-format and clang-tidy for CI's checks
#   scripts/install-deps.sh records  that, and a PostgreSQL server for the records server's
#                                  tests (scripts/test-postgres.sh)
#   scripts/install-deps.sh windows  that, and the Windows build: mingw-w64, Wine and zip,
#                                  then SDL2, libpng and googletest built for Windows
#                                  from Debian's sources (scripts/build-windows-deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libx11-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool openbox
  appstream desktop-file-utils lintian dpkg-dev fakeroot systemd
  libcpp-httplib-dev libsqlite3-dev libpqxx-dev nlohmann-json3-dev libssl-dev
)
web=false
[ "${1:-}" = web ] && web=true
case "${1:-}" in wasm | web) packages+=(emscripten nodejs) ;; esac
[ "${1:-}" = fuzz ] && packages+=(clang-14 libclang-rt-14-dev)
[ "${1:-}" = lint ] && packages+=(clang-format-14 clang-tidy-14)
[ "${1:-}" = records ] && packages+=(postgresql)
windows=false
if [ "${1:-}" = windows ]; then
  windows=true
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 python3 googletest)
fi
if $web; then
  packages+=(chromium)
  # Debian's node comes without npm; some other builds of node bring their own.
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

# playwright-core, at the version of tests/web/package-lock.json, driving Debian's chromium
# (it downloads no browser of its own).
npm_packages() {
  $web || return 0
  [ -f tests/web/node_modules/playwright-core/package.json ] && return 0
  echo "install-deps: installing the browser tests' npm packages"
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The Windows libraries, built once into build-windows-deps/ (a few minutes).
windows_libraries() {
  $windows || return 0
  scripts/build-windows-deps.sh
}

if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  windows_libraries
  exit 0
fi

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
# Another install on the machine may hold dpkg's lock for a while: wait for it.
apt_wait=(-o DPkg::Lock::Timeout=600)
if ! $sudo apt-get "${apt_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"; then
  $sudo apt-get "${apt_wait[@]}" update -q || true
  if ! $sudo apt-get "${apt_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"; then
    echo "install-deps: could not install: ${missing[*]}" >&2
    echo "install-deps: install them with your package manager and run make again" >&2
    exit 1
  fi
fi
npm_packages
windows_libraries
