#!/usr/bin/env bash
# make test-windows: build-windows/ tested under Wine. Its unit tests; then, from a native
# build (build-wine/, for its tools), every end-to-end test on tavo.exe, each compared
# file by file with the same run of the native program, the shared-scores test with a
# holder built for Windows; then the window under Xvfb. Wine's prefix is build-windows/wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-4}
export WINEPREFIX=$root/build-windows/wine WINEDEBUG=-all

# Wine's first program sets up the prefix and starts Wine's services, which inherit the
# program's pipes and would keep ctest waiting for them: start all that first, output
# elsewhere, with a server that stays up until the end.
wineboot -i >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true  # fails when one is up already
wine cmd /c exit >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Wine's loader now and then fails an assertion as a process ends ("Inconsistency detected
# by ld.so: dl-fini.c"), after the test has passed: a test gets a second run, and fails
# only when it fails both.
retry=(--repeat until-pass:2)
(cd build-windows && ctest --output-on-failure -j "$jobs" "${retry[@]}")

# Commands as CMake lists: a program of build-windows/ under Wine.
wine="env;WINEPREFIX=$WINEPREFIX;WINEDEBUG=-all"
program="$wine;wine;$root/build-windows/tavo.exe"
holder="$wine;wine;$root/build-windows/tests/e2e/e2e_hold.exe"
# shellcheck disable=SC2086  # CMAKE_FLAGS is a list of flags
cmake -S . -B build-wine -DCMAKE_BUILD_TYPE=Release -DTAVO_E2E_PROGRAM="$program" \
  -DTAVO_E2E_HOLDER="$holder" -DTAVO_E2E_REFERENCE=ON ${CMAKE_FLAGS:-} >/dev/null
cmake --build build-wine -j "$jobs" --target tavo e2e_png_probe e2e_score_file e2e_hold \
  host_sdl_tests
(cd build-wine && ctest --output-on-failure -j "$jobs" -R '^e2e_' "${retry[@]}")

# The window on a virtual X server: the title shows and keys reach the menu. Wine takes
# its display when its server starts, so a new server starts with the test's program.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
(cd build-wine && TAVO_WINDOW_PROGRAM="$wine;SDL_VIDEODRIVER=windows;wine;$root/build-windows/tavo.exe" \
  ./host_sdl_tests --gtest_filter=WindowTest.KeysLeadFromTheTitleThroughTheMenu)
