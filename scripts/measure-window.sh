#!/usr/bin/env bash
# CPU use of tavo in its window and the cost of presenting frames, on a virtual X server.
#
#   scripts/measure-window.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR (default build) holds tavo; bench_sdl_frame is taken from there or from
# BUILD_DIR-bench (as `make bench` builds it). In mode 0 and in 1280x1024 the script measures the process's CPU time
# over SECONDS (default 10) as a share of one core: while the title board burns, at the
# menu, in the first seconds of a game and in a pause; the X server's share is shown beside
# it. Needs Xvfb and xdotool (scripts/install-deps.sh installs them).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
secs=${2:-10}
tavo=$build/tavo
[ -x "$tavo" ] || { echo "measure-window: no $tavo" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "measure-window: needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
tavo_pid=
cleanup() {
  [ -n "$tavo_pid" ] && kill "$tavo_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number, and a screen on which a 1365x1024 window fits.
n=90
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
Xvfb :$n -screen 0 1920x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=:$n
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure LABEL: the CPU shares of tavo and of the X server over $secs seconds.
measure() {
  local t0 x0 t1 x1 start end
  t0=$(cpu "$tavo_pid"); x0=$(cpu "$xvfb_pid"); start=$(date +%s.%N)
  sleep "$secs"
  t1=$(cpu "$tavo_pid"); x1=$(cpu "$xvfb_pid"); end=$(date +%s.%N)
  awk -v l="$1" -v t=$((t1 - t0)) -v x=$((x1 - x0)) -v s="$start" -v e="$end" -v hz="$hz" \
    'BEGIN { d = e - s; printf "%-28s tavo %5.2f%% of a core   X server %5.2f%%   (%.1f s)\n",
             l, 100 * t / hz / d, 100 * x / hz / d, d }'
}

# run LABEL [SWITCHES...]: starts tavo, walks it through title, menu, game and pause.
run() {
  local label=$1
  shift
  local dir=$work/$label
  mkdir -p "$dir"
  mkfifo "$dir/in"
  (cd "$dir" && exec "$tavo" "$@" <"$dir/in" >"$dir/out" 2>&1) &
  tavo_pid=$!
  exec {to_tavo}>"$dir/in"
  if [ "$*" = "/V" ]; then  # answer the mode dialogue with the number of 1280x1024
    for _ in $(seq 100); do grep -q "Enter mode number" "$dir/out" && break; sleep 0.1; done
    local mode
    mode=$(sed -n 's/.*Mode \([0-9]*\): *1280 x 1024.*/\1/p' "$dir/out")
    echo "$mode" >&$to_tavo
  fi
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^TAVO!$' | head -1)
  xdotool windowfocus --sync "$window"
  sleep 1
  measure "$label title board burning"
  xdotool key space
  sleep 2
  measure "$label menu"
  xdotool key p
  sleep 0.5
  measure "$label game"
  xdotool key p
  sleep 1
  measure "$label pause"
  exec {to_tavo}>&-
  kill "$tavo_pid" 2>/dev/null || true
  wait "$tavo_pid" 2>/dev/null || true
  tavo_pid=
}

run mode0
run 1280x1024 /V

bench=$build/bench_sdl_frame
[ -x "$bench" ] || bench=$build-bench/bench_sdl_frame
if [ -x "$bench" ]; then
  "$bench" --benchmark_min_time=1
else
  echo "measure-window: configure with -DTAVO_BENCH=ON for the frame costs" >&2
fi
